// The column models on the built page in Debian's headless Chromium: the
// nonequilibrium models, inlet steps, an initial concentration and a
// production computed by the column room in WebAssembly, their CSV (with
// the error estimates) the native kit's bytes, their case files run by the
// kit and opened back, their refusals the kit's.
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

const CASE = ['boundary', 'c0', 'velocity', 'dispersion', 'retardation', 'decay', 'decay-phase', 'pulse',
  'concentration', 'model', 'beta', 'omega', 'column-length', 'alpha', 'mobile-fraction',
  'decay-sorbed', 'inlet', 'initial', 'production', 'production-second'];

// The kit's options for the page's fields (an empty field: not given).
function kitOptions(fields) {
  const args = [];
  for (const name of CASE) {
    const value = fields[name];
    if (value === undefined || value === '' || (name === 'model' && value === 'equilibrium')) continue;
    args.push(`--${name}`, value);
  }
  return args;
}

// The x and t lists of a CSV in the kit's layout (times outer).
function lists(csv) {
  const rows = csv.trimEnd().split('\n').slice(1).map((line) => line.split(','));
  return { x: [...new Set(rows.map((r) => r[0]))].join(','), t: [...new Set(rows.map((r) => r[1]))].join(',') };
}

function kitCsv(fields, csv) {
  const { x, t } = lists(csv);
  const run = runKit([...kitOptions(fields), '--x', x, '--t', t]);
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

// Small grids: each value is a quadrature.
const base = { boundary: 'third', c0: '2', velocity: '1', 'dispersion-mode': 'dispersion', dispersion: '0.5',
  retardation: '3', decay: '0', 'decay-phase': 'dissolved', pulse: '', model: 'two-site', beta: '0.4',
  omega: '0.8', 'column-length': '10', 'btc-x': '10', 'btc-t0': '0', 'btc-t1': '60', 'btc-n': '25',
  'prof-t': '10,30', 'prof-x0': '0', 'prof-x1': '20', 'prof-n': '21' };

const cases = [
  ['two-site, a flux inlet, resident', {}],
  ['two-site, an effluent record of a pulse, both phases decaying', {
    concentration: 'flux', pulse: '5', decay: '0.02', 'decay-phase': 'both' }],
  ['two-site, the sorbed phase decaying at its own rate', {
    decay: '0.02', 'decay-phase': 'independent', 'decay-sorbed': '0.005' }],
  ['two-region by its rate, a first-type inlet, the total concentration', {
    boundary: 'first', model: 'two-region', omega: '', 'column-length': '', alpha: '0.05',
    'mobile-fraction': '0.6', concentration: 'total', production: '0.01', 'production-second': '0.002' }],
  ['equilibrium with inlet steps, an initial concentration and productions', {
    model: 'equilibrium', beta: '', omega: '', 'column-length': '', inlet: '0:1,4:0.25,9:0',
    initial: '0.5', production: '0.01' }],
  ['two-site leaching a column that starts full', {
    inlet: '0:0', initial: '2', c0: '2', 'btc-t1': '40' }],
];

let served;
let browser;
let small;  // the page with short default grids: a column case opened into it computes little

before(async () => {
  served = await serve();
  browser = await launch();
  small = caseUrl(served.url, { 'btc-n': '5', 'prof-n': '5' });
});
after(async () => {
  await browser?.close();
  served?.server.close();
});

describe('the column curves are the kit\'s bytes, error estimates included', () => {
  for (const [name, change] of cases) {
    test(name, async () => {
      const fields = { ...base, ...change };
      const { page, errors } = await openPage(browser, caseUrl(served.url, fields));
      for (const view of ['btc', 'prof']) {
        const csv = await page.evaluate((v) => window.soltranPage.csv(v), view);
        assert.ok(csv, `${view}: no table: ${await page.textContent(`#${view}-message`)}`);
        assert.match(csv, /^x,t,c_rel,c,c_err\n/);
        assert.equal(csv, kitCsv(fields, csv), `${view}: not the kit's CSV`);
        const accuracy = await page.textContent(`#${view}-accuracy`);
        assert.match(accuracy, /values computed by the column solution's adaptive quadrature/);
        // The largest estimate stated is the CSV's.
        const rows = csv.trimEnd().split('\n').slice(1).map((line) => line.split(',').map(Number));
        const largest = Math.max(...rows.map((r) => r[4])) / Math.abs(Number(fields.c0));
        assert.ok(accuracy.includes(`at most ${largest.toPrecision(2)} in C/C0`), accuracy);
      }
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

test('the model and its parameters set through the form', async () => {
  const { page } = await openPage(browser, caseUrl(served.url, { ...base, model: 'equilibrium', beta: '',
    omega: '', 'column-length': '' }));
  const before = await page.evaluate(() => window.soltranPage.csv('btc'));
  assert.match(before, /^x,t,c_rel,c\n/, 'the closed form without the column options');
  await page.selectOption('#model', 'two-region');
  await page.fill('#beta', '0.5');
  await page.fill('#mobile-fraction', '0.7');
  await page.fill('#alpha', '0.1');
  await page.waitForFunction(() => {
    const p = new URLSearchParams(location.hash.slice(1));
    return p.get('model') === 'two-region' && p.get('alpha') === '0.1' && window.soltranPage.csv('btc') !== null;
  });
  const csv = await page.evaluate(() => window.soltranPage.csv('btc'));
  assert.equal(csv, kitCsv({ ...base, model: 'two-region', beta: '0.5', omega: '', 'column-length': '',
    'mobile-fraction': '0.7', alpha: '0.1' }, csv));
  // The view kept beside the others' (a CI artefact): the curve drawn.
  const shots = join(site, '..', 'web-screenshots');
  mkdirSync(shots, { recursive: true });
  await page.waitForFunction(() => {
    const canvas = document.querySelector('#btc-chart canvas');
    if (!canvas) return false;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i + 2] > 150 && data[i] < 80) ++n;
    return n > 100;
  }, null, { timeout: 5000 });
  await page.screenshot({ path: join(shots, 'page-column.png'), fullPage: true });
  await page.close();
});

describe('a refused column value shows the kit\'s message beside its field and no curve', () => {
  const refused = [
    ['beta', '1.5', {}],
    ['beta', 'half', {}],
    ['omega', '-1', {}],
    ['column-length', '0', {}],
    ['inlet', '5:1,2:0', {}],
    ['inlet', '0:1,x', {}],
    ['mobile-fraction', '0.5', {}],  // a two-site case has no mobile water
    ['column-length', '', {}, 'omega'],  // omega without its length
    ['omega', '', { 'column-length': '' }, 'model'],  // a two-site model without its exchange
    ['decay-sorbed', '0.1', {}],  // a sorbed rate of its own needs the phase that says so
    ['initial', '1', { c0: '0' }],
  ];
  for (const [field, value, change, shownAt = field] of refused) {
    test(`--${field} '${value}'`, async () => {
      const fields = { ...base, ...change, [field]: value };
      const run = runKit([...kitOptions(fields), '--x', '1', '--t', '1']);
      assert.notEqual(run.status, 0, `the kit takes --${field} '${value}'`);
      const { page } = await openPage(browser, caseUrl(served.url, fields));
      await page.waitForFunction((f) => document.getElementById(`${f}-error`).textContent !== '', shownAt);
      assert.equal(await page.textContent(`#${shownAt}-error`), run.stderr.trim().replace(/^soltran-kit: error: /, ''));
      assert.equal(await page.evaluate(() => window.soltranPage.csv('btc')), null);
      assert.equal(await page.locator('#btc-chart canvas').count(), 0);
      await page.close();
    });
  }
});

test('the downloaded column case runs in the kit to the view\'s CSV and opens back', async () => {
  const fields = { ...base, inlet: '0:1,4:0.25,9:0', initial: '0.5', production: '0.01',
    decay: '0.01', 'decay-phase': 'independent', 'decay-sorbed': '0.004' };
  const { page, errors } = await openPage(browser, caseUrl(served.url, fields), { acceptDownloads: true });
  const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
  for (const view of ['btc', 'prof']) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#${view}-toml`)]);
    const file = join(dir, download.suggestedFilename());
    await download.saveAs(file);
    const csv = await page.evaluate((v) => window.soltranPage.csv(v), view);
    const run = runKit([file]);
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, csv, view);
    const fresh = await openPage(browser, small);
    await fresh.page.setInputFiles('#case-open', { name: 'case.toml', mimeType: 'text/plain',
      buffer: readFileSync(file) });
    await fresh.page.waitForFunction(() => document.getElementById('case-open-message').textContent === 'Opened case.toml.');
    await fresh.page.waitForFunction((v) => window.soltranPage.csv(v) !== null, view);
    assert.equal(await fresh.page.evaluate((v) => window.soltranPage.csv(v), view), csv, `${view} opened back`);
    for (const id of ['model', 'beta', 'omega', 'column-length', 'decay-sorbed', 'inlet', 'initial', 'production']) {
      assert.equal(await fresh.page.inputValue(`#${id}`), fields[id], id);
    }
    await fresh.page.close();
  }
  rmSync(dir, { recursive: true });
  assert.deepEqual(errors, []);
  await page.close();
});

describe('a column case file opened: the inlet as [t, c] pairs, the kit\'s refusals', () => {
  const good = 'boundary = "third"\nvelocity = 1\ndispersion = 0.5\nretardation = 2\nmodel = "two-site"\n' +
    'beta = 0.5\nalpha = 0.2\ninlet = [[0, 1], [3, 0.5], [6, 0]]\nx = [2]\nt = [0, 4, 8, 12]\n';
  const files = [
    ['the inlet as pairs', good, null],
    ['the inlet as the option\'s text', good.replace('[[0, 1], [3, 0.5], [6, 0]]', '"0:1,3:0.5,6:0"'), null],
    ['a pair of three', good.replace('[6, 0]', '[6, 0, 1]'), /^case\.toml:8: --inlet must be/],
    ['times that fall', good.replace('[3, 0.5]', '[9, 0.5]'), /^case\.toml:8: /],
    ['a model the kit lacks', good.replace('"two-site"', '"three-site"'), /^case\.toml:5: /],
    ['a file for the inlet', good.replace('inlet = [[0, 1], [3, 0.5], [6, 0]]', 'inlet-file = "in.csv"'),
      /^case\.toml:8: key 'inlet-file' has no field on this page/],
  ];
  for (const [name, text, refusal] of files) {
    test(name, async () => {
      const dir = mkdtempSync(join(tmpdir(), 'soltran-web-'));
      writeFileSync(join(dir, 'case.toml'), text);
      const run = runKit(['case.toml'], dir);
      const { page } = await openPage(browser, small);
      await page.setInputFiles('#case-open', { name: 'case.toml', mimeType: 'text/plain', buffer: Buffer.from(text) });
      await page.waitForFunction(() => document.getElementById('case-open-message').textContent !== '');
      const message = await page.textContent('#case-open-message');
      if (refusal) {
        assert.match(message, refusal);
        if (run.status !== 0 && !name.includes('file')) {
          // Where the kit names the same line, the words are the kit's.
          assert.ok(run.stderr.includes(message.replace(/^case\.toml:\d+: /, '')), `${message} | ${run.stderr}`);
        }
        assert.equal(await page.inputValue('#model'), 'equilibrium', 'the form is unchanged');
      } else {
        assert.equal(run.status, 0, run.stderr);
        assert.equal(message, 'Opened case.toml.');
        assert.equal(await page.inputValue('#inlet'), '0:1,3:0.5,6:0');
        await page.waitForFunction(() => window.soltranPage.csv('btc') !== null);
        assert.equal(await page.evaluate(() => window.soltranPage.csv('btc')), run.stdout);
      }
      rmSync(dir, { recursive: true });
      await page.close();
    });
  }
});

test('the page\'s fit leaves a column case to the kit, and says so', async () => {
  const { page } = await openPage(browser, caseUrl(served.url, { ...base, 'fit-velocity': '1' }));
  await page.setInputFiles('#obs-open', { name: 'obs.csv', mimeType: 'text/csv',
    buffer: Buffer.from('x,t,c\n10,10,0.3\n10,20,0.8\n10,30,1.2\n') });
  await page.waitForFunction(() => !document.getElementById('fit-run').disabled);
  await page.click('#fit-run');
  assert.equal(await page.textContent('#fit-message'),
    'the page fits the closed-form models; a column case (--model) is fitted by soltran-kit fit');
  assert.equal(await page.evaluate(() => window.soltranPage.fit()), null);
  // Without the column options the same case is fitted.
  await page.selectOption('#model', 'equilibrium');
  for (const id of ['beta', 'omega', 'column-length']) await page.fill(`#${id}`, '');
  await page.click('#fit-run');
  assert.equal(await page.textContent('#fit-message'), '');
  assert.ok(await page.evaluate(() => window.soltranPage.fit()));
  await page.close();
});
