// What the browser tests and the benchmark share: the built page served on
// 127.0.0.1, Debian's Chromium driven by playwright-core, the native kit.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize } from 'node:path';

export const site = process.env.SOLTRAN_WEB_SITE ?? '';
export const kit = process.env.SOLTRAN_KIT ?? '';
const chromiumPath = process.env.SOLTRAN_CHROMIUM ?? '';
const nodeModules = process.env.SOLTRAN_NODE_MODULES ?? '';

// Why the tests cannot run here, or null.
export function missing() {
  if (!chromiumPath || !existsSync(chromiumPath)) {
    return 'no chromium (Debian: scripts/install-deps.sh web)';
  }
  if (!existsSync(join(nodeModules, 'playwright-core'))) {
    return `no playwright-core under ${nodeModules} (the build's npm ci)`;
  }
  if (!existsSync(join(site, 'engine.js'))) return `no built page in ${site}`;
  if (!existsSync(kit)) return `no soltran-kit at ${kit}`;
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css' };

// A static server of the built page on a free loopback port.
export async function serve() {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(site, path.endsWith('/') ? `${path}index.html` : path);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch() {
  const require = createRequire(join(nodeModules, 'index.js'));
  const { chromium } = require('playwright-core');
  return chromium.launch({ executablePath: chromiumPath, headless: true,
    args: ['--no-sandbox', '--disable-gpu'] });
}

// The page's URL for a case: the form's fields as the page keeps them.
export function caseUrl(base, fields) {
  return `${base}#${new URLSearchParams(fields).toString()}`;
}

export async function openPage(browser, url, options = {}) {
  const page = await browser.newPage(options);
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return { page, errors };
}

// soltran-kit table with these options (in the directory cwd): its
// standard output, error, status.
export function runKit(args, cwd = undefined) {
  const run = spawnSync(kit, ['table', ...args], { encoding: 'utf8', maxBuffer: 1 << 26, cwd });
  return { stdout: run.stdout, stderr: run.stderr, status: run.status };
}
