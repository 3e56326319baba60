// How long the page takes to follow a changed value: one breakthrough curve
// and one profile of 500 points each, the velocity changed before each of
// the runs; then the plume map. Prints the medians and 95th percentiles; a measurement, not a
// test. Run through `ctest -R web_update_bench -V` or with the same
// environment as the page test (web/CMakeLists.txt).
import { caseUrl, launch, missing, openPage, serve } from './harness.mjs';

const why = missing();
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(77);
}
const runs = Number(process.env.SOLTRAN_BENCH_RUNS ?? 200);
const fields = { boundary: 'third', velocity: '1', 'dispersion-mode': 'dispersion', dispersion: '0.5',
  pulse: '3', decay: '0.01', 'btc-x': '2', 'btc-t0': '0', 'btc-t1': '10', 'btc-n': '500',
  'prof-t': '4', 'prof-x0': '0', 'prof-x1': '10', 'prof-n': '500' };

const served = await serve();
const browser = await launch();
const { page } = await openPage(browser, caseUrl(served.url, fields));
const result = await page.evaluate(async (n) => {
  const velocity = document.getElementById('velocity');
  const whole = [];
  for (let i = 0; i < n; ++i) {
    velocity.value = String(1 + (i % 50) / 100);
    const started = performance.now();
    window.soltranPage.update();
    await Promise.resolve();  // uPlot's redraw, queued as a microtask
    whole.push(performance.now() - started);
  }
  return { whole, timings: window.soltranPage.timings() };
}, runs);
// The plume map: the page's default patch, 81 by 41 exact values with
// their error estimates, the velocity changed before each run.
const plumeRuns = Math.max(1, Math.floor(runs / 4));
const map = await openPage(browser, caseUrl(served.url, { source: 'patch', velocity: '1', dispersion: '0.5' }));
const plume = await map.page.evaluate(async (n) => {
  const velocity = document.getElementById('velocity');
  for (let i = 0; i < n; ++i) {
    velocity.value = String(1 + (i % 50) / 100);
    window.soltranPage.update();
  }
  return window.soltranPage.timings().filter((t) => t.view === 'plume');
}, plumeRuns);
// A two-site column case: 500 values of the column room's quadrature in
// each curve, the velocity changed before each run.
const columnRuns = Math.max(1, Math.floor(runs / 40));
const column = await openPage(browser, caseUrl(served.url, { ...fields, retardation: '3', model: 'two-site',
  beta: '0.4', omega: '0.8', 'column-length': '10', 'btc-x': '10', 'btc-t1': '60', 'prof-t': '30',
  'prof-x1': '20' }));
const columnTimes = await column.page.evaluate((n) => {
  const velocity = document.getElementById('velocity');
  for (let i = 0; i < n; ++i) {
    velocity.value = String(1 + (i % 50) / 100);
    window.soltranPage.update();
  }
  return window.soltranPage.timings().filter((t) => t.view === 'btc');
}, columnRuns);
// The fit of V and D to 48 observations (two wells), from a start off.
const fitting = await openPage(browser, caseUrl(served.url, { velocity: '0.7', dispersion: '0.2',
  'fit-velocity': '1', 'fit-dispersion': '1' }));
const observations = ['x,t,c'];
for (const x of [2, 5]) {
  for (let i = 1; i <= 24; ++i) {
    const t = 0.5 * i;
    observations.push(`${x},${t},${0.5 * (1 + Math.tanh((t - x) / Math.sqrt(t))) * (1 + 0.02 * Math.sin(7 * i + x))}`);
  }
}
await fitting.page.setInputFiles('#obs-open', { name: 'obs.csv', mimeType: 'text/csv',
  buffer: Buffer.from(`${observations.join('\n')}\n`) });
await fitting.page.waitForFunction(() => !document.getElementById('fit-run').disabled);
const fits = await fitting.page.evaluate((n) => {
  const times = [];
  for (let i = 0; i < n; ++i) {
    const started = performance.now();
    document.getElementById('fit-run').click();
    times.push(performance.now() - started);
  }
  return { times, iterations: window.soltranPage.fit().iterations };
}, plumeRuns);
await browser.close();
served.server.close();

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(3)} ms, 95th percentile ${at(0.95).toFixed(3)} ms`;
};
const btc = result.timings.filter((t) => t.view === 'btc');
console.log(`runs: ${runs} (the last ${btc.length} kept for each curve)`);
console.log(`engine, one curve of 500 values: ${stats(btc.map((t) => t.evaluateMs))}`);
console.log(`one curve of 500 values, evaluated and set in its chart: ${stats(btc.map((t) => t.totalMs))}`);
console.log(`the whole update (both views checked, computed, drawn): ${stats(result.whole)}`);
console.log(`plume map of ${plume[0].values} exact values, evaluated: ${stats(plume.map((t) => t.evaluateMs))}`);
console.log(`plume map, evaluated and drawn: ${stats(plume.map((t) => t.totalMs))}`);
console.log(`two-site column, one curve of 500 values, evaluated: ${stats(columnTimes.map((t) => t.evaluateMs))}`);
console.log(`fit of V and D to 48 observations (${fits.iterations} iterations), with the page's update: ${stats(fits.times)}`);
