// The page's plume map in Debian's headless Chromium: its table is the
// native kit's for the downloaded case, its refusals are the kit's, and its
// colours follow its values along the colour bar.
//
// The plume room computes on the engine's own elementary functions, not the
// C library's (whose last bits differ between the native build and the
// module), so the tables agree byte for byte, values and estimates too.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { caseUrl, launch, missing, openPage, runKit, serve, site } from './harness.mjs';

const why = missing();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

// The options each source takes, as the kit's misfit rules have them.
const TAKES = {
  point: ['mass-rate', 'porosity', 'aquifer-thickness', 'dispersivity-vertical'],
  well: ['mass-rate', 'porosity'],
  line: ['c0', 'source-width'],
  patch: ['c0', 'source-width', 'source-thickness', 'aquifer-thickness', 'dispersivity-vertical'],
};

const base = { source: 'patch', c0: '1', velocity: '1', 'dispersion-mode': 'dispersion', dispersion: '0.5',
  retardation: '1', decay: '0', 'decay-phase': 'dissolved', pulse: '', 'source-width': '10',
  'source-thickness': '5', 'mass-rate': '1', porosity: '0.3', 'aquifer-thickness': '',
  'dispersivity-transverse': '0.5', 'dispersivity-vertical': '0.05', 'source-decay': '', tolerance: '',
  'plume-t': '50', 'plume-z': '0', 'plume-x0': '0', 'plume-x1': '100', 'plume-nx': '21',
  'plume-y0': '-20', 'plume-y1': '20', 'plume-ny': '11' };

// The kit's options for the page's plume fields, with the map's lists.
function kitOptions(fields, lists = {}) {
  const source = fields.source;
  const mode = fields['dispersion-mode'];
  const names = ['source', 'velocity', mode, ...(mode === 'dispersivity' ? ['diffusion'] : []),
    'retardation', 'decay', 'decay-phase', 'pulse', 'dispersivity-transverse', 'source-decay', 'tolerance',
    ...TAKES[source]];
  const args = [];
  for (const name of names) {
    if (fields[name] !== undefined && fields[name] !== '') args.push(`--${name}`, fields[name]);
  }
  if (fields['water-table'] === '1') args.push('--water-table');
  const grid = (a, b, n) => `${a}:${b}:${n}`;
  args.push('--x', lists.x ?? grid(fields['plume-x0'], fields['plume-x1'], fields['plume-nx']));
  args.push('--y', lists.y ?? grid(fields['plume-y0'], fields['plume-y1'], fields['plume-ny']));
  if (TAKES[source].includes('dispersivity-vertical')) args.push('--z', fields['plume-z']);
  args.push('--t', fields['plume-t']);
  return args;
}

// The two tables the same bytes, reporting the first row that differs.
function assertSameTable(page, kitTable) {
  const a = page.trimEnd().split('\n');
  const b = kitTable.trimEnd().split('\n');
  assert.equal(a[0], b[0]);
  assert.equal(a.length, b.length);
  for (let k = 1; k < a.length; ++k) assert.equal(a[k], b[k], `row ${k}`);
  assert.equal(page, kitTable);
}

let served;
let browser;
const shots = join(site, '..', 'web-screenshots');

before(async () => {
  served = await serve();
  browser = await launch();
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browser?.close();
  served?.server.close();
});

describe('the plume table is the kit\'s for the downloaded case, byte for byte', () => {
  const cases = [
    ['a patch in an unbounded aquifer', {}],
    ['a patch hanging from the water table in a finite aquifer, retarded, decaying, loose numbers',
      { 'water-table': '1', 'aquifer-thickness': '20', 'plume-z': '2', retardation: '1.5', decay: '+.01',
        'decay-phase': 'both', c0: '9', 'conc-unit': 'µg "per" L' }],
    ['a line source, a pulse and a decaying source, dispersivity and diffusion',
      { source: 'line', pulse: '30', 'source-decay': '0.02', 'dispersion-mode': 'dispersivity',
        dispersivity: '2', diffusion: '1e-4', c0: '3', 'plume-t': '60' }],
    ['a point source below the water table, a tolerance', { source: 'point', 'water-table': '1', 'mass-rate': '2.5',
      'plume-z': '1', tolerance: '1e-8', 'plume-x0': '-10' }],
    ['a well, upstream points too', { source: 'well', 'mass-rate': '0.7', 'plume-x0': '-20', 'plume-x1': '80',
      'plume-ny': '10' }],
  ];
  for (const [name, change] of cases) {
    test(name, async () => {
      const fields = { ...base, ...change };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields), { acceptDownloads: true });
      const csv = await page.evaluate(() => window.soltranPage.csv('plume'));
      assert.ok(csv, await page.textContent('#plume-message'));
      const rows = csv.trimEnd().split('\n');
      assert.equal(rows.length, 1 + Number(fields['plume-nx']) * Number(fields['plume-ny']));
      const threeD = TAKES[fields.source].includes('dispersivity-vertical');
      assert.equal(rows[0], threeD ? 'x,y,z,t,c_rel,c,c_err' : 'x,y,t,c_rel,c,c_err');
      // The values are not all 0: the map shows a plume.
      assert.ok(rows.slice(1).some((r) => Number(r.split(',').at(-2)) > 1e-3), 'a plume');
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#plume-toml')]);
      assert.equal(download.suggestedFilename(), 'plume.toml');
      await download.saveAs(join(dir, 'plume.toml'));
      const run = runKit(['plume.toml'], dir);
      rmSync(dir, { recursive: true });
      assert.equal(run.status, 0, run.stderr);
      assertSameTable(csv, run.stdout);
      // And the same case as options: the file held the form's case.
      const cells = rows.slice(1).map((r) => r.split(','));
      const options = runKit(kitOptions(fields, { x: [...new Set(cells.map((c) => c[0]))].join(','),
        y: [...new Set(cells.map((c) => c[1]))].join(',') }));
      assert.equal(options.status, 0, options.stderr);
      assert.equal(options.stdout, run.stdout);
      assert.match(await page.textContent('#plume-accuracy'), new RegExp(`^${rows.length - 1} values computed by the exact solution`));
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

describe('a refused plume value shows the kit\'s message beside its field and no map', () => {
  const cases = [
    ['tolerance', '0.5', {}],
    ['tolerance', 'tight', {}],
    ['dispersivity-transverse', '', {}],
    ['dispersivity-transverse', '-1', {}],
    ['source-width', '0', {}],
    ['porosity', '0', { source: 'point', 'plume-x0': '-10' }],
    ['mass-rate', '', { source: 'well', 'plume-x0': '-10' }],
    ['velocity', '-1', {}],
    ['retardation', '0.5', {}],
    ['source-thickness', '30', { 'aquifer-thickness': '20' }],
    ['plume-z', '-1', { 'water-table': '1' }],
    ['plume-x0', '-5', {}, 'plume-x'],
  ];
  for (const [field, value, change, shownAt = field] of cases) {
    test(`${field} '${value}'${Object.keys(change).length ? ` with ${JSON.stringify(change)}` : ''}`, async () => {
      const fields = { ...base, ...change };
      const bad = { ...fields, [field]: value };
      const lists = field === 'plume-x0' ? { x: `${value},0,100` } : {};
      const run = runKit(kitOptions(bad, lists));
      assert.notEqual(run.status, 0);
      const expected = run.stderr.trim().replace(/^soltran-kit: error: /, '');
      const { page } = await openPage(browser, caseUrl(served.url, fields));
      assert.ok(await page.evaluate(() => window.soltranPage.csv('plume')));
      await page.fill(`#${field}`, value);
      await page.waitForFunction((f) => document.getElementById(`${f}-error`).textContent !== '', shownAt);
      assert.equal(await page.textContent(`#${shownAt}-error`), expected);
      assert.equal(await page.evaluate(() => window.soltranPage.csv('plume')), null);
      assert.ok(await page.isDisabled('#plume-csv'));
      assert.ok(await page.isDisabled('#plume-toml'));
      await page.close();
    });
  }
});

// The bar's row nearest in colour to `rgb`, as a fraction of the ramp
// (0 bottom, 1 top), and how far off that nearest colour is.
function onBar(bar, rgb) {
  const rows = bar.map((p, i) => ({ p, i })).filter(({ p }) => p[3] === 255);
  let best = null;
  for (const { p, i } of rows) {
    const d = Math.hypot(p[0] - rgb[0], p[1] - rgb[1], p[2] - rgb[2]);
    if (!best || d < best.d) best = { d, i };
  }
  const first = rows[0].i, last = rows.at(-1).i;
  return { fraction: (last - best.i) / (last - first), distance: best.d };
}

describe('the map\'s colours follow its values along the colour bar', () => {
  const views = [
    ['linear, a patch', { width: 1280, height: 900 }, {}],
    ['log, a line source', { width: 1280, height: 900 }, { source: 'line', 'log-map': '1' }],
    ['on a phone, log, a point source', { width: 375, height: 740 },
      { source: 'point', 'plume-x0': '-10', 'log-map': '1' }],
  ];
  for (const [name, viewport, change] of views) {
    test(name, async () => {
      const fields = { ...base, 'plume-nx': '41', 'plume-ny': '21', ...change };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields), { viewport });
      const bar = await page.evaluate(() => window.soltranPage.plumeBar());
      let top = null;
      const seen = new Set();
      for (let iy = 0; iy < 21; iy += 2) {
        for (let ix = 0; ix < 41; ix += 3) {
          const cell = await page.evaluate(([a, b]) => window.soltranPage.plumeCell(a, b), [ix, iy]);
          top = cell.top;
          // Where the value sits on the scale, worked out here.
          let expected;
          if (cell.log) expected = cell.c > cell.bottom ? Math.log10(cell.c / cell.bottom) / Math.log10(cell.top / cell.bottom) : 0;
          else expected = cell.c / cell.top;
          const { fraction, distance } = onBar(bar, cell.rgb);
          assert.ok(distance < 6, `(${ix}, ${iy}): ${cell.rgb} is no colour of the bar`);
          assert.ok(Math.abs(fraction - expected) < 0.02, `(${ix}, ${iy}): C ${cell.c} at ${fraction} of the bar, not ${expected}`);
          seen.add(Math.round(expected * 10));
        }
      }
      assert.ok(top > 0);
      assert.ok(seen.size >= 4, `the sampled values span the scale: ${[...seen]}`);
      const box = await page.locator('#plume-map').boundingBox();
      assert.ok(box.x + box.width <= viewport.width + 1, `${box.width} px wide at ${box.x}`);
      assert.deepEqual(errors, []);
      await page.screenshot({ path: join(shots, `plume-${name.replace(/[ ,]+/g, '-')}.png`), fullPage: true });
      await page.close();
    });
  }
});

test('choosing a source turns the page from the curves to the map and back', async () => {
  const { page } = await openPage(browser, caseUrl(served.url, { ...base, source: '' }));
  assert.ok(await page.isVisible('#btc-view'));
  assert.ok(await page.isHidden('#plume-view'));
  assert.ok(await page.evaluate(() => window.soltranPage.csv('btc')));
  await page.selectOption('#source', 'line');
  await page.waitForFunction(() => window.soltranPage.csv('plume') !== null);
  assert.ok(await page.isHidden('#btc-view'));
  assert.ok(await page.isHidden('#source-thickness'), 'a line has no thickness');
  assert.ok(await page.isHidden('#boundary'), 'a plume has no boundary option');
  assert.match(await page.evaluate(() => window.soltranPage.csv('plume')), /^x,y,t,c_rel,c,c_err\n/);
  await page.selectOption('#source', '');
  await page.waitForFunction(() => window.soltranPage.csv('btc') !== null);
  assert.ok(await page.isHidden('#plume-view'));
  await page.close();
});

// A file handed to the page's file input as the user's disk would.
async function openFile(page, selector, name, text) {
  await page.setInputFiles(selector, { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

describe('a plume\'s case file downloaded and opened back draws the same map', () => {
  const cases = [
    ['a patch below the water table, a finite aquifer, units', { 'water-table': '1', 'aquifer-thickness': '20',
      'plume-z': '2', 'length-unit': 'ft', 'dispersion-mode': 'dispersivity', dispersivity: '0.7', diffusion: '1e-5' }],
    ['a well with a pulse', { source: 'well', pulse: '20', 'plume-x0': '-10', 'mass-rate': '3' }],
  ];
  for (const [name, change] of cases) {
    test(name, async () => {
      const fields = { ...base, ...change };
      const { page } = await openPage(browser, caseUrl(served.url, fields), { acceptDownloads: true });
      const csv = await page.evaluate(() => window.soltranPage.csv('plume'));
      assert.ok(csv);
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#plume-toml')]);
      await download.saveAs(join(dir, 'plume.toml'));
      const text = readFileSync(join(dir, 'plume.toml'), 'utf8');
      rmSync(dir, { recursive: true });
      const fresh = await openPage(browser, served.url);
      await openFile(fresh.page, '#case-open', 'plume.toml', text);
      await fresh.page.waitForFunction(() => document.getElementById('case-open-message').textContent === 'Opened plume.toml.');
      await fresh.page.waitForFunction(() => window.soltranPage.csv('plume') !== null);
      assert.equal(await fresh.page.evaluate(() => window.soltranPage.csv('plume')), csv);
      assert.equal(await fresh.page.inputValue('#source'), fields.source);
      assert.equal(await fresh.page.isChecked('#water-table'), fields['water-table'] === '1');
      assert.equal(await fresh.page.inputValue('#length-unit'), fields['length-unit'] ?? 'm');
      await fresh.page.close();
      await page.close();
    });
  }
});

describe('a refused plume case file shows the kit\'s message and changes nothing', () => {
  const good = 'source = "line"\nvelocity = 1\ndispersion = 0.5\ndispersivity-transverse = 0.1\nsource-width = 4\nx = [1, 2]\ny = [0]\nt = [5]\n';
  const cases = [
    ['a source the kit lacks', good.replace('"line"', '"disk"')],
    ['an option that does not fit the source', `${good}porosity = 0.3\n`],
    ['a y list without a source', good.replace('source = "line"\n', '').replace('dispersivity-transverse = 0.1\nsource-width = 4\n', '').replace('x = [1, 2]', 'boundary = "first"\nx = [1, 2]')],
    ...['1', '"yes"', '[true]'].map((v) => [`the water table ${v}`,
      good.replace('"line"', '"patch"').replace('source-width = 4', `source-width = 4\nsource-thickness = 1\ndispersivity-vertical = 0.01\nwater-table = ${v}`)]),
    ['no transverse dispersivity', good.replace('dispersivity-transverse = 0.1\n', '')],
  ];
  for (const [name, text] of cases) {
    test(name, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      writeFileSync(join(dir, 'bad.toml'), text);
      const run = runKit(['bad.toml'], dir);
      rmSync(dir, { recursive: true });
      assert.notEqual(run.status, 0);
      const { page } = await openPage(browser, caseUrl(served.url, base));
      const before = await page.evaluate(() => [location.hash, window.soltranPage.csv('plume')]);
      await openFile(page, '#case-open', 'bad.toml', text);
      await page.waitForFunction(() => document.getElementById('case-open-message').textContent !== '');
      assert.equal(await page.textContent('#case-open-message'), run.stderr.trim().replace(/^soltran-kit: error: /, ''));
      assert.deepEqual(await page.evaluate(() => [location.hash, window.soltranPage.csv('plume')]), before);
      await page.close();
    });
  }
  // Cases the kit runs that the page does not draw.
  const undrawn = [
    ['two times', good.replace('t = [5]', 't = [5, 6]'), /^case\.toml: the page draws a plume at one time/],
    ['y not evenly spaced', good.replace('y = [0]', 'y = [0, 1, 3]'), /^case\.toml: the page draws a plume at one time/],
    ['the approximation', `${good}approximation = "domenico"\n`, /^case\.toml:9: key 'approximation' has no field on this page/],
  ];
  for (const [name, text, shown] of undrawn) {
    test(`a case the kit runs but the page does not draw: ${name}`, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      writeFileSync(join(dir, 'case.toml'), text);
      assert.equal(runKit(['case.toml'], dir).status, 0);
      rmSync(dir, { recursive: true });
      const { page } = await openPage(browser, caseUrl(served.url, base));
      await openFile(page, '#case-open', 'case.toml', text);
      await page.waitForFunction(() => document.getElementById('case-open-message').textContent !== '');
      assert.match(await page.textContent('#case-open-message'), shown);
      assert.ok(await page.$eval('#case-open-message', (e) => e.classList.contains('refused')));
      await page.close();
    });
  }
});
