// The built page in Debian's headless Chromium: its values and its CSV are
// the native kit's bytes for the same case, its refusals are the kit's.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { caseUrl, kit, launch, missing, openPage, runKit, serve, site } from './harness.mjs';

const why = missing();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}

// The kit's options for the page's case fields (an empty field: not given).
function kitOptions(fields) {
  const args = [];
  const mode = fields['dispersion-mode'] ?? 'dispersion';
  const names = ['boundary', 'c0', 'velocity', mode, ...(mode === 'dispersivity' ? ['diffusion'] : []),
    'retardation', 'decay', 'decay-phase', 'pulse', 'concentration'];
  for (const name of names) {
    if (fields[name] !== undefined && fields[name] !== '') args.push(`--${name}`, fields[name]);
  }
  return args;
}

// The x and t lists of a CSV in the kit's layout (times outer).
function lists(csv) {
  const rows = csv.trimEnd().split('\n').slice(1).map((line) => line.split(','));
  const x = [...new Set(rows.map((r) => r[0]))];
  const t = [...new Set(rows.map((r) => r[1]))];
  return { x: x.join(','), t: t.join(',') };
}

function kitCsv(fields, csv) {
  const { x, t } = lists(csv);
  const run = runKit([...kitOptions(fields), '--x', x, '--t', t]);
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

function kitError(fields) {
  const run = runKit([...kitOptions(fields), '--x', '1', '--t', '1']);
  assert.notEqual(run.status, 0);
  return run.stderr.trim().replace(/^soltran-kit: error: /, '');
}

const base = { boundary: 'first', c0: '1', velocity: '1', 'dispersion-mode': 'dispersion',
  dispersion: '0.5', retardation: '1', decay: '0', 'decay-phase': 'dissolved', pulse: '',
  'btc-x': '1,2,5', 'btc-t0': '0', 'btc-t1': '10', 'btc-n': '500',
  'prof-t': '1,2,5', 'prof-x0': '0', 'prof-x1': '10', 'prof-n': '500' };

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

describe('the page computes the kit\'s bits', () => {
  const cases = [
    ['first type, continuous', {}],
    ['third type, a pulse, retardation, decay of both phases, C0',
      { boundary: 'third', pulse: '3', retardation: '2.5', decay: '0.05', 'decay-phase': 'both', c0: '7.5' }],
    ['dispersivity and diffusion, growth',
      { 'dispersion-mode': 'dispersivity', dispersivity: '0.3', diffusion: '1e-3', decay: '-0.01',
        'btc-x': '0,0.5,30', 'btc-t1': '40', 'prof-x1': '30', 'prof-t': '0,10,40' }],
    ['a sharp front at a high Peclet number, a negative velocity elsewhere',
      { velocity: '20', dispersion: '1e-4', 'btc-x': '100', 'btc-t0': '4.9', 'btc-t1': '5.1',
        'prof-t': '5', 'prof-x0': '99', 'prof-x1': '101' }],
    ['flux-averaged, first type, a pulse with decay', { concentration: 'flux', pulse: '2', decay: '0.1' }],
    ['flux-averaged, third type, retardation', { concentration: 'flux', boundary: 'third', retardation: '3' }],
    ['total, a pulse, both phases decaying', { concentration: 'total', retardation: '2.5', pulse: '3',
      decay: '0.05', 'decay-phase': 'both', c0: '4' }],
  ];
  for (const [name, change] of cases) {
    test(name, async () => {
      const fields = { ...base, ...change };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields));
      for (const view of ['btc', 'prof']) {
        const csv = await page.evaluate((v) => window.soltranPage.csv(v), view);
        assert.ok(csv, `${view}: no table`);
        assert.equal(csv, kitCsv(fields, csv), `${view}: not the kit's CSV`);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('a case set through the form redraws with the kit\'s values, and the URL keeps it', async () => {
  const { page } = await openPage(browser, served.url);
  await page.selectOption('#boundary', 'third');
  await page.fill('#velocity', '0.25');
  await page.fill('#btc-x', '0.5,3');
  // An update may run between the changes: wait for one that saw them all
  // (the URL is written from the form as the update starts).
  await page.waitForFunction(() => {
    const p = new URLSearchParams(location.hash.slice(1));
    return p.get('boundary') === 'third' && p.get('velocity') === '0.25' && p.get('btc-x') === '0.5,3';
  });
  const fields = { ...base, boundary: 'third', velocity: '0.25', 'btc-x': '0.5,3' };
  const csv = await page.evaluate(() => window.soltranPage.csv('btc'));
  assert.equal(csv, kitCsv(fields, csv));
  // The link reproduces the view.
  const link = page.url();
  const again = await openPage(browser, link);
  assert.equal(await again.page.evaluate(() => window.soltranPage.csv('btc')), csv);
  await again.page.close();
  await page.close();
});

describe('a refused value shows the kit\'s message beside its field and no curve', () => {
  const cases = [
    ['retardation', '-1', {}],
    ['velocity', 'abc', {}],
    ['velocity', '1e-400', {}],
    ['velocity', '', {}],
    ['pulse', '0', {}],
    ['velocity', '0', { concentration: 'flux' }, 'concentration'],
    ['dispersion', '-0.5', {}],
    ['decay', '-1e300', {}],
    // The message names both; it stands beside the first.
    ['diffusion', '-2', { 'dispersion-mode': 'dispersivity', dispersivity: '0.5' }, 'dispersivity'],
  ];
  for (const [field, value, change, shownAt = field] of cases) {
    test(`--${field} '${value}'`, async () => {
      const fields = { ...base, ...change };
      const { page } = await openPage(browser, caseUrl(served.url, fields));
      await page.fill(`#${field}`, value);
      await page.waitForFunction((f) => document.getElementById(`${f}-error`).textContent !== '', shownAt);
      const shown = await page.textContent(`#${shownAt}-error`);
      assert.equal(shown, kitError({ ...fields, [field]: value }));
      assert.equal(await page.getAttribute(`#${shownAt}`, 'aria-invalid'), 'true');
      assert.equal(await page.evaluate(() => window.soltranPage.csv('btc')), null);
      assert.equal(await page.locator('#btc-chart canvas').count(), 0);
      assert.ok(await page.isDisabled('#btc-csv'));
      assert.equal(await page.textContent('#btc-message'), `No curve: ${shown} (the field is marked).`);
      await page.close();
    });
  }
});

test('an x below 0 is refused on the list with the kit\'s message', async () => {
  const { page } = await openPage(browser, caseUrl(served.url, { ...base, 'btc-x': '1,-2' }));
  const run = runKit([...kitOptions(base), '--x', '1,-2', '--t', '1']);
  assert.equal(await page.textContent('#btc-x-error'), run.stderr.trim().replace(/^soltran-kit: error: /, ''));
  assert.ok(await page.evaluate(() => window.soltranPage.csv('prof')), 'the profiles stay');
  await page.close();
});

test('a point beyond the doubles is the kit\'s message for the first such point, and no curve', async () => {
  const fields = { ...base, dispersion: '1e-300', decay: '-1e290', 'btc-x': '2,1', 'btc-t0': '0',
    'btc-t1': '1', 'btc-n': '3' };
  const { page } = await openPage(browser, caseUrl(served.url, fields));
  const run = runKit([...kitOptions(fields), '--x', '2,1', '--t', '0,0.5,1']);
  assert.notEqual(run.status, 0);
  assert.equal(await page.textContent('#btc-message'), run.stderr.trim().replace(/^soltran-kit: error: /, ''));
  assert.equal(await page.evaluate(() => window.soltranPage.csv('btc')), null);
  await page.close();
});

test('the downloaded CSV is the kit\'s', async () => {
  const fields = { ...base, boundary: 'third', pulse: '2', 'btc-n': '57' };
  const { page } = await openPage(browser, caseUrl(served.url, fields), { acceptDownloads: true });
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btc-csv')]);
  const text = readFileSync(await download.path(), 'utf8');
  assert.equal(download.suggestedFilename(), 'breakthrough.csv');
  assert.equal(text.split('\n').length, 1 + 3 * 57 + 1);
  assert.equal(text, kitCsv(fields, text));
  await page.close();
});

describe('each view is drawn, on a desk and on a phone', () => {
  const views = [
    ['desk', { width: 1280, height: 900 }, {}],
    ['phone', { width: 375, height: 740 }, {}],
    ['log axes', { width: 1280, height: 900 }, { 'log-c': '1', 'log-t': '1', 'log-x': '1' }],
  ];
  for (const [name, viewport, axes] of views) {
    test(name, async () => {
      const { page, errors } = await openPage(browser, caseUrl(served.url, { ...base, ...axes }), { viewport });
      if (axes['log-c']) assert.ok(await page.isChecked('#log-c'));
      for (const view of ['btc', 'prof']) {
        // Pixels of the first curve's blue on the chart's canvas: not blank
        // (uPlot may draw a frame after the page is ready).
        const blue = (v) => {
          const canvas = document.querySelector(`#${v}-chart canvas`);
          if (!canvas) return 0;
          const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
          let n = 0;
          for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i + 2] > 150 && data[i] < 80) ++n;
          return n;
        };
        const drawn = await page.waitForFunction(`(${blue})('${view}') > 100`, null, { timeout: 5000 })
          .then(() => true, () => false);
        assert.ok(drawn, `${view}: ${await page.evaluate(blue, view)} curve pixels`);
        assert.match(await page.textContent(`#${view}-accuracy`), /^1500 values computed/);
        const box = await page.locator(`#${view}-chart`).boundingBox();
        assert.ok(box.width <= viewport.width, `${view}: ${box.width} px wide`);
      }
      assert.deepEqual(errors, []);
      await page.screenshot({ path: join(shots, `page-${name.replace(/ /g, '-')}.png`), fullPage: true });
      await page.close();
    });
  }
});

test('the form is reached and changed by the keyboard alone', async () => {
  const { page } = await openPage(browser, served.url);
  await page.focus('#boundary');
  await page.keyboard.press('Tab');  // to C0
  await page.keyboard.press('Tab');  // to V
  assert.equal(await page.evaluate(() => document.activeElement.id), 'velocity');
  const before = await page.evaluate(() => window.soltranPage.csv('btc'));
  await page.keyboard.press('End');
  await page.keyboard.type('5');
  await page.waitForFunction((b) => window.soltranPage.csv('btc') !== b, before);
  assert.equal(await page.inputValue('#velocity'), '15');
  // Every input and select has a label or an accessible name.
  const unnamed = await page.evaluate(() => [...document.querySelectorAll('input, select')]
    .filter((el) => !el.labels?.length && !el.getAttribute('aria-label')).map((el) => el.id));
  assert.deepEqual(unnamed, []);
  await page.close();
});

// A file handed to the page's file input as the user's disk would.
async function openFile(page, selector, name, text) {
  await page.setInputFiles(selector, { name, mimeType: 'text/plain', buffer: Buffer.from(text) });
}

describe('the downloaded case file runs in the kit to the view\'s CSV', () => {
  const cases = [
    ['first type, continuous', {}],
    ['third type, a pulse, both phases decaying, units to escape',
      { boundary: 'third', pulse: '3', retardation: '2.5', decay: '0.05', 'decay-phase': 'both', c0: '7.5',
        'conc-unit': 'µg "per" L\\', 'btc-n': '37', 'prof-n': '41' }],
    ['dispersivity and diffusion, numbers the form writes loosely',
      { 'dispersion-mode': 'dispersivity', dispersivity: '.3', diffusion: '1E-3', velocity: '+2',
        'btc-x': '0,0.5,30', 'btc-t1': '40', 'prof-x1': '30', 'prof-t': '0,10,40', c0: '', 'length-unit': '' }],
    ['the flux-averaged concentration', { concentration: 'flux', boundary: 'third', 'btc-n': '23', 'prof-n': '19' }],
  ];
  for (const [name, change] of cases) {
    test(name, async () => {
      const fields = { ...base, ...change };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields), { acceptDownloads: true });
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      for (const view of ['btc', 'prof']) {
        const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#${view}-toml`)]);
        const file = join(dir, download.suggestedFilename());
        await download.saveAs(file);
        const run = runKit([file]);
        assert.equal(run.status, 0, run.stderr);
        assert.equal(run.stdout, await page.evaluate((v) => window.soltranPage.csv(v), view), view);
      }
      // Opened back in a fresh page, each file gives its view the same table.
      for (const [view, file] of [['btc', 'breakthrough.toml'], ['prof', 'profile.toml']]) {
        const before = await page.evaluate((v) => window.soltranPage.csv(v), view);
        const fresh = await openPage(browser, served.url);
        await openFile(fresh.page, '#case-open', file, readFileSync(join(dir, file), 'utf8'));
        await fresh.page.waitForFunction((f) => document.getElementById('case-open-message').textContent === `Opened ${f}.`, file);
        await fresh.page.waitForFunction((v) => window.soltranPage.csv(v) !== null, view);
        assert.equal(await fresh.page.evaluate((v) => window.soltranPage.csv(v), view), before, `${view} opened back`);
        assert.equal(await fresh.page.inputValue('#boundary'), fields.boundary);
        assert.equal(await fresh.page.inputValue('#concentration'), fields.concentration ?? 'resident');
        assert.equal(await fresh.page.inputValue('#conc-unit'), fields['conc-unit'] ?? 'mg/L');
        await fresh.page.close();
      }
      rmSync(dir, { recursive: true });
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('a case file opened sets the form from its keys', async () => {
  const { page } = await openPage(browser, served.url);
  // A byte-order mark, CR LF ends, the uncertainty tables (which the kit's
  // table skips) with an inline table and a multi-line array.
  const text = '\ufeffx = [0.5, 3]\r\nt = [0, 2.5, 5, 7.5, 10]\r\n# a tracer test\r\nboundary = \'third\'\r\nvelocity = "0.25"\r\ndispersivity = 1_0.5e-1\r\n' +
    'diffusion = 0\r\nretardation = 2\r\n[uncertain]\r\nvelocity = {dist = "uniform", low = 0.2, high = 0.3}\r\n' +
    '[correlation]\r\nparameters = ["velocity"]\r\nmatrix = [\r\n  [1],\r\n]\r\n';
  await openFile(page, '#case-open', 'tracer.toml', text);
  await page.waitForFunction(() => document.getElementById('case-open-message').textContent !== '');
  assert.equal(await page.textContent('#case-open-message'), 'Opened tracer.toml.');
  assert.ok(!await page.$eval('#case-open-message', (e) => e.classList.contains('refused')));
  const expected = { boundary: 'third', velocity: '0.25', 'dispersion-mode': 'dispersivity', dispersivity: '1.05',
    diffusion: '0', retardation: '2', decay: '', pulse: '', c0: '', 'decay-phase': 'dissolved',
    'btc-x': '0.5,3', 'btc-t0': '0', 'btc-t1': '10', 'btc-n': '5', 'length-unit': '', 'prof-t': '1,2,5' };
  for (const [id, value] of Object.entries(expected)) assert.equal(await page.inputValue(`#${id}`), value, id);
  await page.waitForFunction(() => new URLSearchParams(location.hash.slice(1)).get('btc-n') === '5');
  const csv = await page.evaluate(() => window.soltranPage.csv('btc'));
  const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
  writeFileSync(join(dir, 'tracer.toml'), text);
  assert.equal(csv, runKit(['tracer.toml'], dir).stdout);
  rmSync(dir, { recursive: true });
  await page.close();
});

describe('a refused case file shows the kit\'s message and changes nothing', () => {
  const good = 'boundary = "first"\nvelocity = 1\ndispersion = 0.5\nx = [1]\nt = [1, 2]\n';
  const cases = [
    ['an unknown key', `${good}colour = 0.3\n`],
    ['a word for a number', good.replace('velocity = 1', 'velocity = "fast"')],
    ['a boundary the kit lacks', good.replace('"first"', '"second"')],
    ['a number for a word', good.replace('"first"', '1')],
    ['an array for one value', good.replace('velocity = 1', 'velocity = [1, 2]')],
    ['a word in the times', good.replace('t = [1, 2]', 't = [1, "two"]')],
    ['an infinite time', good.replace('t = [1, 2]', 't = [1, inf]')],
    ['a float below the doubles', good.replace('dispersion = 0.5', 'dispersion = 1e-400')],
    ['a boolean', good.replace('velocity = 1', 'velocity = true')],
    ['the first refused key in the kit\'s order', good.replace('velocity = 1', 'velocity = "x"').replace('dispersion = 0.5', 'dispersion = "y"')],
    ['a value the case check refuses', good.replace('velocity = 1', 'retardation = -1\nvelocity = 1')],
    ['no boundary', good.replace('boundary = "first"\n', '')],
    ['no x', good.replace('x = [1]\n', '')],
    ['a table of no case', `${good}[setup]\nkind = "column"\n`],
  ];
  for (const [name, text] of cases) {
    test(name, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      writeFileSync(join(dir, 'bad.toml'), text);
      const run = runKit(['bad.toml'], dir);
      rmSync(dir, { recursive: true });
      assert.notEqual(run.status, 0);
      const { page } = await openPage(browser, caseUrl(served.url, base));
      const before = await page.evaluate(() => [location.hash, window.soltranPage.csv('btc')]);
      await openFile(page, '#case-open', 'bad.toml', text);
      await page.waitForFunction(() => document.getElementById('case-open-message').textContent !== '');
      assert.equal(await page.textContent('#case-open-message'), run.stderr.trim().replace(/^soltran-kit: error: /, ''));
      assert.ok(await page.$eval('#case-open-message', (e) => e.classList.contains('refused')));
      await page.evaluate(() => window.soltranPage.update());
      assert.deepEqual(await page.evaluate(() => [location.hash, window.soltranPage.csv('btc')]), before);
      await page.close();
    });
  }
});

// soltran-kit fit's refusal of the observation file `name` holding `bytes`.
function kitObservationError(name, bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
  writeFileSync(join(dir, name), bytes);
  writeFileSync(join(dir, 'case.toml'), 'boundary = "first"\nvelocity = 1\ndispersion = 0.5\nx = [1]\nt = [1]\n');
  const run = spawnSync(kit, ['fit', name, 'case.toml', '--fit', 'velocity'], { cwd: dir, encoding: 'utf8' });
  rmSync(dir, { recursive: true });
  assert.notEqual(run.status, 0);
  return run.stderr.trim().replace(/^soltran-kit: error: /, '');
}

test('observations opened are drawn as points over the curves', async () => {
  const fields = { ...base, c0: '2', 'btc-n': '11', 'prof-n': '6' };
  const { page, errors } = await openPage(browser, caseUrl(served.url, fields));
  const before = await page.evaluate(() => window.soltranPage.csv('btc'));
  // A spreadsheet's file: a byte-order mark, semicolons, decimal commas,
  // quoted names in another order and case, an extra column, a blank row.
  const text = '\ufeff"C";Well; T ;X\r\n1;a;0,5;1\r\n;;;\r\n0,4;b;2,25;2\r\n1,8;c;10;5\r\n';
  await openFile(page, '#obs-open', 'well.csv', text);
  await page.waitForFunction(() => document.getElementById('obs-open-message').textContent !== '');
  assert.equal(await page.textContent('#obs-open-message'), 'Opened well.csv: 3 observed points.');
  await page.waitForFunction(() => window.soltranPage.series('btc')?.labels.at(-1) === 'observed');
  for (const [view, points] of [['btc', [[0.5, 0.5], [2.25, 0.2], [10, 0.9]]], ['prof', [[1, 0.5], [2, 0.2], [5, 0.9]]]]) {
    const { labels, data } = await page.evaluate((v) => window.soltranPage.series(v), view);
    assert.deepEqual(labels.slice(1, -1), view === 'btc' ? ['x = 1 [m]', 'x = 2 [m]', 'x = 5 [m]'] : ['t = 1 [d]', 't = 2 [d]', 't = 5 [d]']);
    const observed = data[0].map((a, i) => [a, data.at(-1)[i]]).filter(([, y]) => y !== null);
    assert.deepEqual(observed, points, view);
    // The curves keep every value of the table at its abscissa, none at a point's.
    const abscissae = data[0].filter((a, i) => data.at(-1)[i] === null);
    assert.equal(abscissae.length, view === 'btc' ? 11 : 6);
    for (let k = 1; k < data.length - 1; ++k) {
      assert.equal(data[k].filter((y) => y !== null).length, abscissae.length);
    }
    assert.ok(data[0].every((a, i) => i === 0 || a >= data[0][i - 1]), `${view}: abscissae in order`);
  }
  assert.equal(await page.evaluate(() => window.soltranPage.csv('btc')), before, 'the table is the curves alone');
  assert.deepEqual(errors, []);
  await page.screenshot({ path: join(shots, 'page-observations.png'), fullPage: true });
  await page.click('#obs-clear');
  for (const view of ['btc', 'prof']) {
    assert.ok(!(await page.evaluate((v) => window.soltranPage.series(v).labels, view)).includes('observed'));
  }
  await page.close();
});

describe('a refused observation file shows the kit\'s message and keeps the points', () => {
  const cases = [
    ['no c column', 'x,t\n1,2\n'],
    ['a time below 0', 'x,t,c\n1,-2,3\n'],
    ['an x below 0', 'x,t,c\n-1,2,3\n'],
    ['a word for a number', 'x,t,c\n1,2,high\n'],
    ['a field too many', 'x,t,c\n1,2,3,4\n'],
    ['a column named twice', 'x,t,c,T\n1,2,3,4\n'],
    ['a decimal comma in a comma file', 'x,t,c\n1,"2,5",3\n'],
    ['marks mixed in a semicolon file', 'x;t;c\n1;2,5;3\n1;2.5;3\n'],
    ['a value below the doubles', 'x,t,c\n1,2,1e-400\n'],
    ['a quote never closed', 'x,t,c\n1,2,"3\n'],
    ['UTF-16 text', Buffer.from('\ufeffx,t,c\n1,2,3\n', 'utf16le')],
    ['no header', '\n,,\n'],
  ];
  for (const [name, text] of cases) {
    test(name, async () => {
      const expected = kitObservationError('obs.csv', text);
      const { page } = await openPage(browser, caseUrl(served.url, base));
      await openFile(page, '#obs-open', 'good.csv', 'x,t,c\n1,3,0.5\n');
      await page.waitForFunction(() => window.soltranPage.series('btc')?.labels.at(-1) === 'observed');
      const kept = await page.evaluate(() => window.soltranPage.series('btc'));
      await page.setInputFiles('#obs-open', { name: 'obs.csv', mimeType: 'text/csv', buffer: Buffer.from(text) });
      await page.waitForFunction(() => !document.getElementById('obs-open-message').textContent.startsWith('Opened'));
      assert.equal(await page.textContent('#obs-open-message'), expected);
      await page.evaluate(() => window.soltranPage.update());
      assert.deepEqual(await page.evaluate(() => window.soltranPage.series('btc')), kept);
      await page.close();
    });
  }
});

describe('the page\'s fit agrees with soltran-kit fit on the same data to 1e-7', () => {
  // [name, the case the data come from, the start in the form, the fitted parameters]
  const cases = [
    ['first type: velocity and dispersion', {}, { velocity: '0.7', dispersion: '0.2' }, ['velocity', 'dispersion']],
    ['third type, a pulse: velocity, dispersion and the pulse', { boundary: 'third', pulse: '3' },
      { boundary: 'third', pulse: '2', velocity: '1.3', dispersion: '0.8' }, ['velocity', 'dispersion', 'pulse']],
    ['dispersivity, both phases decaying: velocity, dispersivity, decay',
      { 'dispersion-mode': 'dispersivity', dispersivity: '0.4', decay: '0.05', 'decay-phase': 'both', retardation: '1.5' },
      { 'dispersion-mode': 'dispersivity', dispersivity: '0.2', decay: '0.02', 'decay-phase': 'both', retardation: '1.5', velocity: '0.8' },
      ['velocity', 'dispersivity', 'decay']],
    ['flux-averaged: velocity and C0', { concentration: 'flux', c0: '2' }, { concentration: 'flux', c0: '1.5', velocity: '1.2' },
      ['velocity', 'c0']],
  ];
  for (const [name, truth, start, fitted] of cases) {
    test(name, async () => {
      // Observations: the true curves at x = 2 and 5 with a wiggle of 1%.
      const times = Array.from({ length: 24 }, (_, i) => String(0.5 * (i + 1)));
      const run = runKit([...kitOptions({ ...base, ...truth }), '--x', '2,5', '--t', times.join(',')]);
      assert.equal(run.status, 0, run.stderr);
      const rows = run.stdout.trimEnd().split('\n').slice(1).map((r) => r.split(','));
      const csv = `x,t,c\n${rows.map(([x, t, , c], i) => `${x},${t},${Number(c) * (1 + 0.01 * Math.sin(7 * i))}`).join('\n')}\n`;
      const fields = { ...base, ...start };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields));
      await openFile(page, '#obs-open', 'obs.csv', csv);
      await page.waitForFunction(() => !document.getElementById('fit-run').disabled);
      for (const p of fitted) await page.check(`#fit-${p === 'dispersivity' ? 'dispersion' : p}`);
      await page.click('#fit-run');
      const ours = await page.evaluate(() => window.soltranPage.fit());
      assert.ok(ours, await page.textContent('#fit-message'));
      assert.ok(ours.converged);
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      writeFileSync(join(dir, 'obs.csv'), csv);
      writeFileSync(join(dir, 'case.toml'), await page.evaluate(() => window.soltranPage.caseToml('btc')));
      const kitRun = spawnSync(kit, ['fit', 'obs.csv', 'case.toml', '--fit', fitted.join(','), '--format', 'json'],
        { cwd: dir, encoding: 'utf8' });
      rmSync(dir, { recursive: true });
      assert.equal(kitRun.status, 0, kitRun.stderr);
      const theirs = JSON.parse(kitRun.stdout);
      const close = (a, b, what) => assert.ok(Math.abs(a - b) <= 1e-7 * Math.abs(b), `${what}: ${a} against the kit's ${b}`);
      assert.deepEqual(ours.parameters.map((q) => q.name), fitted);
      for (const q of ours.parameters) {
        const k = theirs.parameters[q.name];
        close(q.estimate, k.estimate, `${q.name} estimate`);
        close(q.stderr, k.stderr, `${q.name} standard error`);
        close(q.ci95[0], k.ci95[0], `${q.name} 95% low`);
        close(q.ci95[1], k.ci95[1], `${q.name} 95% high`);
      }
      close(ours.rss, theirs.rss, 'RSS');
      assert.equal(await page.locator('#fit-table tbody tr').count(), fitted.length);
      // The estimates into the form: the curves are the fitted ones.
      await page.click('#fit-use');
      for (const q of ours.parameters) assert.equal(Number(await page.inputValue(`#${q.name}`)), q.estimate);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('the fit refuses what it cannot do with a message', async () => {
  const { page } = await openPage(browser, caseUrl(served.url, base));
  await openFile(page, '#obs-open', 'two.csv', 'x,t,c\n1,1,0.5\n2,2,0.5\n');
  await page.waitForFunction(() => !document.getElementById('fit-run').disabled);
  const tries = [
    [[], 'choose the parameters to fit'],
    [['velocity', 'dispersion'], '2 observations for 2 fitted parameters: there must be more observations than fitted parameters (n - p at least 1)'],
    [['decay'], '--decay starts at 0: a fit on the parameters\' logarithms needs a start other than 0'],
  ];
  for (const [ticked, message] of tries) {
    for (const id of ['velocity', 'dispersion', 'retardation', 'decay', 'c0', 'pulse']) await page.setChecked(`#fit-${id}`, ticked.includes(id));
    await page.click('#fit-run');
    assert.equal(await page.textContent('#fit-message'), message);
    assert.equal(await page.evaluate(() => window.soltranPage.fit()), null);
    assert.ok(await page.isHidden('#fit-table'));
  }
  await page.close();
});
