// The page: the form's case checked by the kit's own rules in the engine's
// WebAssembly module, breakthrough curves and profiles drawn with uPlot, a
// plume's plan-view map from the plume room, the tables as the kit's CSV,
// the case in the URL.
import uPlot from './vendor/uPlot.esm.js';
import createEngine from './engine.js';
import { readCaseFile, tomlNumber, tomlString } from './case_file.js';
import { cellPixel, drawMap } from './plume_map.js';

const CASE_FIELDS = ['source', 'boundary', 'concentration', 'c0', 'velocity', 'dispersion-mode',
  'dispersion', 'dispersivity', 'diffusion', 'retardation', 'decay', 'decay-phase', 'pulse'];
// The plume's options after --source, in the kit's order.
const PLUME_FIELDS = ['source-width', 'source-thickness', 'mass-rate', 'porosity',
  'aquifer-thickness', 'dispersivity-transverse', 'dispersivity-vertical', 'source-decay',
  'tolerance'];
// The column's options in the kit's order (a 1-D case's only).
const COLUMN_FIELDS = ['model', 'beta', 'omega', 'column-length', 'alpha', 'mobile-fraction',
  'decay-sorbed', 'inlet', 'initial', 'production', 'production-second'];
const VIEW_FIELDS = ['btc-x', 'btc-t0', 'btc-t1', 'btc-n', 'prof-t', 'prof-x0', 'prof-x1', 'prof-n',
  'plume-t', 'plume-z', 'plume-x0', 'plume-x1', 'plume-nx', 'plume-y0', 'plume-y1', 'plume-ny'];
const UNIT_FIELDS = ['length-unit', 'time-unit', 'conc-unit'];
const FIT_FIELDS = ['fit-velocity', 'fit-dispersion', 'fit-retardation', 'fit-decay', 'fit-c0', 'fit-pulse'];
const AXIS_FIELDS = ['log-c', 'log-t', 'log-x', 'water-table', 'log-map', ...FIT_FIELDS];
const ALL_FIELDS = [...UNIT_FIELDS, ...CASE_FIELDS, ...COLUMN_FIELDS, ...PLUME_FIELDS, ...VIEW_FIELDS];
const MOST_VALUES = 100000;  // per curve: the page stays responsive
const COLOURS = ['#1f5fbf', '#c0392b', '#2e8b57', '#8e44ad', '#d35400', '#16a085', '#7f8c8d'];

const $ = (id) => document.getElementById(id);

// The engine's C interface over typed arrays.
class Engine {
  constructor(m) {
    this.m = m;
    this.setOption = m.cwrap('web_set', 'number', ['string', 'string']);
    this.readList = m.cwrap('web_list', 'number', ['string', 'string']);
    this.readNumber = m.cwrap('web_number', 'number', ['string', 'string', 'number']);
    this.buffers = new Map();
  }
  message() { return this.m.UTF8ToString(this.m._web_message()); }
  shortest(v) { return this.m.UTF8ToString(this.m._web_shortest(v)); }
  // A module buffer of `bytes` bytes kept for reuse under `name`.
  buffer(name, bytes) {
    const old = this.buffers.get(name);
    if (old && old.bytes >= bytes) return old.ptr;
    if (old) this.m._free(old.ptr);
    const ptr = this.m._malloc(Math.max(bytes, 8));
    this.buffers.set(name, { ptr, bytes });
    return ptr;
  }
  doubles(name, values) {
    const ptr = this.buffer(name, values.length * 8);
    this.m.HEAPF64.set(values, ptr / 8);
    return ptr;
  }
  list(option, text) {
    if (!this.readList(option, text)) return { error: this.message() };
    const n = this.m._web_list_size();
    const ptr = this.m._web_list_values();
    return { values: Float64Array.from(this.m.HEAPF64.subarray(ptr / 8, ptr / 8 + n)) };
  }
  number(option, text) {
    const ptr = this.buffer('number', 8);
    if (!this.readNumber(option, text, ptr)) return { error: this.message() };
    return { value: this.m.HEAPF64[ptr / 8] };
  }
  reset() { this.m._web_reset(); }
  set(option, text) { return this.setOption(option, text) ? null : this.message(); }
  // The kit's check of the case with these x and t; null or its message.
  check(x, t) {
    const px = this.doubles('check-x', x);
    const pt = this.doubles('check-t', t);
    return this.m._web_check(px, x.length, pt, t.length) ? null : this.message();
  }
  // C/C0 at the points (x[i], t[i]); a message for the first point the
  // engine could not give.
  evaluate(x, t) {
    const n = x.length;
    const px = this.doubles('x', x);
    const pt = this.doubles('t', t);
    const pc = this.buffer('c', n * 8);
    const ps = this.buffer('status', n * 4);
    const first = this.m._web_evaluate(px, pt, n, pc, ps);
    if (first < 0) return { error: this.message() };
    if (first < n) {
      const status = this.m.HEAP32[ps / 4 + first];
      return { error: this.m.UTF8ToString(this.m._web_point_error(x[first], t[first], status)) };
    }
    const c = Float64Array.from(this.m.HEAPF64.subarray(pc / 8, pc / 8 + n));
    if (!this.m._web_column()) return { c };
    // A column case's values come with the quadrature's error estimates.
    const pe = this.m._web_column_errors() / 8;
    return { c, err: Float64Array.from(this.m.HEAPF64.subarray(pe, pe + n)) };
  }
  c0() { return this.m._web_c0(); }
  // An observation file's bytes read by the kit's reader: x, t, c of each
  // point in turn, or the kit's message.
  observations(bytes, name) {
    const ptr = this.buffer('observations', bytes.length);
    this.m.HEAPU8.set(bytes, ptr);
    const read = this.m.ccall('web_observations', 'number', ['number', 'number', 'string'],
      [ptr, bytes.length, name]);
    if (!read) return { error: this.message() };
    const n = this.m._web_observed_size() * 3;
    const at = this.m._web_observed() / 8;
    return { points: Float64Array.from(this.m.HEAPF64.subarray(at, at + n)) };
  }
  // The kit's check of the plume case with these lists; null or its message.
  plumeCheck(x, y, z, t) {
    const p = [x, y, z, t].map((v, i) => this.doubles(`plume-check-${i}`, v));
    return this.m._web_plume_check(p[0], x.length, p[1], y.length, p[2], z.length, p[3], t.length)
      ? null : this.message();
  }
  // C/C0 (per unit mass rate for a point or well), its error estimate and
  // whether it converged at the points; a message for a refused point.
  plumeEvaluate(x, y, z, t) {
    const n = x.length;
    const p = [x, y, z, t].map((v, i) => this.doubles(`plume-${i}`, v));
    const pc = this.buffer('plume-c', n * 8);
    const pe = this.buffer('plume-err', n * 8);
    const ps = this.buffer('plume-status', n * 4);
    const first = this.m._web_plume_evaluate(p[0], p[1], p[2], p[3], n, pc, pe, ps);
    if (first < 0) return { error: this.message() };
    if (first < n) return { error: this.message() };
    const heap = this.m.HEAPF64;
    return { c: Float64Array.from(heap.subarray(pc / 8, pc / 8 + n)),
      err: Float64Array.from(heap.subarray(pe / 8, pe / 8 + n)),
      status: Int32Array.from(this.m.HEAP32.subarray(ps / 4, ps / 4 + n)) };
  }
  // The fit of the named parameters of the case set to the observations
  // last read: the module's result, or its message.
  fit(names) {
    if (!this.m.ccall('web_fit', 'number', ['string'], [names.join(',')])) return { error: this.message() };
    return { result: JSON.parse(this.message()) };
  }
  plumeScale() { return this.m._web_plume_scale(); }
  plumeTolerance() { return this.m._web_plume_tolerance(); }
  plume3d() { return this.m._web_plume_3d() === 1; }
}

// The source chosen ('' for the 1-D model) and whether a field belongs to
// it: an element's data-sources lists the sources it is for ("none": the
// 1-D model).
function sourceOf() { return $('source').value; }
function appliesTo(element, source) {
  const owner = element.closest('[data-sources]');
  return !owner || owner.dataset.sources.split(' ').includes(source || 'none');
}

function showSource() {
  const source = sourceOf();
  for (const element of document.querySelectorAll('[data-sources]')) {
    element.hidden = !element.dataset.sources.split(' ').includes(source || 'none');
  }
}

// The field a kit message is about: the first option it names.
function fieldOfMessage(message) {
  if (message.startsWith('the dispersion')) {
    return $('dispersion-mode').value === 'dispersion' ? 'dispersion' : 'dispersivity';
  }
  const option = /--([a-z0-9-]+)/.exec(message);
  return option ? option[1] : null;
}

function valueOf(id) { return $(id).value.trim(); }

function unitLabels() {
  const length = valueOf('length-unit');
  const time = valueOf('time-unit');
  const conc = valueOf('conc-unit');
  const per = (a, b) => (a && b ? `${a}/${b}` : '');
  return {
    length, time, conc,
    velocity: per(length, time),
    dispersion: length && time ? `${length}²/${time}` : '',
    rate: time ? `1/${time}` : '',
    massrate: conc && length && time ? `${conc}·${length}³/${time}` : '',
  };
}

function showUnits() {
  const labels = unitLabels();
  for (const span of document.querySelectorAll('[data-unit]')) {
    const text = labels[span.dataset.unit];
    span.textContent = text ? `[${text}]` : '';
  }
}

function showDispersionMode() {
  const mode = $('dispersion-mode').value;
  for (const field of document.querySelectorAll('[data-mode]')) {
    field.hidden = field.dataset.mode !== mode;
  }
}

// n evenly spaced values from a to b, both ends exact, each from its index.
function grid(a, b, n) {
  const values = new Float64Array(n);
  for (let i = 0; i < n; ++i) values[i] = i === n - 1 ? b : a + ((b - a) * i) / (n - 1);
  if (n > 0) values[0] = a;
  return values;
}

// The view's grid from its three fields; the message names the first one.
function readGrid(engine, option, ids, errorId) {
  const [fromId, toId, countId] = ids;
  const from = engine.number(option, valueOf(fromId));
  if (from.error) return { error: from.error, errorId };
  const to = engine.number(option, valueOf(toId));
  if (to.error) return { error: to.error, errorId };
  const countText = valueOf(countId);
  const count = /^[0-9]+$/.test(countText) ? Number(countText) : NaN;
  if (!(count >= 1 && count <= MOST_VALUES)) {
    return { error: `the number of values must be a whole number from 1 to ${MOST_VALUES}, not '${countText}'`, errorId };
  }
  if (count > 1 && !(to.value > from.value)) {
    return { error: `the last value must be above the first, ${engine.shortest(from.value)}`, errorId };
  }
  return { values: grid(from.value, to.value, count) };
}

// Whether `values` are the page's grid from their first to their last.
function isGrid(values) {
  const n = values.length;
  if (n === 0) return false;
  const g = grid(values[0], values[n - 1], n);
  return g.every((v, i) => Object.is(v, values[i]));
}

class Page {
  constructor(engine) {
    this.engine = engine;
    this.charts = {};
    this.tables = { btc: null, prof: null, plume: null };
    this.plumeDrawn = null;  // the map's scale and frame
    this.timings = [];
    this.pending = false;
    this.observed = null;  // x, t, c of each observed point
    this.observedCount = 0;  // files opened: a new one builds new charts
  }

  clearErrors() {
    for (const p of document.querySelectorAll('.error')) p.textContent = '';
    for (const el of document.querySelectorAll('[aria-invalid]')) el.removeAttribute('aria-invalid');
  }

  fieldError(field, message) {
    const error = $(`${field}-error`);
    if (error) {
      error.textContent = message;
      const input = $(field);
      if (input) input.setAttribute('aria-invalid', 'true');
      return true;
    }
    return false;
  }

  // The kit's case from the form: null, or the message and its field.
  setCase() {
    const engine = this.engine;
    engine.reset();
    const mode = valueOf('dispersion-mode');
    const source = sourceOf();
    const options = ['source', 'boundary', 'concentration', 'c0', 'velocity', mode,
      ...(mode === 'dispersivity' ? ['diffusion'] : []), 'retardation', 'decay', 'decay-phase',
      'pulse', ...COLUMN_FIELDS, ...PLUME_FIELDS].filter((id) => appliesTo($(id), source));
    if (source && appliesTo($('water-table'), source) && $('water-table').checked) {
      const error = engine.set('water-table', 'true');
      if (error) return { field: 'water-table', error };
    }
    for (const option of options) {
      const text = valueOf(option);
      // An empty field is an option not given: the kit's default, or its
      // message for a required one.
      // The equilibrium model is the kit's default, not an option given.
      if (text === '' || (option === 'model' && text === 'equilibrium')) continue;
      const error = engine.set(option, text);
      if (error) return { field: option, error };
    }
    return null;
  }

  // One view: the kit's check with its lists, the engine's values, the chart.
  updateView(view) {
    const engine = this.engine;
    const isBtc = view === 'btc';
    const listField = isBtc ? 'btc-x' : 'prof-t';
    const gridError = isBtc ? 'btc-t-error' : 'prof-x-error';
    const listed = engine.list(isBtc ? 'x' : 't', valueOf(listField));
    if (listed.error) return { field: listField, error: listed.error };
    const g = readGrid(engine, isBtc ? 't' : 'x', isBtc ? ['btc-t0', 'btc-t1', 'btc-n'] : ['prof-x0', 'prof-x1', 'prof-n'], gridError);
    if (g.error) return { errorId: gridError, error: g.error };
    const xs = isBtc ? listed.values : g.values;
    const ts = isBtc ? g.values : listed.values;
    const checked = engine.check(xs, ts);
    if (checked) {
      const field = fieldOfMessage(checked);
      const onList = (isBtc && field === 'x') || (!isBtc && field === 't');
      const onGrid = (isBtc && field === 't') || (!isBtc && field === 'x');
      if (onList) return { field: listField, error: checked };
      if (onGrid) return { errorId: gridError, error: checked };
      return { field, error: checked };
    }
    // The kit's order: times outer, x-coordinates inner.
    const n = xs.length * ts.length;
    const px = new Float64Array(n);
    const pt = new Float64Array(n);
    for (let i = 0, k = 0; i < ts.length; ++i) {
      for (let j = 0; j < xs.length; ++j, ++k) { px[k] = xs[j]; pt[k] = ts[i]; }
    }
    const started = performance.now();
    const result = engine.evaluate(px, pt);
    if (result.error) return { view, error: result.error };
    const computed = performance.now();
    this.tables[view] = { x: px, t: pt, c: result.c, err: result.err ?? null, c0: engine.c0(), xs, ts };
    $(`${view}-csv`).disabled = false;
    $(`${view}-toml`).disabled = false;
    this.draw(view, xs, ts, result.c);
    const drawn = performance.now();
    this.timings.push({ view, values: n, evaluateMs: computed - started, totalMs: drawn - started });
    if (this.timings.length > 200) this.timings.shift();
    const mode = valueOf('concentration');
    const against = mode === 'flux' && valueOf('boundary') === 'first' && Number(valueOf('velocity')) < 0;
    if (result.err) {
      // The column room's quadrature states its own error at each value.
      let largest = 0;
      let relative = 0;
      for (let k = 0; k < n; ++k) {
        largest = Math.max(largest, result.err[k]);
        if (result.c[k] !== 0) relative = Math.max(relative, result.err[k] / Math.abs(result.c[k]));
      }
      $(`${view}-accuracy`).textContent = `${n} values computed by the column solution's adaptive ` +
        'quadrature, each with its error estimate (c_err in the CSV), aimed at a relative error of ' +
        `1e-12: here at most ${largest.toPrecision(2)} in C/C0, ${relative.toPrecision(2)} relative.`;
      return null;
    }
    $(`${view}-accuracy`).textContent = against
      ? `${n} values computed. The flux-averaged concentration of a first-type inlet against the flow ` +
        '(V < 0) has no error bound: treat its values with care.'
      : `${n} values computed. Each ${mode === 'total' ? 'R C/C0' : 'C/C0'} ≥ 1e-300 is within a relative ` +
        'error of (16 + 2κ)·2⁻⁵³ of the exact solution, κ being the point\'s relative condition number in x, ' +
        `t, V, D, R, mu and T0${mode === 'total' ? ', and one rounding more for the product with R' : ''}; ` +
        'below 1e-300 the absolute error is at most 1e-300.';
    return null;
  }

  draw(view, xs, ts, c) {
    const isBtc = view === 'btc';
    const labels = unitLabels();
    const axis = isBtc ? ts : xs;
    const curves = isBtc ? xs : ts;
    const stride = xs.length;
    const logY = $('log-c').checked;
    const logX = $(isBtc ? 'log-t' : 'log-x').checked;
    // A log axis has no place for 0 or below: such points are left out
    // (gaps in a curve; whole rows for the abscissa).
    const rows = [];
    for (let i = 0; i < axis.length; ++i) if (!logX || axis[i] > 0) rows.push(i);
    const data = [rows.map((i) => axis[i])];
    for (let k = 0; k < curves.length; ++k) {
      data.push(rows.map((i) => {
        const v = isBtc ? c[i * stride + k] : c[k * stride + i];
        return logY && !(v > 0) ? null : v;
      }));
    }
    // The observations as points of their own series over the curves: their
    // abscissae merged into the curves', where the curves span the gap.
    const observed = this.observed;
    const c0 = this.tables[view] ? this.tables[view].c0 : 0;
    if (observed && c0 !== 0) {
      const points = [];
      for (let k = 0; k < observed.length; k += 3) {
        const a = isBtc ? observed[k + 1] : observed[k];
        const y = observed[k + 2] / c0;
        if ((!logX || a > 0) && (!logY || y > 0)) points.push([a, y]);
      }
      const merged = data[0].map((a, i) => ({ a, i, y: null }))
        .concat(points.map(([a, y]) => ({ a, i: -1, y })));
      merged.sort((p, q) => p.a - q.a);
      const curveData = data.slice(1);
      data.length = 0;
      data.push(merged.map((p) => p.a));
      for (const curve of curveData) data.push(merged.map((p) => (p.i >= 0 ? curve[p.i] : null)));
      data.push(merged.map((p) => p.y));
    }
    const unit = (u) => (u ? ` [${u}]` : '');
    const name = (v) => `${isBtc ? 'x' : 't'} = ${this.engine.shortest(v)}${unit(isBtc ? labels.length : labels.time)}`;
    const key = `${observed ? this.observedCount : 0}|${curves.length}|${Array.from(curves).join(',')}|${labels.length}|${labels.time}|${logX}|${logY}`;
    const element = $(`${view}-chart`);
    const width = Math.max(280, element.clientWidth || 600);
    let chart = this.charts[view];
    if (!chart || chart.key !== key) {
      if (chart) chart.plot.destroy();
      const opts = {
        width, height: 300,
        scales: {
          x: { time: false, distr: logX ? 3 : 1 },
          // Sixteen decades below the largest value: the far tail of a front
          // reaches 1e-300, whose hundreds of decades no axis can show.
          y: logY ? { distr: 3, range: (u, min, max) => uPlot.rangeLog(Math.max(min, max * 1e-16), max, 10, true) }
            : { distr: 1 },
        },
        axes: [{ label: isBtc ? `t${unit(labels.time)}` : `x${unit(labels.length)}` }, { label: 'C/C0', ...(logY ? { values: (u, splits) => splits.map((v) => (v == null ? null : v.toExponential(0))) } : {}) }],
        series: [{ label: isBtc ? 't' : 'x' },
          ...Array.from(curves, (v, k) => ({ label: name(v), stroke: COLOURS[k % COLOURS.length], width: 2, spanGaps: true, points: { show: false } })),
          ...(observed ? [{ label: 'observed', stroke: '#222', width: 0, paths: () => null,
            points: { show: true, size: 7, stroke: '#222', fill: '#fff' } }] : [])],
      };
      chart = { key, plot: new uPlot(opts, data, element) };
      this.charts[view] = chart;
    } else {
      chart.plot.setData(data);
    }
    element.setAttribute('aria-label', `${isBtc ? 'Breakthrough curves' : 'Profiles'}: C/C0 against ` +
      `${isBtc ? 'time' : 'x'} for ${Array.from(curves, name).join(', ')}; the values are in the CSV download`);
  }

  hideView(view) {
    this.tables[view] = null;
    $(`${view}-csv`).disabled = true;
    $(`${view}-toml`).disabled = true;
    $(`${view}-accuracy`).textContent = '';
    if (view === 'plume') {
      for (const id of ['plume-map', 'plume-lines', 'plume-bar']) {
        const canvas = $(id);
        canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
      }
      this.plumeDrawn = null;
      return;
    }
    const chart = this.charts[view];
    if (chart) { chart.plot.destroy(); this.charts[view] = null; }
  }

  // The plume's map: the kit's check of the case with the map's lists, the
  // plume room's values with their error estimates, the canvases.
  updatePlume() {
    const engine = this.engine;
    const threeD = appliesTo($('plume-z'), sourceOf());
    const t = engine.number('t', valueOf('plume-t'));
    if (t.error) return { field: 'plume-t', error: t.error };
    let z = null;
    if (threeD) {
      z = engine.number('z', valueOf('plume-z'));
      if (z.error) return { field: 'plume-z', error: z.error };
    }
    const gx = readGrid(engine, 'x', ['plume-x0', 'plume-x1', 'plume-nx'], 'plume-x-error');
    if (gx.error) return { errorId: gx.errorId, error: gx.error };
    const gy = readGrid(engine, 'y', ['plume-y0', 'plume-y1', 'plume-ny'], 'plume-y-error');
    if (gy.error) return { errorId: gy.errorId, error: gy.error };
    const xs = gx.values, ys = gy.values;
    const zs = z ? Float64Array.of(z.value) : new Float64Array(0);
    const ts = Float64Array.of(t.value);
    const checked = engine.plumeCheck(xs, ys, zs, ts);
    if (checked) {
      const field = fieldOfMessage(checked);
      if (field === 'x') return { errorId: 'plume-x-error', error: checked };
      if (field === 'y') return { errorId: 'plume-y-error', error: checked };
      if (field === 't' || field === 'z') return { field: `plume-${field}`, error: checked };
      return { field, error: checked };
    }
    // The kit's order: t, then z, then y, x innermost.
    const n = xs.length * ys.length;
    const px = new Float64Array(n), py = new Float64Array(n);
    const pz = new Float64Array(n).fill(z ? z.value : 0), pt = new Float64Array(n).fill(t.value);
    for (let iy = 0, k = 0; iy < ys.length; ++iy) {
      for (let ix = 0; ix < xs.length; ++ix, ++k) { px[k] = xs[ix]; py[k] = ys[iy]; }
    }
    const started = performance.now();
    const result = engine.plumeEvaluate(px, py, pz, pt);
    if (result.error) return { view: 'plume', error: result.error };
    const computed = performance.now();
    const scale = engine.plumeScale();
    const c = Float64Array.from(result.c, (v) => v * scale);
    const err = Float64Array.from(result.err, (v) => v * Math.abs(scale));
    this.tables.plume = { x: px, y: py, z: pz, t: pt, cRel: result.c, c, err, threeD, xs, ys,
      zs, ts };
    $('plume-csv').disabled = false;
    $('plume-toml').disabled = false;
    const labels = unitLabels();
    const source = sourceOf();
    const massSource = source === 'point' || source === 'well';
    const width = massSource ? 0 : engine.number('source-width', valueOf('source-width')).value;
    const quantity = `C${labels.conc ? ` [${labels.conc}]` : ''}`;
    this.plumeDrawn = drawMap({ map: $('plume-map'), lines: $('plume-lines'), bar: $('plume-bar') },
      xs, ys, c, { log: $('log-map').checked, source: { width }, labels, quantity });
    const drawn = performance.now();
    this.timings.push({ view: 'plume', values: n, evaluateMs: computed - started, totalMs: drawn - started });
    if (this.timings.length > 200) this.timings.shift();
    let largest = 0, largestRelative = 0, notConverged = 0, first = -1;
    for (let k = 0; k < n; ++k) {
      if (err[k] > largest) largest = err[k];
      if (c[k] !== 0 && err[k] / Math.abs(c[k]) > largestRelative) largestRelative = err[k] / Math.abs(c[k]);
      if (result.status[k] === 1 && notConverged++ === 0) first = k;
    }
    const s = (v) => engine.shortest(v);
    const tolerance = engine.plumeTolerance();
    let text = `${n} values computed by the exact solution, each with an estimate of its error ` +
      `(c_err in the CSV) held to a relative ${s(tolerance)}: the largest estimate is ${s(largest)}` +
      `${labels.conc ? ` ${labels.conc}` : ''}, at most ${s(largestRelative)} of its value.`;
    if (notConverged > 0) {
      const at = `x=${s(px[first])}, y=${s(py[first])}${threeD ? `, z=${s(pz[first])}` : ''}, t=${s(pt[first])}`;
      text += ` ${notConverged} value${notConverged === 1 ? '' : 's'} did not reach the tolerance ` +
        `(the first at ${at}); c_err is the estimate each reached.`;
    }
    $('plume-accuracy').textContent = text;
    $('plume-map').setAttribute('aria-label', `Plume map: C at t = ${s(t.value)}${threeD ? `, z = ${s(z.value)}` : ''} ` +
      `over x from ${s(xs[0])} to ${s(xs[xs.length - 1])} and y from ${s(ys[0])} to ${s(ys[ys.length - 1])}, ` +
      `largest ${s(this.plumeDrawn.scale.top)}; the values are in the CSV download`);
    return null;
  }

  // The plume's table as `soltran-kit table` writes its CSV.
  plumeCsv() {
    const table = this.tables.plume;
    if (!table) return null;
    const cell = (v) => (Number.isFinite(v) ? this.engine.shortest(v) : '');
    const lines = [table.threeD ? 'x,y,z,t,c_rel,c,c_err' : 'x,y,t,c_rel,c,c_err'];
    for (let k = 0; k < table.c.length; ++k) {
      const at = [table.x[k], table.y[k], ...(table.threeD ? [table.z[k]] : []), table.t[k]].map(cell);
      lines.push([...at, cell(table.cRel[k]), cell(table.c[k]), cell(table.err[k])].join(','));
    }
    return `${lines.join('\n')}\n`;
  }

  // The plume's case as a TOML file that `soltran-kit table` runs to the
  // map's CSV.
  plumeToml() {
    const table = this.tables.plume;
    if (!table) return null;
    const engine = this.engine;
    const source = sourceOf();
    const lines = ['# soltran-kit table plume.toml'];
    for (const unit of UNIT_FIELDS) {
      if (valueOf(unit) !== '') lines.push(`${unit} = ${tomlString(valueOf(unit))}`);
    }
    lines.push(`source = ${tomlString(source)}`);
    const mode = valueOf('dispersion-mode');
    const numbers = ['c0', 'velocity', mode, ...(mode === 'dispersivity' ? ['diffusion'] : []),
      'retardation', 'decay', 'pulse', ...PLUME_FIELDS].filter((id) => appliesTo($(id), source));
    for (const name of numbers) {
      const text = valueOf(name);
      if (text === '') continue;
      lines.push(`${name} = ${tomlNumber(engine.shortest(engine.number(name, text).value))}`);
    }
    lines.push(`decay-phase = ${tomlString(valueOf('decay-phase'))}`);
    if (appliesTo($('water-table'), source) && $('water-table').checked) lines.push('water-table = true');
    const list = (values) => `[${Array.from(values, (v) => tomlNumber(engine.shortest(v))).join(', ')}]`;
    lines.push(`x = ${list(table.xs)}`, `y = ${list(table.ys)}`);
    if (table.threeD) lines.push(`z = ${list(table.zs)}`);
    lines.push(`t = ${list(table.ts)}`);
    return `${lines.join('\n')}\n`;
  }

  update() {
    this.clearErrors();
    showUnits();
    showDispersionMode();
    showSource();
    this.saveToUrl();
    const caseError = this.setCase();
    const plume = sourceOf() !== '';
    // The views of the other model are hidden: their tables go with them.
    for (const view of plume ? ['btc', 'prof'] : ['plume']) {
      if (this.tables[view]) this.hideView(view);
      $(`${view}-message`).textContent = '';
    }
    for (const view of plume ? ['plume'] : ['btc', 'prof']) {
      $(`${view}-message`).textContent = '';
      const problem = caseError || (plume ? this.updatePlume() : this.updateView(view));
      if (!problem) continue;
      this.hideView(view);
      let shown = false;
      if (problem.errorId) { $(problem.errorId).textContent = problem.error; shown = true; }
      else if (problem.field) shown = this.fieldError(problem.field, problem.error);
      if (!shown || problem.view) $(`${view}-message`).textContent = problem.error;
      else $(`${view}-message`).textContent = `No curve: ${problem.error} (the field is marked).`;
    }
    document.body.dataset.updates = String((Number(document.body.dataset.updates) || 0) + 1);
  }

  schedule() {
    if (this.pending) return;
    this.pending = true;
    requestAnimationFrame(() => { this.pending = false; this.update(); });
  }

  // The table of the view as `soltran-kit table` writes its CSV.
  csv(view) {
    const table = this.tables[view];
    if (!table) return null;
    const s = (v) => this.engine.shortest(v);
    const err = table.err;
    const lines = [err ? 'x,t,c_rel,c,c_err' : 'x,t,c_rel,c'];
    const scale = Math.abs(table.c0);
    for (let k = 0; k < table.c.length; ++k) {
      lines.push(`${s(table.x[k])},${s(table.t[k])},${s(table.c[k])},${s(table.c[k] * table.c0)}` +
        (err ? `,${s(err[k] * scale)}` : ''));
    }
    return `${lines.join('\n')}\n`;
  }

  // The view's case as a TOML file that `soltran-kit table` runs to the
  // view's CSV: the form's numbers as the engine read them, the view's x
  // and t as lists.
  caseToml(view) {
    const table = this.tables[view];
    if (!table) return null;
    const engine = this.engine;
    const lines = [`# soltran-kit table ${view === 'btc' ? 'breakthrough' : 'profile'}.toml`];
    for (const unit of UNIT_FIELDS) {
      if (valueOf(unit) !== '') lines.push(`${unit} = ${tomlString(valueOf(unit))}`);
    }
    const mode = valueOf('dispersion-mode');
    const numbers = ['c0', 'velocity', mode, ...(mode === 'dispersivity' ? ['diffusion'] : []),
      'retardation', 'decay', 'pulse'];
    lines.push(`boundary = ${tomlString(valueOf('boundary'))}`);
    if (valueOf('concentration') !== 'resident') {
      lines.push(`concentration = ${tomlString(valueOf('concentration'))}`);
    }
    for (const name of numbers) {
      const text = valueOf(name);
      if (text === '') continue;
      lines.push(`${name} = ${tomlNumber(engine.shortest(engine.number(name, text).value))}`);
    }
    lines.push(`decay-phase = ${tomlString(valueOf('decay-phase'))}`);
    if (valueOf('model') !== 'equilibrium') lines.push(`model = ${tomlString(valueOf('model'))}`);
    for (const name of COLUMN_FIELDS.slice(1)) {
      const text = valueOf(name);
      if (text === '') continue;
      // The inlet as the option's text, which the kit's key takes as well.
      lines.push(`${name} = ${name === 'inlet' ? tomlString(text)
        : tomlNumber(engine.shortest(engine.number(name, text).value))}`);
    }
    const list = (values) => `[${Array.from(values, (v) => tomlNumber(engine.shortest(v))).join(', ')}]`;
    lines.push(`x = ${list(table.xs)}`, `t = ${list(table.ts)}`);
    return `${lines.join('\n')}\n`;
  }

  // A case file's text: the form set from it and the curves redrawn, or
  // the kit's message and nothing changed.
  openCase(text, name) {
    const message = $('case-open-message');
    const engine = this.engine;
    const read = readCaseFile(engine, text, name);
    if (!read.error && read.fields.source !== undefined) return this.openPlumeCase(read, name);
    let error = read.error ?? null;
    if (!error) {
      engine.reset();
      for (const [key, value] of Object.entries(read.fields)) {
        if (!key.endsWith('-unit')) error = error ?? engine.set(key, value);
      }
      // The lists the case check does not see.
      for (const key of ['y', 'z']) {
        if (read[key].length) error = error ?? `--${key} is a plume's option: it goes with --source`;
      }
      error = error ?? engine.check(Float64Array.from(read.x), Float64Array.from(read.t));
    }
    // The page draws a list against an even grid: which view the file is.
    let view = null;
    if (!error) {
      const { x, t } = read;
      if (t.length >= x.length && isGrid(t)) view = 'btc';
      else if (isGrid(x)) view = 'prof';
      else if (isGrid(t)) view = 'btc';
      else error = `${name}: neither x nor t is evenly spaced from its first value to its last, as the page's times and x-coordinates are`;
    }
    message.classList.toggle('refused', Boolean(error));
    if (error) {
      message.textContent = error;
      // The form's own case back in the engine.
      this.update();
      return false;
    }
    const f = read.fields;
    for (const unit of UNIT_FIELDS) $(unit).value = f[unit] ?? '';
    $('dispersion-mode').value = f.dispersivity !== undefined ? 'dispersivity' : 'dispersion';
    for (const key of ['c0', 'velocity', 'retardation', 'decay', 'pulse', 'diffusion']) $(key).value = f[key] ?? '';
    for (const key of ['dispersion', 'dispersivity']) if (f[key] !== undefined) $(key).value = f[key];
    $('boundary').value = f.boundary;
    $('concentration').value = f.concentration ?? 'resident';
    $('source').value = '';
    $('decay-phase').value = f['decay-phase'] ?? 'dissolved';
    $('model').value = f.model ?? 'equilibrium';
    for (const key of COLUMN_FIELDS.slice(1)) $(key).value = f[key] ?? '';
    const s = (v) => engine.shortest(v);
    const [listId, fromId, toId, countId, list, range] = view === 'btc'
      ? ['btc-x', 'btc-t0', 'btc-t1', 'btc-n', read.x, read.t]
      : ['prof-t', 'prof-x0', 'prof-x1', 'prof-n', read.t, read.x];
    $(listId).value = list.map(s).join(',');
    $(fromId).value = s(range[0]);
    $(toId).value = s(range[range.length - 1]);
    $(countId).value = String(range.length);
    message.textContent = `Opened ${name}.`;
    this.update();
    return true;
  }

  // A plume's case file: the form and the map set from it, or the kit's
  // message (or why the page cannot draw it) and nothing changed.
  openPlumeCase(read, name) {
    const message = $('case-open-message');
    const engine = this.engine;
    engine.reset();
    let error = null;
    for (const [key, value] of Object.entries(read.fields)) {
      if (!key.endsWith('-unit')) error = error ?? engine.set(key, value);
    }
    const { x, y, z, t } = read;
    const f64 = (v) => Float64Array.from(v);
    error = error ?? engine.plumeCheck(f64(x), f64(y), f64(z), f64(t));
    if (!error && !(t.length === 1 && z.length <= 1 && isGrid(x) && (y.length === 0 || isGrid(y)))) {
      error = `${name}: the page draws a plume at one time (and one z) over x and y evenly spaced from their first values to their last`;
    }
    message.classList.toggle('refused', Boolean(error));
    if (error) {
      message.textContent = error;
      this.update();
      return false;
    }
    const f = read.fields;
    const s = (v) => engine.shortest(v);
    for (const unit of UNIT_FIELDS) $(unit).value = f[unit] ?? '';
    $('source').value = f.source;
    $('dispersion-mode').value = f.dispersivity !== undefined ? 'dispersivity' : 'dispersion';
    for (const key of ['c0', 'velocity', 'retardation', 'decay', 'pulse', 'diffusion', ...PLUME_FIELDS]) {
      $(key).value = f[key] ?? '';
    }
    for (const key of ['dispersion', 'dispersivity']) if (f[key] !== undefined) $(key).value = f[key];
    $('decay-phase').value = f['decay-phase'] ?? 'dissolved';
    $('water-table').checked = f['water-table'] === 'true';
    $('model').value = 'equilibrium';
    for (const key of COLUMN_FIELDS.slice(1)) $(key).value = '';
    $('plume-t').value = s(t[0]);
    $('plume-z').value = s(z.length ? z[0] : 0);
    const ys = y.length ? y : [0];
    for (const [axis, values] of [['x', x], ['y', ys]]) {
      $(`plume-${axis}0`).value = s(values[0]);
      $(`plume-${axis}1`).value = s(values[values.length - 1]);
      $(`plume-n${axis}`).value = String(values.length);
    }
    message.textContent = `Opened ${name}.`;
    this.update();
    return true;
  }

  // An observation file: its points over the curves, or the kit's message
  // and the points before it kept.
  openObservations(bytes, name) {
    const read = this.engine.observations(bytes, name);
    const message = $('obs-open-message');
    message.classList.toggle('refused', Boolean(read.error));
    if (read.error) {
      message.textContent = read.error;
      return false;
    }
    this.observed = read.points;
    this.observedCount += 1;
    $('obs-clear').disabled = false;
    $('fit-run').disabled = false;
    $('fit-run').textContent = 'Fit';
    message.textContent = `Opened ${name}: ${read.points.length / 3} observed points.`;
    this.update();
    return true;
  }

  clearObservations() {
    this.observed = null;
    $('fit-run').disabled = true;
    $('fit-run').textContent = 'Fit (open observations first)';
    $('obs-open-message').textContent = '';
    $('obs-clear').disabled = true;
    this.update();
  }

  // The fit of the ticked parameters to the observations, from the form's
  // case; the table of estimates, or the reason there is none.
  runFit() {
    this.update();
    const mode = valueOf('dispersion-mode');
    const names = FIT_FIELDS.filter((id) => $(id).checked).map((id) => {
      const name = id.slice(4);
      return name === 'dispersion' ? mode : name;
    });
    const problem = this.setCase();
    const read = problem ? { error: problem.error } : this.engine.fit(names);
    this.fitResult = read.result ?? null;
    $('fit-none').hidden = true;
    $('fit-message').textContent = read.error ?? '';
    $('fit-table').hidden = !read.result;
    $('fit-use').disabled = !read.result;
    if (!read.result) return;
    const r = read.result;
    const s = (v) => (v === null ? '' : this.engine.shortest(v));
    // Six digits as the kit's report shows them; every digit in the
    // estimates put in the form.
    const six = (v) => (v === null ? '' : String(Number(v.toPrecision(6))));
    const body = $('fit-table').querySelector('tbody');
    body.replaceChildren(...r.parameters.map((q) => {
      const row = document.createElement('tr');
      for (const text of [q.name, six(q.estimate), six(q.stderr), six(q.t_value), q.ci95 ? six(q.ci95[0]) : '', q.ci95 ? six(q.ci95[1]) : '']) {
        const cell = document.createElement(row.children.length ? 'td' : 'th');
        if (!row.children.length) cell.scope = 'row';
        cell.textContent = text;
        row.append(cell);
      }
      return row;
    }));
    $('fit-summary').textContent = `${r.n} observations, ${r.p} parameters: RSS ${six(r.rss)}, ` +
      `${r.iterations} iterations, ${r.converged ? 'converged' : 'not converged'} (${r.stop})` +
      `${r.singular ? '; J^T J is singular: no standard errors' : ''}. Intervals: estimate ± t(0.975, n − p) × std. error.`;
  }

  // The estimates into the form: the curves are then the fitted ones.
  useFit() {
    if (!this.fitResult) return;
    for (const q of this.fitResult.parameters) $(q.name).value = this.engine.shortest(q.estimate);
    this.update();
  }

  download(view) {
    const text = view === 'plume' ? this.plumeCsv() : this.csv(view);
    if (text === null) return;
    this.save(text, 'text/csv', `${{ btc: 'breakthrough', prof: 'profile', plume: 'plume' }[view]}.csv`);
  }

  downloadCase(view) {
    const text = view === 'plume' ? this.plumeToml() : this.caseToml(view);
    if (text === null) return;
    this.save(text, 'application/toml', `${{ btc: 'breakthrough', prof: 'profile', plume: 'plume' }[view]}.toml`);
  }

  save(text, type, filename) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type }));
    link.download = filename;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 0);
  }

  saveToUrl() {
    const params = new URLSearchParams();
    for (const id of ALL_FIELDS) params.set(id, $(id).value);
    for (const id of AXIS_FIELDS) if ($(id).checked) params.set(id, '1');
    history.replaceState(null, '', `#${params.toString()}`);
  }

  loadFromUrl() {
    const params = new URLSearchParams(location.hash.slice(1));
    for (const id of ALL_FIELDS) {
      if (params.has(id)) $(id).value = params.get(id);
    }
    for (const id of AXIS_FIELDS) $(id).checked = params.get(id) === '1';
  }
}

async function main() {
  const status = $('status');
  let engine;
  try {
    engine = new Engine(await createEngine());
  } catch (e) {
    status.textContent = `The engine could not be loaded: ${e}`;
    return;
  }
  const page = new Page(engine);
  page.loadFromUrl();
  const form = $('case');
  form.addEventListener('input', () => page.schedule());
  form.addEventListener('change', () => page.schedule());
  form.addEventListener('submit', (e) => e.preventDefault());
  window.addEventListener('hashchange', () => { page.loadFromUrl(); page.schedule(); });
  $('btc-csv').addEventListener('click', () => page.download('btc'));
  $('prof-csv').addEventListener('click', () => page.download('prof'));
  $('btc-toml').addEventListener('click', () => page.downloadCase('btc'));
  $('plume-csv').addEventListener('click', () => page.download('plume'));
  $('plume-toml').addEventListener('click', () => page.downloadCase('plume'));
  $('prof-toml').addEventListener('click', () => page.downloadCase('prof'));
  $('case-open').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (file) page.openCase(await file.text(), file.name);
    e.target.value = '';
  });
  $('obs-clear').addEventListener('click', () => page.clearObservations());
  $('fit-run').addEventListener('click', () => page.runFit());
  $('fit-use').addEventListener('click', () => page.useFit());
  $('obs-open').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (file) page.openObservations(new Uint8Array(await file.arrayBuffer()), file.name);
    e.target.value = '';
  });
  let resizing = 0;
  window.addEventListener('resize', () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => {
      for (const view of ['btc', 'prof']) {
        const chart = page.charts[view];
        if (chart) chart.plot.setSize({ width: Math.max(280, $(`${view}-chart`).clientWidth), height: 300 });
      }
    }, 100);
  });
  page.update();
  status.textContent = 'Ready: the curves follow the form.';
  // For the tests and the benchmark: the tables and the update times.
  window.soltranPage = {
    csv: (view) => (view === 'plume' ? page.plumeCsv() : page.csv(view)),
    caseToml: (view) => (view === 'plume' ? page.plumeToml() : page.caseToml(view)),
    // The map's colour at grid point (ix, iy) and where the bar shows each
    // fraction of the scale: the map's colours against its values.
    plumeCell: (ix, iy) => {
      const table = page.tables.plume;
      if (!table || !page.plumeDrawn) return null;
      const [px, py] = cellPixel(page.plumeDrawn.frame, table.xs.length, table.ys.length, ix, iy);
      const rgb = Array.from($('plume-map').getContext('2d').getImageData(px, py, 1, 1).data.slice(0, 3));
      return { rgb, c: table.c[iy * table.xs.length + ix], top: page.plumeDrawn.scale.top,
        log: page.plumeDrawn.scale.log, bottom: page.plumeDrawn.scale.bottom };
    },
    plumeBar: () => {
      const bar = $('plume-bar');
      const h = bar.height;
      const data = bar.getContext('2d').getImageData(4, 0, 1, h).data;
      return Array.from({ length: h }, (_, i) => Array.from(data.slice(i * 4, i * 4 + 4)));
    },
    // The chart's series: their labels and uPlot's data.
    series: (view) => {
      const chart = page.charts[view];
      return chart ? { labels: chart.plot.series.map((s) => s.label), data: chart.plot.data } : null;
    },
    timings: () => page.timings.slice(),
    fit: () => page.fitResult ?? null,
    update: () => page.update(),
  };
  document.body.dataset.ready = 'true';
}

main();
