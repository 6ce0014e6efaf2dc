// The page's builds, kept for use offline, in a real browser: a local server
// that serves build A (build/web) or build B (a copy of it, each file changed
// and the build named again), can fail one file, or stop; the visitor must get
// all of one build, never a mix.
//   node offline-tests.mjs --page build/web --cmake cmake --identity simhost/web/BuildIdentity.cmake \
//     --template simhost/web/build.js.in
// Exit 77 (a skip for ctest) when chromium cannot start, 1 under CI; 1 when a test fails.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { parseArgs } from 'node:util';
import { appendFileSync, cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { spawnSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { extname, join, resolve, sep } from 'node:path';
import { builtPage, openBrowser } from './browser.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: '../../build/web' },
    cmake: { type: 'string', default: 'cmake' },
    identity: { type: 'string', default: '../../simhost/web/BuildIdentity.cmake' },
    template: { type: 'string', default: '../../simhost/web/build.js.in' },
  },
});
const pageDir = builtPage(options.page, ['trax-build.json', 'trax.wasm']);

const browser = await openBrowser();  // skips, with the reason, when chromium cannot start
const work = mkdtempSync(join(tmpdir(), 'trax-offline-tests-'));
after(async () => {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
});

const manifestOf = (dir) => JSON.parse(readFileSync(join(dir, 'trax-build.json'), 'utf8'));

// What build B changes in each of A's files, so that the page shows which
// build every file it ran came from: a module notes its address, the style
// sets a property, the page ends in a comment; trax.js and trax.wasm (a custom
// section) are checked by the page against its build's hashes.
const MARK = '\n;(globalThis.traxBuildB ??= []).push(import.meta.url);\n';
function wasmSection(name, text) {
  const bytes = [...Buffer.from(name)];
  const payload = [...Buffer.from(text)];
  return Buffer.from([0, 1 + bytes.length + payload.length, bytes.length, ...bytes, ...payload]);
}
function changeForB(dir, name) {
  const path = join(dir, name);
  if (name === 'trax.wasm') appendFileSync(path, wasmSection('trax-build', 'B'));
  else if (name === 'trax.js' || name === 'trax-sw.js') appendFileSync(path, '\n// build B\n');
  else if (name.endsWith('.js')) appendFileSync(path, MARK);
  else if (name.endsWith('.css')) appendFileSync(path, ':root { --trax-build: B; }\n');
  else if (name.endsWith('.html')) appendFileSync(path, '<!-- build B -->\n');
}

// Build B: A copied and changed, named by the same step as the build's.
function makeBuildB() {
  const dir = join(work, 'B');
  cpSync(pageDir, dir, { recursive: true });
  const names = Object.keys(manifestOf(pageDir).files).filter((name) => name !== 'page/build.js');
  [...names, 'trax-sw.js'].forEach((name) => changeForB(dir, name));
  const named = spawnSync(options.cmake, [`-DDIR=${dir}`, `-DFILES=${names.join(';')}`,
    `-DTEMPLATE=${resolve(options.template)}`, '-P', resolve(options.identity)], { encoding: 'utf8' });
  assert.equal(named.status, 0, `naming build B: ${named.stderr}`);
  return dir;
}

const A = { dir: pageDir, id: manifestOf(pageDir).build };
const bDir = makeBuildB();
const B = { dir: bDir, id: manifestOf(bDir).build };
assert.notEqual(A.id, B.id, 'build B is named apart from A');
const markedInB = Object.keys(manifestOf(pageDir).files)
  .filter((name) => name.endsWith('.js') && !['trax.js', 'page/build.js'].includes(name)).sort();

// What the page ran, build by build: which build it says it is, and which of its files were B's.
const ran = (build) => (build === B
  ? { build: B.id, marked: markedInB, html: 'build B', css: 'B' }
  : { build: A.id, marked: [], html: null, css: '' });

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// Serves `state.build`'s folder; state.failing = {name, how} fails one file:
// 'refused' answers 500, 'cut' drops the connection, 'stale' sends A's copy.
// Everything may be cached for an hour, so a worker trusting the HTTP cache
// would mix builds.
async function serveBuilds() {
  const state = { build: A, failing: null };
  const server = createServer((request, response) => {
    const name = decodeURIComponent(request.url.split(/[?#]/)[0].slice(1)) || 'index.html';
    const failing = state.failing?.name === name ? state.failing.how : null;
    if (failing === 'cut') return request.socket.destroy();
    const dir = failing === 'stale' ? A.dir : state.build.dir;
    const path = resolve(dir, name);
    if (failing === 'refused' || !path.startsWith(dir + sep) || !existsSync(path)) {
      response.writeHead(failing === 'refused' ? 500 : 404).end();
      return undefined;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(name)] ?? 'application/octet-stream',
      'Cache-Control': 'max-age=3600' });
    response.end(readFileSync(path));
    return undefined;
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    state,
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.close();
      server.closeAllConnections();
    },
  };
}

// A page of its own server; nothing it runs may log an error.
async function openServed(t) {
  const served = await serveBuilds();
  const page = await browser.context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  t.after(async () => {
    await page.close();
    served.close();
    assert.deepEqual(problems, []);
  });
  return { served, page, problems };
}

// Opens `url` and waits for the page to be ready: what it ran, and the builds kept.
async function visit(page, url) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]').catch(async (error) => {
    throw new Error(`${url.slice(0, 60)} is not ready: ${await page.textContent('#status').catch(() => '')}`, { cause: error });
  });
  // The program's worker runs modules of its own: what it ran counts too.
  const inWorkers = await Promise.all(page.workers().map((worker) => worker.evaluate(() => globalThis.traxBuildB ?? [])));
  const seen = await page.evaluate(async () => {
    const names = await caches.keys();
    const whole = [];
    for (const name of names) if (await caches.match('trax-build.json', { cacheName: name })) whole.push(name);
    const last = document.lastChild;
    return {
      ran: {
        build: (await import('./page/build.js')).BUILD,
        marked: (globalThis.traxBuildB ?? []).map((url) => new URL(url).pathname.slice(1)).sort(),
        html: last.nodeType === Node.COMMENT_NODE ? last.data.trim() : null,
        css: getComputedStyle(document.documentElement).getPropertyValue('--trax-build').trim(),
      },
      caches: names.sort(),
      whole,
    };
  });
  const marked = [...seen.ran.marked, ...inWorkers.flat().map((url) => new URL(url).pathname.slice(1))];
  seen.ran.marked = [...new Set(marked)].sort();
  return seen;
}

const kept = (build) => `trax-build-${build.id}`;

// The first visit, with no worker yet: the page from the server, then its build kept.
async function firstVisit(page, served) {
  const seen = await visit(page, served.url);
  assert.deepEqual(seen.ran, ran(A), 'first visit');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null);
  const again = await visit(page, served.url);
  assert.deepEqual(again.ran, ran(A), 'second visit of A');
  assert.deepEqual(again.caches, [kept(A)], 'A alone is kept');
}

test('a returning visitor gets all of the server\'s new build, and the older set goes', async (t) => {
  const { served, page } = await openServed(t);
  await firstVisit(page, served);
  for (const [i, build] of [B, A, B].entries()) {
    served.state.build = build;
    const seen = await visit(page, served.url);
    assert.deepEqual(seen.ran, ran(build), `step ${i}`);
    assert.deepEqual(seen.caches, [kept(build)], `step ${i}: the build shown alone is kept`);
  }
});

test('a page still open on the old build gets none of the new build\'s files once another page takes it', async (t) => {
  const { served, page, problems } = await openServed(t);
  await firstVisit(page, served);
  const styleOf = (from) => from.evaluate(async () => {
    const response = await fetch('trax-page.css');
    return { status: response.status, B: (await response.text()).includes('--trax-build: B') };
  });
  assert.deepEqual(await styleOf(page), { status: 200, B: false }, 'before: A\'s');
  served.state.build = B;
  const other = await browser.context.newPage();
  t.after(() => other.close());
  assert.deepEqual((await visit(other, served.url)).ran, ran(B), 'the other page');
  assert.deepEqual(await styleOf(other), { status: 200, B: true }, 'the other page: B\'s');
  assert.deepEqual(await styleOf(page), { status: 503, B: false }, 'the old page: told to reload');
  // The browser logs that answer as it should; it is no problem here.
  const refused = problems.findIndex((problem) => /status of 503/.test(problem));
  assert.notEqual(refused, -1, problems.join('\n'));
  problems.splice(refused, 1);
});

test('a new build with a file that does not arrive is not taken: the visitor keeps all of the old one', async (t) => {
  const { served, page } = await openServed(t);
  await firstVisit(page, served);
  const cases = [
    { name: 'trax.wasm', how: 'cut' },
    { name: 'page/lines.js', how: 'refused' },
    { name: 'index.html', how: 'refused' },
    { name: 'trax.js', how: 'stale' },
    { name: 'trax-page.css', how: 'stale' },
  ];
  for (const [i, failing] of cases.entries()) {
    served.state.build = A;
    served.state.failing = null;
    assert.deepEqual((await visit(page, served.url)).ran, ran(A), `case ${i}: A again`);
    served.state.build = B;
    served.state.failing = failing;
    for (const attempt of [1, 2]) {
      const seen = await visit(page, served.url);
      assert.deepEqual(seen.ran, ran(A), `case ${i}, visit ${attempt}: all of A`);
      assert.deepEqual(seen.whole, [kept(A)], `case ${i}, visit ${attempt}: B is not whole`);
    }
    served.state.failing = null;
    const mended = await visit(page, served.url);
    assert.deepEqual(mended.ran, ran(B), `case ${i}: B once its file arrives`);
    assert.deepEqual(mended.caches, [kept(B)], `case ${i}: A is gone`);
  }
});

test('offline or with the server down, the last whole build opens, from a link too', async (t) => {
  const { served, page } = await openServed(t);
  await firstVisit(page, served);
  served.state.build = B;
  const online = await visit(page, served.url);
  assert.deepEqual(online.ran, ran(B));
  const session = await page.evaluate(() => window.traxPage.session());
  const link = `${served.url}?from=mail#s=${deflateRawSync(Buffer.from(session)).toString('base64url')}`;

  const ways = [
    { name: 'offline', start: () => browser.context.setOffline(true), end: () => browser.context.setOffline(false) },
    { name: 'server down', start: () => served.close(), end: () => {} },
  ];
  for (const [i, way] of ways.entries()) {
    await way.start();
    try {
      for (const url of [served.url, link]) {
        const seen = await visit(page, url);
        assert.deepEqual(seen.ran, ran(B), `case ${i} (${way.name}): ${url.slice(0, 60)}`);
        assert.deepEqual(seen.caches, [kept(B)], `case ${i} (${way.name})`);
        assert.equal(await page.evaluate(() => window.traxPage.session()), session, `case ${i} (${way.name})`);
      }
    } finally {
      await way.end();
    }
  }
});

test('a page whose scripts and program are of two builds refuses to start, saying so', async (t) => {
  for (const [i, name] of ['trax.wasm', 'trax.js'].entries()) {
    const served = await serveBuilds();  // a new address: no worker, nothing kept
    const page = await browser.context.newPage();
    t.after(async () => {
      await page.close();
      served.close();
    });
    served.state.failing = { name, how: 'stale' };
    served.state.build = B;  // B's page with A's copy of `name`
    await page.goto(served.url);
    await page.waitForFunction(() => /could not be started/.test(document.querySelector('#status').textContent),
      null);
    const status = await page.textContent('#status');
    assert.match(status, new RegExp(`this page is build ${B.id}, but its ${name.replace('.', '\\.')} is of another build`),
      `case ${i}: ${status}`);
    assert.equal(await page.getAttribute('body', 'data-ready'), null, `case ${i}: not ready`);
  }
});
