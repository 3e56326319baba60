// The plume's plan-view map: a colour per grid point on one canvas, and on
// a canvas over it the contour lines, the centre line y = 0, the source and
// the axes; the colour bar beside them. The colours sit on their own canvas
// so that each cell's pixels are its colour alone.

// A perceptually even ramp, dark (low) to light (high); the stops are
// interpolated linearly in RGB.
const STOPS = [
  [68, 1, 84], [72, 40, 120], [62, 74, 137], [49, 104, 142], [38, 130, 142],
  [31, 158, 137], [53, 183, 121], [109, 205, 89], [180, 222, 44], [253, 231, 37],
];
export const LOG_DECADES = 6;
const MARGIN = { left: 56, right: 12, top: 10, bottom: 40 };

// The colour of the fraction f in [0, 1] of the ramp.
export function colourAt(f) {
  const g = Math.min(1, Math.max(0, f)) * (STOPS.length - 1);
  const i = Math.min(STOPS.length - 2, Math.floor(g));
  const w = g - i;
  return STOPS[i].map((v, k) => Math.round(v + (STOPS[i + 1][k] - v) * w));
}

// Where a value sits on the colour scale: 0 at or below the bottom, 1 at
// the largest value. A log scale spans LOG_DECADES decades below the top.
export function scaleOf(values, log) {
  let top = 0;
  for (const v of values) if (v > top) top = v;
  const bottom = log ? top * 10 ** -LOG_DECADES : 0;
  const fraction = (v) => {
    if (!(top > 0) || !(v > bottom)) return 0;
    return log ? Math.log10(v / bottom) / LOG_DECADES : v / top;
  };
  return { top, bottom, log, fraction };
}

// Round steps for an axis from a to b.
function ticks(a, b, count) {
  const span = b - a;
  if (!(span > 0)) return [a];
  const raw = span / count;
  const power = 10 ** Math.floor(Math.log10(raw));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? 10 * power;
  const out = [];
  for (let v = Math.ceil(a / step) * step; v <= b + step * 1e-9; v += step) out.push(Math.abs(v) < step * 1e-9 ? 0 : v);
  return out;
}

const label = (v) => (Math.abs(v) >= 1e4 || (v !== 0 && Math.abs(v) < 1e-3) ? v.toExponential(1) : String(+v.toPrecision(6)));

// The plot area in canvas pixels and the map from (x, y) to it.
function frame(canvas, xs, ys) {
  const w = canvas.width - MARGIN.left - MARGIN.right;
  const h = canvas.height - MARGIN.top - MARGIN.bottom;
  const x0 = xs[0], x1 = xs[xs.length - 1], y0 = ys[0], y1 = ys[ys.length - 1];
  // Cells centred on the grid points: the area spans half a cell beyond
  // the first and last.
  const hx = xs.length > 1 ? (x1 - x0) / (xs.length - 1) / 2 : Math.max(Math.abs(x0), 1) / 2;
  const hy = ys.length > 1 ? (y1 - y0) / (ys.length - 1) / 2 : Math.max(Math.abs(y0), 1) / 2;
  const a = x0 - hx, b = x1 + hx, c = y0 - hy, d = y1 + hy;
  return {
    left: MARGIN.left, top: MARGIN.top, w, h, a, b, c, d,
    px: (x) => MARGIN.left + ((x - a) / (b - a)) * w,
    py: (y) => MARGIN.top + h - ((y - c) / (d - c)) * h,
  };
}

// The grid's colours: values[iy * nx + ix] at (xs[ix], ys[iy]).
function drawColours(canvas, xs, ys, values, scale, f) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  const nx = xs.length;
  const edges = (n, at) => Array.from({ length: n + 1 }, (_, i) => Math.round(at(i)));
  const ex = edges(nx, (i) => f.left + (i / nx) * f.w);
  const ey = edges(ys.length, (i) => f.top + f.h - (i / ys.length) * f.h);
  const image = ctx.createImageData(f.w, f.h);
  for (let iy = 0; iy < ys.length; ++iy) {
    for (let ix = 0; ix < nx; ++ix) {
      const [r, g, b] = colourAt(scale.fraction(values[iy * nx + ix]));
      for (let py = ey[iy + 1]; py < ey[iy]; ++py) {
        for (let px = ex[ix]; px < ex[ix + 1]; ++px) {
          const k = ((py - f.top) * f.w + (px - f.left)) * 4;
          image.data[k] = r; image.data[k + 1] = g; image.data[k + 2] = b; image.data[k + 3] = 255;
        }
      }
    }
  }
  ctx.putImageData(image, f.left, f.top);
}

// The contour levels as fractions of the scale: tenths, or whole decades.
function levels(scale) {
  if (scale.log) return Array.from({ length: LOG_DECADES - 1 }, (_, i) => (i + 1) / LOG_DECADES);
  return [0.1, 0.3, 0.5, 0.7, 0.9];
}

// Marching squares on the fractions at level v: the segments in (x, y).
function contour(xs, ys, g, v) {
  const nx = xs.length;
  const segments = [];
  const cross = (xa, ya, fa, xb, yb, fb) => {
    const w = (v - fa) / (fb - fa);
    return [xa + (xb - xa) * w, ya + (yb - ya) * w];
  };
  for (let iy = 0; iy + 1 < ys.length; ++iy) {
    for (let ix = 0; ix + 1 < nx; ++ix) {
      const x0 = xs[ix], x1 = xs[ix + 1], y0 = ys[iy], y1 = ys[iy + 1];
      const f00 = g[iy * nx + ix], f10 = g[iy * nx + ix + 1];
      const f01 = g[(iy + 1) * nx + ix], f11 = g[(iy + 1) * nx + ix + 1];
      const points = [];
      if ((f00 < v) !== (f10 < v)) points.push(cross(x0, y0, f00, x1, y0, f10));
      if ((f10 < v) !== (f11 < v)) points.push(cross(x1, y0, f10, x1, y1, f11));
      if ((f11 < v) !== (f01 < v)) points.push(cross(x1, y1, f11, x0, y1, f01));
      if ((f01 < v) !== (f00 < v)) points.push(cross(x0, y1, f01, x0, y0, f00));
      if (points.length === 2) segments.push(points);
      else if (points.length === 4) segments.push([points[0], points[1]], [points[2], points[3]]);
    }
  }
  return segments;
}

function drawLines(canvas, xs, ys, values, scale, f, source, labels) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const g = Float64Array.from(values, (v) => scale.fraction(v));
  ctx.save();
  ctx.beginPath();
  ctx.rect(f.left, f.top, f.w, f.h);
  ctx.clip();
  ctx.strokeStyle = '#fff';
  ctx.lineWidth = 1;
  for (const v of levels(scale)) {
    ctx.beginPath();
    for (const [[ax, ay], [bx, by]] of contour(xs, ys, g, v)) {
      ctx.moveTo(f.px(ax), f.py(ay));
      ctx.lineTo(f.px(bx), f.py(by));
    }
    ctx.stroke();
  }
  // The centre line, the plume's axis of symmetry.
  ctx.setLineDash([6, 4]);
  ctx.strokeStyle = '#000';
  ctx.beginPath();
  ctx.moveTo(f.px(f.a), f.py(0));
  ctx.lineTo(f.px(f.b), f.py(0));
  ctx.stroke();
  ctx.setLineDash([]);
  // The source: a segment across the flow at x = 0, or a dot.
  ctx.strokeStyle = '#e8112d';
  ctx.fillStyle = '#e8112d';
  if (source.width > 0) {
    ctx.lineWidth = 4;
    ctx.beginPath();
    ctx.moveTo(f.px(0), f.py(-source.width / 2));
    ctx.lineTo(f.px(0), f.py(source.width / 2));
    ctx.stroke();
  } else {
    ctx.beginPath();
    ctx.arc(f.px(0), f.py(0), 4, 0, 2 * Math.PI);
    ctx.fill();
  }
  ctx.restore();
  // The axes.
  ctx.strokeStyle = '#333';
  ctx.fillStyle = '#1a1a1a';
  ctx.lineWidth = 1;
  ctx.strokeRect(f.left + 0.5, f.top + 0.5, f.w - 1, f.h - 1);
  ctx.font = '12px system-ui, sans-serif';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  for (const v of ticks(f.a, f.b, 6)) {
    ctx.fillText(label(v), f.px(v), f.top + f.h + 4);
  }
  ctx.fillText(`x${labels.length ? ` [${labels.length}]` : ''}`, f.left + f.w / 2, f.top + f.h + 22);
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  for (const v of ticks(f.c, f.d, 5)) ctx.fillText(label(v), f.left - 4, f.py(v));
  ctx.save();
  ctx.translate(12, f.top + f.h / 2);
  ctx.rotate(-Math.PI / 2);
  ctx.textAlign = 'center';
  ctx.fillText(`y${labels.length ? ` [${labels.length}]` : ''}`, 0, 0);
  ctx.restore();
}

// The colour bar: the ramp bottom to top over the map's plot height, its
// values beside it.
function drawBar(canvas, scale, quantity) {
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  const top = MARGIN.top, h = canvas.height - MARGIN.top - MARGIN.bottom, w = 16;
  for (let i = 0; i < h; ++i) {
    const [r, g, b] = colourAt(1 - (i + 0.5) / h);
    ctx.fillStyle = `rgb(${r},${g},${b})`;
    ctx.fillRect(0, top + i, w, 1);
  }
  ctx.fillStyle = '#1a1a1a';
  ctx.font = '12px system-ui, sans-serif';
  ctx.textBaseline = 'middle';
  const at = (fraction) => top + h - fraction * h;
  if (scale.log) {
    for (let k = 0; k <= LOG_DECADES; ++k) ctx.fillText((scale.bottom * 10 ** k).toExponential(0), w + 4, at(k / LOG_DECADES));
  } else {
    for (const v of ticks(0, scale.top, 5)) ctx.fillText(label(v), w + 4, at(scale.top > 0 ? v / scale.top : 0));
  }
  ctx.save();
  ctx.translate(canvas.width - 6, top + h / 2);
  ctx.rotate(-Math.PI / 2);
  ctx.textAlign = 'center';
  ctx.fillText(quantity, 0, 0);
  ctx.restore();
}

// The whole map; the scale it used.
export function drawMap(canvases, xs, ys, values, { log, source, labels, quantity }) {
  const scale = scaleOf(values, log);
  const f = frame(canvases.map, xs, ys);
  drawColours(canvases.map, xs, ys, values, scale, f);
  drawLines(canvases.lines, xs, ys, values, scale, f, source, labels);
  drawBar(canvases.bar, scale, quantity);
  return { scale, frame: f };
}

// The canvas pixel at the centre of grid point (ix, iy)'s cell.
export function cellPixel(frameOf, nx, ny, ix, iy) {
  return [Math.floor(frameOf.left + ((ix + 0.5) / nx) * frameOf.w),
    Math.floor(frameOf.top + frameOf.h - ((iy + 0.5) / ny) * frameOf.h)];
}
