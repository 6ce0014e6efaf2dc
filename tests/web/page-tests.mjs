// The page in a real browser: the system's chromium, driven by playwright-core,
// over the page served from build/web by a local python http.server.
//   node page-tests.mjs --page build/web --simhost build/native/simhost --screens build/screens
// With --answer-delay MS (each of the program's answers held back that long)
// and --throttle RATE (the page's thread slowed that many times), it runs
// again, on a page slowed so, the cases where the page's thread and the
// program's could race: presses, boxes, typed lengths, undo and restart.
// Exit 77 (a skip for ctest) when chromium cannot start, 1 under CI; 1 when a test fails.
import { test as nodeTest, after } from 'node:test';
import assert from 'node:assert/strict';
import { parseArgs } from 'node:util';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { BACKSTOP_MS, builtPage, openBrowser, servePage, slowProgram, throttle } from './browser.mjs';

const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: '../../build/web' },
    simhost: { type: 'string', default: '../../build/native/simhost' },
    screens: { type: 'string', default: '../../build/screens' },
    'answer-delay': { type: 'string', default: '0' },
    throttle: { type: 'string', default: '1' },
  },
});
const answerDelay = Number(options['answer-delay']);
const throttleRate = Number(options.throttle);
const slowed = answerDelay > 0 || throttleRate > 1;
// Every case runs in the plain run; a race case in the slowed run too.
const test = (name, body) => (slowed ? undefined : nodeTest(name, body));
const raceTest = nodeTest;
const pageDir = builtPage(options.page, ['index.html', 'trax.wasm']);

// The browser first: a skip then leaves no server behind.
const browser = await openBrowser();  // skips, with the reason, when chromium cannot start
const server = await servePage(pageDir);
const work = mkdtempSync(join(tmpdir(), 'trax-page-tests-'));
after(async () => {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
});

// A page with the demo open (or the drawing of a link, `url`). Every request
// stays on the server, nothing breaks the content security policy, and
// nothing is logged as an error. The help a first visitor sees stays closed
// unless `firstVisit`; `before(page)` runs before the page loads.
async function openPage(t, viewport = { width: 1200, height: 900 }, url = server.url, { firstVisit = false, before = null } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  if (before) await before(page);
  if (!firstVisit) await page.addInitScript(() => localStorage.setItem('trax-help-seen', '1'));
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  const { origin } = new URL(url);
  await page.addInitScript(slowProgram, answerDelay);
  if (throttleRate > 1) await throttle(browser.context, page, throttleRate);
  page.on('request', (request) => {
    const asked = request.url();
    if (!asked.startsWith(origin) && !asked.startsWith('data:') && !asked.startsWith('blob:')) problems.push(`request outside: ${asked}`);
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => console.error(`policy: ${event.violatedDirective} ${event.blockedURI}`));
  });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  t.after(async () => {
    await page.close();
    assert.deepEqual(problems, []);
  });
  return page;
}

// Once the program has answered every call, and the page shows the answers.
const settled = (page) => page.evaluate(() => window.traxPage.idle());

// The status line, once the page shows what the program answered.
async function statusOf(page) {
  await settled(page);
  return page.textContent('#status');
}

// Document units (y up) to the page's pixels.
function toPage(page, x, y) {
  return page.evaluate(([px, py]) => {
    const svg = document.querySelector('#drawing svg');
    const height = svg.viewBox.baseVal.height;
    const point = new DOMPoint(px, height - py).matrixTransform(svg.getScreenCTM());
    return { x: point.x, y: point.y };
  }, [x, y]);
}

async function drag(page, from, to, steps = 8) {
  const start = await toPage(page, from.x, from.y);
  const end = await toPage(page, to.x, to.y);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(end.x, end.y, { steps });
  await page.mouse.up();
  await settled(page);
}

// The tool's lines on the page, in document units: [{x1, y1, x2, y2, angle}].
function drawnLines(page) {
  return page.evaluate(async () => {
    await window.traxPage.idle();
    const svg = document.querySelector('#drawing svg');
    const height = svg.viewBox.baseVal.height;
    return [...svg.querySelectorAll('path.trax-line')].map((path) => {
      const [x1, y1, x2, y2] = path.getAttribute('d').match(/-?[\d.e+-]+/g).map(Number);
      const angle = Math.atan2(y1 - y2, x2 - x1) * 180 / Math.PI;
      return { x1, y1: height - y1, x2, y2: height - y2, angle };
    });
  });
}

// How far `angle` lies from the nearest ray base + k * step, in degrees.
function offRay(angle, base, step) {
  const r = (((angle - base) % step) + step) % step;
  return Math.min(r, step - r);
}

async function oneNewLine(page, before) {
  const lines = await drawnLines(page);
  assert.equal(lines.length, before.length + 1, 'one line more');
  return lines.find((line) => !before.some((old) => JSON.stringify(old) === JSON.stringify(line)));
}

const MOD = process.platform === 'darwin' ? 'Meta' : 'Control';

// What a download button of the page saves, as a file in `work`.
async function saved(page, button) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const path = join(work, download.suggestedFilename());
  await download.saveAs(path);
  return path;
}

// The session saved from the page, played by the native simhost: the picture
// it writes is the page's saved drawing byte for byte, with `lines` lines drawn.
function assertReplaysTo(session, drawing, lines) {
  const replayed = join(work, 'replayed.svg');
  const run = spawnSync(resolve(options.simhost), ['--svg', replayed, '--boxes', work, session], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, new RegExp(`: ${lines} lines drawn`), run.stdout);
  assert.equal(readFileSync(replayed, 'utf8'), readFileSync(drawing, 'utf8'));
}

// Opens `text` (a string or a Buffer) as the file `name` through "Open
// session…" and waits for the status line to match `status`.
async function openThroughControl(page, name, text, status) {
  const path = join(work, name);
  writeFileSync(path, text);
  await page.setInputFiles('#open-session', path);
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
    status.source).catch(async () => {
    assert.fail(`${name}: the status is "${await page.textContent('#status')}", not ${status}`);
  });
}

// The view: scale (CSS pixels to the document unit) and pan.
const view = (page) => page.evaluate(() => window.traxPage.view());

// The page's pixels to document units.
function toDocument(page, { x, y }) {
  return page.evaluate(([px, py]) => {
    const svg = document.querySelector('#drawing svg');
    const point = new DOMPoint(px, py).matrixTransform(svg.getScreenCTM().inverse());
    return { x: point.x, y: svg.viewBox.baseVal.height - point.y };
  }, [x, y]);
}

// Chooses `item` of the zoom menu, which the zoom read-out opens.
async function zoomMenu(page, item) {
  await page.click('#zoom-level');
  await page.click(item);
}

// `scale` from 100 %, with the wheel over document point `at` (one wheel
// pixel is a factor of e^0.0015): the pointer, in the page's pixels, and the
// document point under it before the wheel.
async function zoom(page, at, scale) {
  await zoomMenu(page, '#actual-size');
  // Whole pixels, as the browser gives a wheel event.
  const pointer = await toPage(page, at.x, at.y).then(({ x, y }) => ({ x: Math.round(x), y: Math.round(y) }));
  const under = await toDocument(page, pointer);
  await page.mouse.move(pointer.x, pointer.y);
  await page.mouse.wheel(0, -Math.log(scale) / 0.0015);
  await page.waitForFunction((s) => Math.abs(window.traxPage.view().scale - s) < 1e-6, scale);
  return { pointer, under };
}

raceTest('a drag draws one line on a 30° + k·60° ray, and the line under the drawing measures it and names its axis', async (t) => {
  const page = await openPage(t);
  const cases = [
    { from: { x: 110, y: 330 }, to: { x: 210, y: 372 }, ray: 30, axis: 'x' },    // 22.8° of the pointer
    { from: { x: 700, y: 150 }, to: { x: 690, y: 60 }, ray: -90, axis: 'z' },    // almost straight down
    { from: { x: 120, y: 390 }, to: { x: 40, y: 360 }, ray: -150, axis: 'x' },
    { from: { x: 300, y: 420 }, to: { x: 220, y: 470 }, ray: 150, axis: 'y' },
    { from: { x: 620, y: 300 }, to: { x: 700, y: 250 }, ray: -30, axis: 'y' },
    { from: { x: 60, y: 100 }, to: { x: 65, y: 200 }, ray: 90, axis: 'z' },
  ];
  for (const [i, c] of cases.entries()) {
    const before = await drawnLines(page);
    // During the drag the line under the drawing gives the angle, the length and the axis as they are.
    const start = await toPage(page, c.from.x, c.from.y);
    const end = await toPage(page, c.to.x, c.to.y);
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(end.x, end.y, { steps: 8 });
    const during = await statusOf(page);
    await page.mouse.up();
    const line = await oneNewLine(page, before);
    assert.ok(Math.abs(line.x1 - c.from.x) < 0.01 && Math.abs(line.y1 - c.from.y) < 0.01, `case ${i}: starts at the press`);
    assert.ok(offRay(line.angle, 30, 60) < 0.01, `case ${i}: ${line.angle}° is on no isometric ray`);
    assert.ok(offRay(line.angle, c.ray, 360) < 0.01, `case ${i}: ${line.angle}° is not the ray ${c.ray}°`);
    const length = Math.hypot(line.x2 - line.x1, line.y2 - line.y1);
    assert.equal(during, `Angle ${c.ray.toFixed(1)}°, length ${length.toFixed(1)}, axis ${c.axis}; snapping to 30° + k·60°.`, `case ${i}`);
    assert.equal(await statusOf(page), `Line drawn at ${c.ray.toFixed(1)}°, ${length.toFixed(1)} long, axis ${c.axis}.`, `case ${i}`);
  }
});

test('Shift snaps to the constrain angle + k·45°, and Alt draws to the pointer', async (t) => {
  const page = await openPage(t);
  const cases = [
    { key: 'Shift', constrain: '20', from: { x: 110, y: 330 }, to: { x: 140, y: 410 }, base: 20, step: 45 },
    { key: 'Shift', constrain: '-10', from: { x: 700, y: 100 }, to: { x: 600, y: 110 }, base: -10, step: 45 },
    { key: 'Alt', constrain: '20', from: { x: 110, y: 330 }, to: { x: 210, y: 361 }, base: null },
  ];
  for (const [i, c] of cases.entries()) {
    await page.fill('#constrain', c.constrain);
    await page.locator('#constrain').dispatchEvent('change');
    const before = await drawnLines(page);
    await page.keyboard.down(c.key);
    await drag(page, c.from, c.to);
    await page.keyboard.up(c.key);
    const line = await oneNewLine(page, before);
    assert.match(await statusOf(page), /long, no axis\.$/, `case ${i}: a line off the isometric rays has no axis`);
    if (c.base !== null) {
      assert.ok(offRay(line.angle, c.base, c.step) < 0.01, `case ${i}: ${line.angle}° is off ${c.base}° + k·${c.step}°`);
      assert.ok(offRay(line.angle, 30, 60) > 1, `case ${i}: ${line.angle}° is an isometric ray`);
    } else {
      // The end is the pointer's last position, as the session recorded it.
      const up = (await page.evaluate(() => window.traxPage.session())).trim().split('\n').pop();
      const [, x, y] = up.match(/^up (\S+) (\S+) alt$/) || [];
      assert.ok(x !== undefined, `case ${i}: the last line is ${up}`);
      assert.ok(Math.abs(line.x2 - Number(x)) < 1e-3 && Math.abs(line.y2 - Number(y)) < 1e-3,
        `case ${i}: ends at (${line.x2}, ${line.y2}), the pointer at (${x}, ${y})`);
      assert.ok(offRay(line.angle, 30, 60) > 1 && offRay(line.angle, 20, 45) > 1, `case ${i}: ${line.angle}° was snapped`);
    }
  }
  const session = await page.evaluate(() => window.traxPage.session());
  assert.match(session, /^pref constrain\/angle 20$/m);
  assert.match(session, /^drag \S+ \S+ shift$/m);
});

test('the cursor is the module\'s own image over an anchor, over a segment and in open space', async (t) => {
  const page = await openPage(t);
  await page.evaluate(() => window.traxPage.openSession('document 400 300\nlayer Art\npath 100,100 300,100\n'));
  const cases = [
    { at: { x: 100, y: 100 }, id: 16002 },  // an anchor
    { at: { x: 200, y: 101 }, id: 16001 },  // a segment
    { at: { x: 200, y: 200 }, id: 16000 },  // open space
    { at: { x: 300.5, y: 99.5 }, id: 16002 },  // 0.7 units off: within the 3 pixels' reach up to 400 %
  ];
  const seen = new Map();
  for (const [i, c] of cases.entries()) {
    const p = await toPage(page, c.at.x, c.at.y);
    await page.mouse.move(p.x, p.y);
    await settled(page);
    const cursor = await page.evaluate(() => ({
      id: window.traxPage.cursorId(),
      css: getComputedStyle(document.getElementById('surface')).cursor,
    }));
    assert.equal(cursor.id, c.id, `case ${i}`);
    // The first image is the one at one device pixel to the pixel; the hot spot follows the images.
    const [, url] = cursor.css.match(/url\("?(data:image\/png;base64,[^")]+)"?\)/) || [];
    const [, hot] = cursor.css.match(/\)\s*(\d+ \d+),\s*crosshair$/) || [];
    assert.ok(url, `case ${i}: the cursor is ${cursor.css}`);
    assert.equal(hot, '7 7', `case ${i}: hot spot`);
    // The picture's pixels are the module's cursor resource, pixel for pixel.
    const match = await page.evaluate(async ([dataUrl, id]) => {
      const image = new Image();
      image.src = dataUrl;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const rgba = context.getImageData(0, 0, image.width, image.height).data;
      const cursor = await window.traxPage.cursor(id);
      if (cursor.width !== image.width || cursor.height !== image.height) return `size ${image.width}x${image.height}`;
      let painted = 0;
      for (let k = 0; k < cursor.pixels.length; k += 1) {
        const expected = { '.': [0, 0, 0, 0], b: [0, 0, 0, 255], w: [255, 255, 255, 255], i: [0, 0, 0, 255] }[cursor.pixels[k]];
        const got = [...rgba.slice(k * 4, k * 4 + 4)];
        if (got[3] === 0 && expected[3] === 0) continue;
        if (got.join() !== expected.join()) return `pixel ${k}: ${got} instead of ${expected}`;
        painted += 1;
      }
      return painted > 0 ? 'same' : 'empty';
    }, [url, c.id]);
    assert.equal(match, 'same', `case ${i}`);
    if (seen.has(c.id)) assert.equal(seen.get(c.id), url, `case ${i}: the same cursor looks the same`);
    seen.set(c.id, url);
  }
  assert.equal(new Set(seen.values()).size, 3, 'three cursors that differ');
});

raceTest('About shows the module\'s box with its texts', async (t) => {
  const page = await openPage(t);
  await page.click('#about');
  await page.waitForSelector('#box[open]');
  assert.equal(await page.textContent('#box-title'), 'About Trax Tool');
  const texts = await page.locator('#box-picture svg text').allTextContents();
  const all = texts.join('\n');
  for (const expected of ['About Trax Tool', 'Trax Tool, v 10.0', '2026 The Trax developers', 'team@trax.example.org', 'Free!', 'OK']) {
    assert.ok(all.includes(expected), `"${expected}" in ${JSON.stringify(texts)}`);
  }
  assert.equal(await page.locator('#box-picture svg image').count(), 1, 'the About picture');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#box:not([open])', { state: 'attached' });
  assert.match(await page.evaluate(() => window.traxPage.session()), /^about$/m);
});

raceTest('a host call made to fail, or a locked layer, shows the error box with the module\'s message', async (t) => {
  const page = await openPage(t);
  await page.click('#developer > summary');
  const cases = [
    { set: () => page.selectOption('#fault', { index: 1 }), message: 'There is not enough memory to complete the operation.', code: '-108' },
    { set: () => page.selectOption('#fault', { index: 3 }), message: 'The host was passed a value it cannot use.', code: 'mrap' },
    { set: () => page.check('#lock-layer'), message: 'The object or its layer is locked or hidden and cannot be changed.', code: 'kcl!' },
  ];
  for (const [i, c] of cases.entries()) {
    await page.selectOption('#fault', { index: 0 });
    await page.uncheck('#lock-layer');
    await c.set();
    const before = await drawnLines(page);
    await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    await page.waitForSelector('#box[open]');
    assert.equal(await page.textContent('#box-title'), 'Plug-in Error', `case ${i}`);
    const texts = (await page.locator('#box-picture svg text').allTextContents()).join(' ');
    // The picture wraps the message at its item's width.
    assert.ok(texts.replace(/\s+/g, ' ').includes(c.message), `case ${i}: ${texts}`);
    assert.ok(texts.includes(c.code), `case ${i}: the code ${c.code} in ${texts}`);
    assert.ok((await page.textContent('#box-texts')).includes(c.message), `case ${i}: the texts for a screen reader`);
    await page.click('#box-close');
    await page.waitForSelector('#box:not([open])', { state: 'attached' });
    assert.ok((await drawnLines(page)).length <= before.length + 1, `case ${i}`);
  }
  // Without the fault the tool draws again.
  await page.uncheck('#lock-layer');
  const before = await drawnLines(page);
  await drag(page, { x: 110, y: 300 }, { x: 210, y: 342 });
  assert.equal((await drawnLines(page)).length, before.length + 1);
  assert.equal(await page.locator('#box[open]').count(), 0);
});

test('a failed drag shows its error box once, after its release is answered, however late the answers come and however slow the page', async (t) => {
  const page = await openPage(t);
  const cdp = await browser.context.newCDPSession(page);
  await page.click('#developer > summary');
  await page.check('#lock-layer');
  // Each time the box opens, as the dialog's own attribute tells.
  await page.evaluate(() => {
    const box = document.getElementById('box');
    window.boxOpenings = 0;
    new MutationObserver((records) => {
      window.boxOpenings += records.filter((r) => r.oldValue === null && box.hasAttribute('open')).length;
    }).observe(box, { attributeFilter: ['open'], attributeOldValue: true });
  });
  const cases = [
    { delay: 0, rate: 1 }, { delay: 20, rate: 1 }, { delay: 60, rate: 1 }, { delay: 150, rate: 1 },
    { delay: 0, rate: 4 }, { delay: 0, rate: 8 },
  ];
  for (const c of cases) {
    const what = `answers ${c.delay} ms late, the page ${c.rate}× slower`;
    await page.evaluate((delay) => { window.traxProgram.delay = delay; window.boxOpenings = 0; }, c.delay);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: c.rate });
    await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    assert.equal(await page.evaluate(() => window.boxOpenings), 1, `${what}: the box opened once`);
    assert.match(await page.textContent('#box-texts'), /locked or hidden/, what);
    const closed = page.evaluate(() => new Promise((resolve) => document.getElementById('box').addEventListener('close', resolve, { once: true })));
    await page.click('#box-close');
    await closed;
    await settled(page);
    assert.equal(await page.evaluate(() => window.boxOpenings), 1, `${what}: the box came back after Close`);
    assert.equal(await page.locator('#box[open]').count(), 0, what);
  }
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
});

raceTest('undo takes the line away and redo brings it back, from the keys and the buttons', async (t) => {
  const page = await openPage(t);
  const before = await drawnLines(page);
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
  const line = await oneNewLine(page, before);
  const keys = [
    { press: () => page.keyboard.press(`${MOD}+z`), lines: before.length, has: false },
    { press: () => page.keyboard.press(`${MOD}+Shift+z`), lines: before.length + 1, has: true },
    { press: () => page.click('#undo'), lines: before.length, has: false },
    { press: () => page.click('#redo'), lines: before.length + 1, has: true },
    { press: () => page.keyboard.press(`${MOD}+z`), lines: before.length, has: false },
  ];
  for (const [i, k] of keys.entries()) {
    await k.press();
    const lines = await drawnLines(page);
    assert.equal(lines.length, k.lines, `step ${i}`);
    assert.equal(lines.some((l) => JSON.stringify(l) === JSON.stringify(line)), k.has, `step ${i}`);
  }
  assert.equal(await page.isDisabled('#redo'), false);
  await drag(page, { x: 110, y: 300 }, { x: 210, y: 342 });
  assert.equal(await page.isDisabled('#redo'), true, 'a new line ends what could be redone');
});

test('the session the page saves plays in the native simhost to the drawing the page saves', async (t) => {
  const page = await openPage(t);
  // Lines from open space and from the cube's corner, a Shift line, an Alt
  // line, an undo and a redo, a line taken back, and the About box.
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 }, 5);
  await drag(page, { x: 431.059, y: 255.6 }, { x: 470, y: 330 }, 5);
  await page.fill('#constrain', '12.5');
  await page.locator('#constrain').dispatchEvent('change');
  await page.keyboard.down('Shift');
  await drag(page, { x: 60, y: 200 }, { x: 140, y: 260 }, 5);
  await page.keyboard.up('Shift');
  await page.keyboard.down('Alt');
  await drag(page, { x: 650, y: 100 }, { x: 720, y: 133 }, 5);
  await page.keyboard.up('Alt');
  await page.keyboard.press(`${MOD}+z`);
  await page.keyboard.press(`${MOD}+Shift+z`);
  await drag(page, { x: 700, y: 300 }, { x: 640, y: 350 }, 3);
  await page.keyboard.press(`${MOD}+z`);
  await page.click('#about');
  await page.click('#box-close');

  const session = await saved(page, '#save-session');
  const drawing = await saved(page, '#save-svg');
  const text = readFileSync(session, 'utf8');
  for (const verb of ['move', 'down', 'drag', 'up', 'undo', 'redo', 'about', 'pref']) {
    assert.match(text, new RegExp(`^${verb}\\b`, 'm'), `the session has "${verb}"`);
  }
  assertReplaysTo(session, drawing, (await drawnLines(page)).length);
});

test('a session opened with numbers in every form both readers take replays natively to the same drawing', async (t) => {
  const page = await openPage(t);
  // Points past the decimal point, before it, signed, with exponents, leading
  // zeros, and more digits than a float keeps.
  const text = [
    'title "Numbers"',
    'document 6E2 4.e2',
    'grid isometric 2.5e+1 +5. .5',
    'tolerance 4.',
    'layer Art',
    'style fill none stroke #203040 width .75',
    'path 5.,.5 +100,-0 2.5e+2,1E1 0300.000,0.1000000001',
    'path closed 16777217,5 -.25,16777216.5 12,1e-3',
    'style fill #ff8800 stroke none',
    'text 10.5 380. 1.2E+1 "x"',
    '',
  ].join('\n');
  await openThroughControl(page, 'numbers.session', text, /^Ready/);
  await drag(page, { x: 100.25, y: 200.5 }, { x: 220, y: 260 }, 4);
  await drag(page, { x: 5, y: 0.5 }, { x: 90, y: 40 }, 4);
  const session = await saved(page, '#save-session');
  assert.ok(readFileSync(session, 'utf8').startsWith(text), 'the session saved begins with the one opened');
  assertReplaysTo(session, await saved(page, '#save-svg'), (await drawnLines(page)).length);
});

raceTest('a failed answer during a press ends the press, shows the error, and the page draws and undoes on', async (t) => {
  const page = await openPage(t);
  // A line from -3e38 to 3e38 ends beyond a float: the answer is still JSON, with null for that end.
  const answers = await page.evaluate(() => Promise.all(['down -3e38 0', 'drag 3e38 1'].map((line) => window.traxPage.play(line))));
  assert.ok(answers.every((answer) => answer && answer.ok), JSON.stringify(answers));
  assert.ok(answers.some((answer) => answer.line && Object.values(answer.line).includes(null)), JSON.stringify(answers));
  // The program's answer made unreadable at the press, and in the middle of the drag.
  await page.evaluate(() => {
    const parse = JSON.parse;
    window.spoilAnswer = false;
    JSON.parse = (text, ...rest) => {
      if (window.spoilAnswer && text.startsWith('{"ok"')) {
        window.spoilAnswer = false;
        throw new SyntaxError('a spoilt answer');
      }
      return parse(text, ...rest);
    };
  });
  // Once the answers to the moves before have come: the answer spoilt is the next line's.
  const spoil = async () => {
    await settled(page);
    await page.evaluate(() => { window.spoilAnswer = true; });
  };
  // Presses the program was told of and not told the end of: the one above.
  const unended = async () => {
    const lines = (await page.evaluate(() => window.traxPage.session())).split('\n');
    return lines.filter((line) => line.startsWith('down ')).length - lines.filter((line) => line.startsWith('up ')).length;
  };
  const unendedBefore = await unended();
  const cases = [
    { at: 'press', from: { x: 110, y: 330 }, to: { x: 210, y: 372 } },
    { at: 'drag', from: { x: 120, y: 390 }, to: { x: 40, y: 360 } },
  ];
  for (const [i, c] of cases.entries()) {
    const start = await toPage(page, c.from.x, c.from.y);
    const end = await toPage(page, c.to.x, c.to.y);
    await page.mouse.move(start.x, start.y);
    if (c.at === 'press') await spoil();
    await page.mouse.down();
    await page.mouse.move((start.x + end.x) / 2, (start.y + end.y) / 2);
    if (c.at === 'drag') await spoil();
    await page.mouse.move(end.x, end.y, { steps: 3 });
    await page.mouse.up();
    assert.match(await statusOf(page), /^The program failed on "(move|down|drag) .*": a spoilt answer$/, `case ${i}`);
    assert.equal(await unended(), unendedBefore, `case ${i}: the program's press was not ended`);
    // Then a press and a drag draw, and undo takes the line back.
    const before = await drawnLines(page);
    await drag(page, { x: 300, y: 420 }, { x: 400, y: 470 });
    const line = await oneNewLine(page, before);
    assert.ok(Math.abs(line.x1 - 300) < 0.01 && Math.abs(line.y1 - 420) < 0.01, `case ${i}: starts at (${line.x1}, ${line.y1})`);
    await page.click('#undo');
    assert.deepEqual(await drawnLines(page), before, `case ${i}: undo`);
  }
});

// What the page shows and holds: the program's picture and session, and the view.
async function shown(page) {
  await settled(page);
  return page.evaluate(async () => ({
    picture: await window.traxPage.picture(), session: await window.traxPage.session(), view: window.traxPage.view(),
  }));
}

test('a hostile or refused session opened from a file ends promptly with the error in the status, and leaves the drawing as it was', async (t) => {
  const page = await openPage(t);
  const cases = [
    // A NUL inside a line: the bytes after it reach the reader too, which refuses the line.
    { name: 'nul.session', text: 'document 400 300\nlayer Art\npath 10,10 100,10\0 200,10\npath 20,20 200,20\n', status: /^page\.session:3: / },
    // A lattice of guides far too fine to draw.
    { name: 'grid.session', text: 'document 400 300\nlayer Art\ngrid isometric 1e-30\n', status: /^page\.session:3: the isometric grid would draw / },
    // A large artboard, then a grid past the bound on guides: the artboard alone is not shown.
    { name: 'artboard.session', text: 'document 20000 20000\ngrid isometric 1\n', status: /^page\.session:2: the isometric grid would draw / },
    // A file past the bound on sessions is refused unread.
    { name: 'large.session', text: Buffer.alloc((16 << 20) + 1, '#\n'), status: /^large\.session: 16777217 bytes; a session may have at most 16777216\.$/ },
  ];
  for (const [i, c] of cases.entries()) {
    // Each case draws a line of its own first: the drawing it leaves is the one shown before.
    const before = await drawnLines(page);
    await drag(page, { x: 50, y: 50 + 60 * i }, { x: 150, y: 92 + 60 * i });
    const line = await oneNewLine(page, before);
    assert.ok(offRay(line.angle, 30, 60) < 0.01, `case ${i}: ${line.angle}°`);
    const was = await shown(page);
    await openThroughControl(page, c.name, c.text, c.status);
    assert.deepEqual(await shown(page), was, `case ${i}: the drawing, its session and the view are as they were`);
  }
  const before = await drawnLines(page);
  await drag(page, { x: 300, y: 420 }, { x: 400, y: 470 });
  await oneNewLine(page, before);
});

// Two paths to start lines on: a horizontal one with an anchor at (100, 100),
// and a vertical one through (200, 200).
const PATHS = 'document 400 300\nlayer Art\npath 100,100 300,100\npath 200,150 200,250\n';

// The tool's lines of an SVG file, in its own units (y down).
function svgLines(svg) {
  return [...svg.matchAll(/<path class="trax-line" d="M(\S+) (\S+) L(\S+) (\S+)"/g)]
    .map((m) => ({ x1: Number(m[1]), y1: Number(m[2]), x2: Number(m[3]), y2: Number(m[4]) }));
}

const near = (a, b, within = 2e-3) => Math.abs(a.x - b.x) < within && Math.abs(a.y - b.y) < within;

test('the hit test reaches as far on the screen at 400 % as at 25 %', async (t) => {
  const page = await openPage(t);
  await page.evaluate((text) => window.traxPage.openSession(text), PATHS);
  const anchor = { x: 100, y: 100 };
  const cases = [
    { scale: 4, pixels: 2, hits: true },
    { scale: 4, pixels: 6, hits: false },
    { scale: 0.25, pixels: 2, hits: true },
    { scale: 0.25, pixels: 6, hits: false },
  ];
  for (const [i, c] of cases.entries()) {
    await zoom(page, anchor, c.scale);
    // Down and to the left of the anchor, away from both paths; then up and to the right.
    const off = c.pixels / c.scale;
    const from = { x: anchor.x - 0.6 * off, y: anchor.y - 0.8 * off };
    const before = await drawnLines(page);
    await drag(page, from, { x: from.x + 40 / c.scale, y: from.y + 30 / c.scale }, 4);
    const line = await oneNewLine(page, before);
    const start = c.hits ? anchor : from;
    assert.ok(near({ x: line.x1, y: line.y1 }, start), `case ${i}: starts at (${line.x1}, ${line.y1}), not (${start.x}, ${start.y})`);
    await page.keyboard.press(`${MOD}+z`);
  }
});

test('at 400 % lines start on the paths pressed, the view pans, and the session replays natively to the same drawing', async (t) => {
  const page = await openPage(t);
  await page.evaluate((text) => window.traxPage.openSession(text), PATHS);
  // The wheel zooms about the pointer: the point under it stays there.
  const { pointer, under } = await zoom(page, { x: 100, y: 100 }, 4);
  assert.equal(await page.textContent('#zoom-level'), '400 %');
  const now = await toDocument(page, pointer);
  assert.ok(near(now, under), `the point under the pointer went from ${JSON.stringify(under)} to ${JSON.stringify(now)}`);
  // 2 pixels off the anchor.
  let before = await drawnLines(page);
  await drag(page, { x: 100.3, y: 99.6 }, { x: 130, y: 115 }, 4);
  const first = await oneNewLine(page, before);
  assert.ok(near({ x: first.x1, y: first.y1 }, { x: 100, y: 100 }), `the first line starts at (${first.x1}, ${first.y1})`);

  // The middle button and Space with a drag pan by what the pointer moved; neither draws.
  const pans = [{ button: 'middle', by: { x: -100, y: 150 } }, { button: 'left', space: true, by: { x: -50, y: 100 } }];
  for (const [i, p] of pans.entries()) {
    before = await drawnLines(page);
    const was = await view(page);
    const at = await toPage(page, 150, 150);
    await page.mouse.move(at.x, at.y);
    if (p.space) {
      await page.focus('#drawing');
      await page.keyboard.down('Space');
    }
    await page.mouse.down({ button: p.button });
    await page.mouse.move(at.x + p.by.x, at.y + p.by.y, { steps: 5 });
    await page.mouse.up({ button: p.button });
    if (p.space) await page.keyboard.up('Space');
    const now = await view(page);
    assert.ok(near({ x: now.pan.x - was.pan.x, y: now.pan.y - was.pan.y }, p.by, 1e-3), `pan ${i}: ${JSON.stringify([was, now])}`);
    assert.equal(now.scale, was.scale, `pan ${i}`);
    assert.equal((await drawnLines(page)).length, before.length, `pan ${i} drew`);
  }
  // 2 pixels right of the vertical path: a segment hit.
  before = await drawnLines(page);
  await drag(page, { x: 200.5, y: 200 }, { x: 230, y: 217 }, 4);
  const second = await oneNewLine(page, before);
  assert.ok(near({ x: second.x1, y: second.y1 }, { x: 200, y: 200 }), `the second line starts at (${second.x1}, ${second.y1})`);

  // The session holds the tolerance of 3 pixels at 400 %, and replays to the same picture.
  const session = await saved(page, '#save-session');
  const drawing = await saved(page, '#save-svg');
  assert.match(readFileSync(session, 'utf8'), /^tolerance 0\.75$/m);
  assertReplaysTo(session, drawing, 2);
  const starts = svgLines(readFileSync(drawing, 'utf8')).map((l) => ({ x: l.x1, y: 300 - l.y1 }));
  assert.equal(starts.length, 2);
  assert.ok(near(starts[0], { x: 100, y: 100 }) && near(starts[1], { x: 200, y: 200 }), JSON.stringify(starts));
});

raceTest('a number typed right after a line makes it that long, from its start in its direction, and the session replays natively', async (t) => {
  const page = await openPage(t);
  const demo = await page.evaluate(() => window.traxPage.session());
  const cases = [
    { from: { x: 110, y: 330 }, to: { x: 210, y: 372 }, typed: '250', length: 250 },
    { from: { x: 431.059, y: 255.6 }, to: { x: 470, y: 330 }, typed: '80.5', length: 80.5 },  // from the cube's corner
    { from: { x: 60, y: 200 }, to: { x: 140, y: 260 }, key: 'Shift', typed: '33', length: 33 },
    { from: { x: 650, y: 100 }, to: { x: 720, y: 133 }, key: 'Alt', typed: '120', length: 120 },
    // A second number re-sizes the line again; so does the field.
    { again: true, typed: '12', length: 12 },
    { again: true, typed: '40.25', length: 40.25, field: true },
  ];
  let line = null;
  let before = null;
  for (const [i, c] of cases.entries()) {
    if (!c.again) {
      before = await drawnLines(page);
      if (c.key) await page.keyboard.down(c.key);
      await drag(page, c.from, c.to, 5);
      if (c.key) await page.keyboard.up(c.key);
      line = await oneNewLine(page, before);
    }
    if (c.field) {
      await page.fill('#length', c.typed);
      await page.press('#length', 'Enter');
    } else {
      await page.keyboard.type(c.typed);
      assert.match(await statusOf(page), new RegExp(`^Length: ${c.typed.replace('.', '\\.')}`), `case ${i}`);
      await page.keyboard.press('Enter');
    }
    const sized = await oneNewLine(page, before);
    const length = Math.hypot(sized.x2 - sized.x1, sized.y2 - sized.y1);
    assert.ok(Math.abs(length - c.length) < 2e-3, `case ${i}: ${length} long`);
    assert.ok(near({ x: sized.x1, y: sized.y1 }, { x: line.x1, y: line.y1 }), `case ${i}: starts at (${sized.x1}, ${sized.y1})`);
    assert.ok(Math.abs(sized.angle - line.angle) < 1e-3, `case ${i}: at ${sized.angle}°, not ${line.angle}°`);
    assert.match(await statusOf(page), new RegExp(`${c.length.toFixed(1)} long`), `case ${i}`);
    line = sized;
  }
  // Escape, a press on the drawing, or undo ends the typing: Enter then changes nothing.
  await page.focus('#drawing');
  const enders = [
    () => page.keyboard.press('Escape'),
    async () => {
      const p = await toPage(page, 300, 60);
      await page.mouse.click(p.x, p.y);
    },
    () => page.click('#undo'),
  ];
  for (const [i, end] of enders.entries()) {
    await drag(page, { x: 300, y: 420 + 15 * i }, { x: 400, y: 470 + 15 * i }, 3);
    await page.keyboard.type('7');
    await end();
    const lines = await drawnLines(page);
    await page.focus('#drawing');
    await page.keyboard.type('9');
    await page.keyboard.press('Enter');
    assert.deepEqual(await drawnLines(page), lines, `ender ${i}`);
  }
  // The page took each line back and drew it again: ordinary lines a replay draws the same.
  const session = await saved(page, '#save-session');
  const played = readFileSync(session, 'utf8').slice(demo.length);
  assert.equal(played.match(/^undo$/gm).length, cases.length + 1, played);
  assertReplaysTo(session, await saved(page, '#save-svg'), (await drawnLines(page)).length);
});

raceTest('a length typed before the program answered for the line sizes that line, and no shortcut takes its digits', async (t) => {
  const page = await openPage(t);
  const before = await drawnLines(page);
  const scale = (await view(page)).scale;
  // Every answer waits until the keys are in: the press, its drag and release, and the keys race the answers.
  await page.evaluate(() => window.traxProgram.hold());
  const from = await toPage(page, 110, 330);
  const to = await toPage(page, 210, 372);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.type('100');
  await page.keyboard.press('Enter');
  await page.evaluate(() => window.traxProgram.release());
  const line = await oneNewLine(page, before);
  const length = Math.hypot(line.x2 - line.x1, line.y2 - line.y1);
  assert.ok(Math.abs(length - 100) < 2e-3, `${length} long`);
  assert.ok(offRay(line.angle, 30, 60) < 0.01, `${line.angle}°`);
  assert.equal((await view(page)).scale, scale, '"1" and "0" zoomed the view');
  assert.match(await statusOf(page), /^Line drawn at 30\.0°, 100\.0 long/);
});

raceTest('a typed length too small for the session\'s numbers is refused as 0 is, and the line stays to be sized again', async (t) => {
  const page = await openPage(t);
  const before = await drawnLines(page);
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 }, 5);
  const line = await oneNewLine(page, before);
  const cases = [
    { typed: '0', refused: true },
    { typed: '0.0001', refused: true },
    { typed: '0.0004', refused: true },
    { typed: '0.0009', refused: true },
    { typed: '0.001', refused: false },  // the resolution: the end stays off the start
    { typed: '75', refused: false },
  ];
  let now = line;
  for (const [i, c] of cases.entries()) {
    await page.focus('#drawing');
    await page.keyboard.type(c.typed);
    await page.keyboard.press('Enter');
    const status = await statusOf(page);
    const lines = await drawnLines(page);
    assert.equal(lines.length, before.length + 1, `case ${i}: ${status}`);
    if (c.refused) {
      assert.equal(status, `A length is a number from 0.001 up to 1000000: “${c.typed}” is not one.`, `case ${i}`);
      assert.ok(lines.some((l) => JSON.stringify(l) === JSON.stringify(now)), `case ${i}: the line is kept`);
      continue;
    }
    now = await oneNewLine(page, before);
    const length = Math.hypot(now.x2 - now.x1, now.y2 - now.y1);
    assert.ok(length > 0 && Math.abs(length - Number(c.typed)) < 1e-3, `case ${i}: ${length} long`);
    assert.ok(near({ x: now.x1, y: now.y1 }, { x: line.x1, y: line.y1 }), `case ${i}: starts at (${now.x1}, ${now.y1})`);
  }
});

test('Copy link puts the drawing in the address; the link opens it in a fresh page, and a damaged one says why over the demo', async (t) => {
  const page = await openPage(t);
  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 }, 4);
  await drag(page, { x: 431.059, y: 255.6 }, { x: 470, y: 330 }, 4);
  await page.click('#copy-link');
  await page.waitForFunction(() => /^Link copied/.test(document.getElementById('status').textContent));
  const link = page.url();
  assert.match(link, /#s=[A-Za-z0-9_-]+$/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
  const was = await page.evaluate(async () => ({ session: await window.traxPage.session(), picture: await window.traxPage.picture() }));

  const opened = await openPage(t, undefined, link);
  assert.equal(await opened.evaluate(() => window.traxPage.session()), was.session);
  assert.equal(await opened.evaluate(() => window.traxPage.picture()), was.picture);

  // Links spoilt on the way, or made to harm: each shows why, and the demo.
  const demo = await (await openPage(t)).evaluate(() => window.traxPage.picture());
  const packed = (text) => deflateRawSync(Buffer.from(text)).toString('base64url');
  const fragment = new URL(link).hash.slice('#s='.length);
  const cases = [
    { hash: `#s=${fragment.slice(0, (fragment.length >> 3) * 4)}`, reason: /it is damaged: its data does not unpack/ },
    { hash: `#s=${fragment.slice(0, 10)}!${fragment.slice(11)}`, reason: /it is damaged: it holds characters/ },
    { hash: `#s=${'A'.repeat((1 << 20) + 1)}`, reason: /it is longer than 1048576 characters/ },
    // Some 24 kB that unpack to more than a session may hold.
    { hash: `#s=${packed('#\n'.repeat((8 << 20) + 1))}`, reason: /its session is larger than 16777216 bytes/ },
    { hash: `#s=${packed('document 400 300\nfrobnicate\n')}`, reason: /its session stops at an error: page\.session:2: / },
    { hash: `#s=${packed(Buffer.from([0x64, 0xff, 0xfe, 0x0a]))}`, reason: /it is damaged: its session is not text/ },
  ];
  for (const [i, c] of cases.entries()) {
    const bad = await openPage(t, undefined, server.url + c.hash);
    const status = await bad.textContent('#status');
    assert.match(status, /^The link's drawing cannot be opened: /, `case ${i}: ${status}`);
    assert.match(status, c.reason, `case ${i}: ${status}`);
    assert.equal(await bad.evaluate(() => window.traxPage.picture()), demo, `case ${i}: the demo is shown`);
  }
});

// Heavy paths, every segment through (200, 150), and a great many pointer
// moves there: some kilobytes as a link, far longer to play than any watchdog waits.
function endlessSession() {
  const path = `path${' 10,10 390,290'.repeat(4000)}`;
  return ['document 400 300', 'layer Art', ...Array(60).fill(path), ...Array(500000).fill('move 200 150'), ''].join('\n');
}

raceTest('pointer moves behind a call not answered yet give way to the latest; the press and release stay, and the session replays natively', async (t) => {
  const page = await openPage(t);
  const before = await drawnLines(page);
  const playedBefore = (await page.evaluate(() => window.traxPage.session())).length;
  // A call whose answer the page does not have until the pointer's events are all in.
  await page.evaluate(() => {
    window.traxProgram.hold();
    window.traxPage.play('move 5 5');
  });
  const from = await toPage(page, 110, 330);
  const to = await toPage(page, 210, 372);
  const steps = 30;
  for (let k = 1; k <= steps; k += 1) await page.mouse.move(from.x - steps + k, from.y);
  await page.mouse.down();
  for (let k = 1; k <= steps; k += 1) await page.mouse.move(from.x + (to.x - from.x) * k / steps, from.y + (to.y - from.y) * k / steps);
  await page.mouse.up();
  await page.evaluate(() => window.traxProgram.release());
  await settled(page);
  const line = await oneNewLine(page, before);
  assert.ok(Math.abs(line.x1 - 110) < 0.01 && Math.abs(line.y1 - 330) < 0.01, `starts at (${line.x1}, ${line.y1})`);
  assert.ok(offRay(line.angle, 30, 60) < 0.01, `${line.angle}°`);
  const played = (await page.evaluate(() => window.traxPage.session())).slice(playedBefore).split('\n').slice(1);
  const count = (verb) => played.filter((l) => l.startsWith(`${verb} `)).length;
  assert.equal(count('down'), 1, played.join('\n'));
  assert.equal(count('up'), 1, played.join('\n'));
  assert.ok(count('drag') < steps / 2 && count('move') < steps / 2, `moves and drags sent one by one: ${played.join('\n')}`);
  assertReplaysTo(await saved(page, '#save-session'), await saved(page, '#save-svg'), before.length + 1);
});

raceTest('a call that runs long is ended by the watchdog or by Stop: the page answers throughout, says so, and the drawing shown before is back and draws on', async (t) => {
  const link = `#s=${deflateRawSync(Buffer.from(endlessSession())).toString('base64url')}`;
  assert.ok(link.length < 65536, `the link is ${link.length} characters`);
  const cases = [
    { query: '?watchdog=2000', status: /^The program worked on opening a drawing for more than 2 s and was stopped: the drawing before it is back\.$/ },
    { query: '', stop: true, status: /^Stopped opening a drawing after \d+\.\d s: the drawing before it is back\.$/ },
  ];
  for (const [i, c] of cases.entries()) {
    const page = await openPage(t, undefined, server.url + c.query);
    let before = await drawnLines(page);
    await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    await oneNewLine(page, before);
    const was = await shown(page);
    // Whether the page showed that the program works, and the clicks on Fit
    // it answered meanwhile: the page's thread is free while the program works.
    await page.evaluate(() => {
      const working = document.getElementById('working');
      window.workingShown = false;
      window.clicksWhileWorking = 0;
      new MutationObserver(() => { window.workingShown ||= !working.hidden; }).observe(working, { attributes: true });
      document.getElementById('fit').addEventListener('click', () => { if (!working.hidden) window.clicksWhileWorking += 1; });
    });
    const fit = await page.locator('#fit').boundingBox();
    await page.evaluate((hash) => { location.hash = hash; }, link);
    // Clicks from the link's opening till the page says the call was ended
    // (Stop pressed once the page has answered three clicks while the program worked).
    const started = Date.now();
    let stopped = false;
    while (!c.status.test(await page.textContent('#status'))) {
      assert.ok(Date.now() - started < BACKSTOP_MS, `case ${i}: the status is "${await page.textContent('#status')}", not ${c.status}`);
      if (c.stop && !stopped && await page.evaluate(() => window.clicksWhileWorking >= 3)) {
        await page.click('#stop');
        stopped = true;
      }
      await page.mouse.click(fit.x + fit.width / 2, fit.y + fit.height / 2);
    }
    assert.ok(await page.evaluate(() => window.workingShown), `case ${i}: the page did not show that the program was working`);
    assert.equal(stopped, Boolean(c.stop), `case ${i}: Stop was pressed as the program worked`);
    assert.equal(await page.isHidden('#working'), true, `case ${i}`);
    assert.deepEqual(await shown(page), was, `case ${i}: the drawing, its session and the view are back`);
    before = await drawnLines(page);
    await drag(page, { x: 300, y: 420 }, { x: 400, y: 470 });
    await oneNewLine(page, before);
  }
});

// The page with a program that traps, as compiled code does on a fault: on
// a play of a line holding "# trap here", and on an open of a session holding
// "# trap on open". Served from a copy of its own.
async function servePageThatTraps() {
  const dir = join(work, 'trapping-page');
  cpSync(pageDir, dir, { recursive: true });
  const worker = join(dir, 'page', 'worker.js');
  const source = readFileSync(worker, 'utf8');
  const body = 'function call(name, args) {\n';
  assert.ok(source.includes(body), 'worker.js has its call()');
  writeFileSync(worker, source.replace(body, `${body}  const says = (text) => args.some((a) => typeof a === 'string' && a.includes(text));
  if ((name === 'trax_play' && says('# trap here')) || (name === 'trax_open' && says('# trap on open'))) {
    throw new WebAssembly.RuntimeError('unreachable');
  }
`));
  return servePage(dir);
}

raceTest('a program that traps is started again: the drawing shown before is back and draws on; a second trap while reopening it stops there', async (t) => {
  const trapping = await servePageThatTraps();
  t.after(() => trapping.close());
  const cases = [
    { lines: ['# trap here'],
      status: /^The program failed on playing "# trap here" \(unreachable\) and was started again: the drawing before it is back\.$/, back: true },
    { lines: ['# trap on open', '# trap here'],
      status: /^The program was ended on playing "# trap here", and again while opening the drawing shown before: reload the page to start over\.$/, back: false },
  ];
  for (const [i, c] of cases.entries()) {
    const page = await openPage(t, undefined, trapping.url);
    let before = await drawnLines(page);
    await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    await oneNewLine(page, before);
    for (const line of c.lines.slice(0, -1)) await page.evaluate((l) => window.traxPage.play(l), line);
    const was = await shown(page);
    await page.evaluate((l) => window.traxPage.play(l), c.lines[c.lines.length - 1]);
    await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('status').textContent),
      c.status.source).catch(async () => assert.fail(`case ${i}: the status is "${await page.textContent('#status')}"`));
    if (!c.back) continue;
    assert.deepEqual(await shown(page), was, `case ${i}: the drawing, its session and the view are back`);
    before = await drawnLines(page);
    await drag(page, { x: 300, y: 420 }, { x: 400, y: 470 });
    await oneNewLine(page, before);
  }
});

test('the constrain angle field shows the angle the opened session left the host with', async (t) => {
  const page = await openPage(t);
  const cases = [
    { text: 'pref constrain/angle 12.5\n', shown: '12.5' },
    { text: 'pref constrain/angle 40\npref constrain/angle none\n', shown: '' },
    { text: 'pref constrain/angle -7.25\nlayer Art\n', shown: '-7.25' },
    { text: 'layer Art\n', shown: '0' },  // the host's own default
  ];
  for (const [i, c] of cases.entries()) {
    await openThroughControl(page, `constrain-${i}.session`, c.text, /^Ready|^Opened/);
    // The status may still say what the case before it said: wait for this file's drawing.
    await page.waitForFunction((session) => window.traxPage.session().then((s) => s === session), c.text)
      .catch(() => assert.fail(`case ${i}: the file did not open`));
    await settled(page);
    assert.equal(await page.inputValue('#constrain'), c.shown, `case ${i}`);
  }
});

test('a session that sends no message replays natively to the drawing the page shows', async (t) => {
  const page = await openPage(t);
  await openThroughControl(page, 'artboard.session', 'document 200 100\n', /^Ready/);
  const session = await saved(page, '#save-session');
  assert.equal(readFileSync(session, 'utf8'), 'document 200 100\n');
  assertReplaysTo(session, await saved(page, '#save-svg'), 0);
});

test('once seen, the page opens and draws with no server and no network, and a browser can install it', async (t) => {
  const own = await servePage(pageDir);  // a server of its own, to stop
  t.after(() => own.close());
  const page = await openPage(t, undefined, own.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null);
  const cdp = await browser.context.newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, [], JSON.stringify(manifest));
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);

  own.close();
  await browser.context.setOffline(true);
  try {
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    const before = await drawnLines(page);
    await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    const line = await oneNewLine(page, before);
    assert.ok(offRay(line.angle, 30, 60) < 0.01, `${line.angle}°`);
  } finally {
    await browser.context.setOffline(false);
  }
});

raceTest('a finger and a pen draw as the mouse does, on a screen of two device pixels to the pixel', async (t) => {
  const page = await openPage(t, { width: 900, height: 800 });
  const cdp = await browser.context.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 900, height: 800, deviceScaleFactor: 2, mobile: false });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
  assert.equal(await page.evaluate(() => window.devicePixelRatio), 2);
  // The page lays itself out again for the new metrics: the points below are read from that layout.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await settled(page);
  const strokes = [
    { kind: 'touch', from: { x: 110, y: 330 }, to: { x: 210, y: 372 } },
    { kind: 'pen', from: { x: 120, y: 390 }, to: { x: 40, y: 360 } },
  ];
  for (const [i, stroke] of strokes.entries()) {
    const before = await drawnLines(page);
    const from = await toPage(page, stroke.from.x, stroke.from.y);
    const to = await toPage(page, stroke.to.x, stroke.to.y);
    const points = [...Array(7).keys()].map((k) => ({ x: from.x + (to.x - from.x) * k / 6, y: from.y + (to.y - from.y) * k / 6 }));
    if (stroke.kind === 'touch') {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [points[0]] });
      for (const p of points.slice(1)) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    } else {
      const pen = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent',
        { type, ...p, button: 'left', buttons, clickCount: 1, pointerType: 'pen' });
      await pen('mouseMoved', points[0], 0);
      await pen('mousePressed', points[0], 1);
      for (const p of points.slice(1)) await pen('mouseMoved', p, 1);
      await pen('mouseReleased', points[6], 0);
    }
    const line = await oneNewLine(page, before);
    assert.ok(Math.abs(line.x1 - stroke.from.x) < 0.05 && Math.abs(line.y1 - stroke.from.y) < 0.05,
      `stroke ${i}: starts at (${line.x1}, ${line.y1})`);
    assert.ok(offRay(line.angle, 30, 60) < 0.01, `stroke ${i}: ${line.angle}°`);
  }
  // Two fingers pinch and pan: the point under their middle follows it, at
  // twice the scale when they part to twice the distance; nothing is drawn.
  const fingers = (type, points) => cdp.send('Input.dispatchTouchEvent',
    { type, touchPoints: points.map((p, id) => ({ ...p, id })) });
  let before = await drawnLines(page);
  const was = await view(page);
  const middle = await toPage(page, 380, 250);
  const under = await toDocument(page, middle);
  const moved = { x: middle.x + 30, y: middle.y + 20 };
  await fingers('touchStart', [{ x: middle.x - 50, y: middle.y }, { x: middle.x + 50, y: middle.y }]);
  for (let k = 1; k <= 5; k += 1) {
    const half = 50 + 10 * k;
    const at = { x: middle.x + 6 * k, y: middle.y + 4 * k };
    await fingers('touchMove', [{ x: at.x - half, y: at.y }, { x: at.x + half, y: at.y }]);
  }
  await fingers('touchEnd', []);
  const now = await view(page);
  assert.ok(Math.abs(now.scale / was.scale - 2) < 1e-3, `pinch: ${was.scale} to ${now.scale}`);
  const after = await toDocument(page, moved);
  assert.ok(near(after, under, 0.05), `pinch: ${JSON.stringify(under)} is now under the fingers' middle, not ${JSON.stringify(after)}`);
  assert.equal((await drawnLines(page)).length, before.length, 'a pinch draws nothing');
  // A second finger during a one-finger press ends it and takes its line back.
  before = await drawnLines(page);
  const from = await toPage(page, 300, 200);
  await fingers('touchStart', [from]);
  await fingers('touchMove', [{ x: from.x + 40, y: from.y - 25 }]);
  await fingers('touchStart', [{ x: from.x + 40, y: from.y - 25 }, { x: from.x + 120, y: from.y }]);
  await fingers('touchMove', [{ x: from.x + 30, y: from.y - 25 }, { x: from.x + 130, y: from.y }]);
  await fingers('touchEnd', []);
  assert.deepEqual(await drawnLines(page), before, 'the press\'s line was taken back');
  assert.match(await page.evaluate(() => window.traxPage.session()), /^up \S+ \S+\nundo\n/m);

  // The cursor has its image at twice the size for such a screen.
  const p = await toPage(page, 200, 200);
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
  await page.mouse.move(p.x, p.y);
  const cursor = await page.evaluate(() => getComputedStyle(document.getElementById('surface')).cursor);
  assert.match(cursor, /^image-set\(url\("data:image\/png;base64,[^"]+"\) 1(x|dppx), url\("data:image\/png;base64,[^"]+"\) 2(x|dppx)\) 7 7, crosshair$/, cursor);
});

test('Space pans over a button the mouse pressed last, and presses a button the keyboard went to', async (t) => {
  const page = await openPage(t);
  await zoomMenu(page, '#actual-size');
  const was = await view(page);
  const at = await toPage(page, 300, 200);
  await page.mouse.move(at.x, at.y);
  await page.keyboard.down('Space');
  await page.mouse.down();
  await page.mouse.move(at.x - 60, at.y + 40, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up('Space');
  const now = await view(page);
  assert.ok(near({ x: now.pan.x - was.pan.x, y: now.pan.y - was.pan.y }, { x: -60, y: 40 }, 1e-3), JSON.stringify([was, now]));
  assert.equal(now.scale, 1, 'the release of Space pressed "100 %" again, or another button');
  assert.equal(now.fitted, false);

  for (let i = 0; i < 30 && await page.evaluate(() => document.activeElement.id) !== 'fit'; i += 1) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fit', 'Tab reaches Fit');
  await page.keyboard.press(' ');
  assert.equal((await view(page)).fitted, true, 'Space pressed Fit');
});

test('every control is reached with the Tab key, and the keys work the page', async (t) => {
  const page = await openPage(t);
  const reached = new Set();
  for (let i = 0; i < 30; i += 1) {
    await page.keyboard.press('Tab');
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.tagName));
  }
  const controls = await page.evaluate(() => [...document.querySelectorAll('button, input, select, [tabindex="0"]')]
    .filter((e) => !e.disabled && !e.closest('dialog') && e.checkVisibility()).map((e) => e.id));
  for (const id of controls) assert.ok(reached.has(id), `${id} is not reached (reached: ${[...reached]})`);
  // About from the keyboard, and its box closed with Enter on its button.
  await page.focus('#about');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#box[open]');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'box-close');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#box:not([open])', { state: 'attached' });
});

test('zoomed out over the largest artboard on a narrow screen, the hit test reaches no further than a session may say', async (t) => {
  // The view as wide as the window: it fits the artboard at 0.0028, where 3 pixels are past 1000 units.
  const page = await openPage(t, { width: 280, height: 960 });
  await page.evaluate(() => window.traxPage.openSession('document 100000 100000\nlayer Art\npath 0,50000 100000,50000\n'));
  const { scale } = await view(page);
  assert.ok(3 / scale > 1000, `the view fits the artboard at ${scale}, which asks for no more than 1000`);
  const before = await drawnLines(page);
  await drag(page, { x: 50000, y: 50400 }, { x: 60000, y: 56000 }, 4);
  const line = await oneNewLine(page, before);
  assert.ok(Math.abs(line.y1 - 50000) < 1, `the line starts on the path, 400 units off, at y ${line.y1}`);
  const session = await page.evaluate(() => window.traxPage.session());
  assert.deepEqual(session.match(/^tolerance .*$/gm), ['tolerance 1000'], session);
});

// What the drawing shows, layer by layer, in paint order: one entry per art
// drawn, its element's name, its attributes but the outline, its text and its
// outline: of the program's picture `svgText`, or of the page without it (a
// run of paths drawn as one <path> gives an entry per subpath).
function paintOrder(page, svgText) {
  return page.evaluate((text) => {
    const entry = (element, d) => {
      const attributes = [...element.attributes].filter((a) => !['d', 'data-run', 'data-art'].includes(a.name))
        .map((a) => `${a.name}=${a.value}`).sort().join(' ');
      return `${element.localName} ${attributes} [${element.textContent}] ${d ?? ''}`;
    };
    if (text === null) {
      const svg = document.querySelector('#drawing svg');
      return [...svg.querySelectorAll(':scope > g.layer')].map((layer) => [...layer.children].flatMap((child) => {
        if (child.matches('path[data-run]')) return child.getAttribute('d').split(/ (?=M)/).map((d) => entry(child, d));
        return child.matches('g:empty') ? [] : [entry(child, child.getAttribute('d'))];
      }));
    }
    const svg = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    return [...svg.querySelectorAll(':scope > g')].filter((g) => g.id !== 'guides')
      .map((layer) => [...layer.children].map((element) => entry(element, element.getAttribute('d'))));
  }, svgText ?? null);
}

// The box an entry's paint may reach (its outline's numbers, widened by twice
// its stroke's width); an entry with no outline may reach anywhere.
function entryBox(entry) {
  const numbers = (entry.split('] ')[1] ?? '').match(/-?\d+(?:\.\d+)?(?:e[-+]?\d+)?/g)?.map(Number) ?? [];
  if (numbers.length < 2) return [-Infinity, -Infinity, Infinity, Infinity];
  const reach = 2 * Number(/stroke-width=(\S+)/.exec(entry)?.[1] ?? 0);
  const xs = numbers.filter((_, i) => i % 2 === 0);
  const ys = numbers.filter((_, i) => i % 2 === 1);
  return [Math.min(...xs) - reach, Math.min(...ys) - reach, Math.max(...xs) + reach, Math.max(...ys) + reach];
}

// The page's picture is the program's: each layer draws the same entries,
// and any two whose paint may meet in the program's order (others, of
// different styles, it may draw in another).
function assertSamePicture(page, program, message) {
  assert.equal(page.length, program.length, `${message}: the layers`);
  for (const [l, layer] of program.entries()) {
    assert.deepEqual([...page[l]].sort(), [...layer].sort(), `${message}: layer ${l}'s entries`);
    const positions = new Map();  // entry -> its places on the page, in order
    page[l].forEach((entry, i) => positions.set(entry, [...(positions.get(entry) ?? []), i]));
    const at = layer.map((entry) => positions.get(entry).shift());
    const boxes = layer.map(entryBox);
    for (let i = 0; i < layer.length; i += 1) {
      for (let j = i + 1; j < layer.length; j += 1) {
        const [a, b] = [boxes[i], boxes[j]];
        const meet = a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
        assert.ok(!meet || at[i] < at[j], `${message}: layer ${l}: "${layer[j]}" is drawn below "${layer[i]}", which it meets`);
      }
    }
  }
}

// Takes each of `steps` ({name, act}) in turn, and after each asserts that the page draws the program's picture.
async function assertStepsKeepPicture(page, steps) {
  for (const [i, step] of steps.entries()) {
    await step.act();
    await settled(page);
    const program = await paintOrder(page, await page.evaluate(() => window.traxPage.picture()));
    assertSamePicture(await paintOrder(page), program, `step ${i}: ${step.name}`);
  }
}

test('a drawing opened draws runs of alike paths as one element each, in the program\'s paint order, as lines are drawn, undone and redone', async (t) => {
  const page = await openPage(t);
  await page.evaluate((text) => window.traxPage.openSession(text), [
    'document 400 300', 'layer back',
    'style fill none stroke #1f4e79 width 2', 'path 20,20 120,80', 'path 20,40 120,100', 'path 20,60 120,120',
    'style fill #ffcc00 stroke #000000 width 1', 'path closed 200,20 260,20 260,60',
    'style fill none stroke #1f4e79 width 2', 'path 20,140 120,200', 'path hidden 20,160 120,220', 'path 20,180 120,240',
    'style fill none stroke #a03030 width 1', 'path 150,150 250,250', 'path 160,150 260,250',
    'layer front', 'style fill none stroke #1f4e79 width 2', 'path 300,20 380,100', 'path locked 300,40 380,120',
    'text 300 200 14 "front"', 'current-layer back', ''].join('\n'));
  // The blue three, the red two, and the front's two (a lock does not show).
  assert.equal(await page.locator('#drawing svg path[data-run]').count(), 3);
  const steps = [
    { name: 'opened', act: async () => {} },
    { name: 'a line from the middle of a run', act: () => drag(page, { x: 70, y: 70 }, { x: 170, y: 128 }, 4) },
    { name: 'undone', act: () => page.keyboard.press(`${MOD}+z`) },
    { name: 'redone', act: () => page.keyboard.press(`${MOD}+Shift+z`) },
    { name: 'a second line, from the red run', act: () => drag(page, { x: 200, y: 200 }, { x: 300, y: 258 }, 4) },
  ];
  await assertStepsKeepPicture(page, steps);
  assert.equal((await drawnLines(page)).length, 2, 'both lines drawn');
});

test('art the program sends as data draws as its picture: alternating styles, a style first sent with an update, text with markup characters', async (t) => {
  const page = await openPage(t);
  await page.evaluate((text) => window.traxPage.openSession(text), [
    'document 400 300', 'layer back',
    'style fill none stroke #1f4e79 width 2', 'path 20,20 120,80',
    'style fill none stroke #a03030 width 1', 'path 20,40 120,100',
    'style fill none stroke #1f4e79 width 2', 'path 20,60 120,120',
    'style fill none stroke #a03030 width 1', 'path 20,80 120,140',
    'style fill #ffcc00 stroke none', 'path closed 200,20 260,20 260,60',
    'text 200 200 12 "a<b & \'c\' \\"d\\""', ''].join('\n'));
  assert.equal(await page.locator('#drawing svg path[data-run]').count(), 0, 'alternating styles make no run');
  const steps = [
    { name: 'opened', act: async () => {} },
    { name: 'a style first seen in an update', act: () => page.evaluate(() => window.traxPage.play('style fill none stroke #30a030 width 3 cap round\npath 50,250 150,250')) },
    { name: 'a line drawn over them', act: () => drag(page, { x: 70, y: 70 }, { x: 170, y: 128 }, 4) },
  ];
  await assertStepsKeepPicture(page, steps);
});

test('paths of alternating styles whose paint does not meet are drawn in few elements, the picture still the program\'s as lines are drawn, undone and redone', async (t) => {
  const page = await openPage(t);
  const blue = 'style fill none stroke #1f4e79 width 2';
  const red = 'style fill none stroke #a03030 width 2';
  // A row of twelve apart, then a red path across a second row, which the blue ones after it meet.
  const row = Array.from({ length: 12 }, (_, i) => [i % 2 ? red : blue, `path ${20 + 30 * i},20 ${20 + 30 * i},60`]).flat();
  const crossed = [blue, 'path 20,100 20,140', red, 'path 10,120 300,120',
    ...Array.from({ length: 4 }, (_, i) => [blue, `path ${50 + 30 * i},100 ${50 + 30 * i},140`]).flat()];
  await page.evaluate((text) => window.traxPage.openSession(text),
    ['document 400 300', 'layer back', ...row, ...crossed, ''].join('\n'));
  const elements = await page.locator('#drawing svg g.layer > *').count();
  assert.ok(elements <= 6, `18 paths drawn in ${elements} elements`);
  const steps = [
    { name: 'opened', act: async () => {} },
    { name: 'a line from a path of the row', act: () => drag(page, { x: 110, y: 40 }, { x: 210, y: 98 }, 4) },
    { name: 'undone', act: () => page.keyboard.press(`${MOD}+z`) },
    { name: 'redone', act: () => page.keyboard.press(`${MOD}+Shift+z`) },
    { name: 'a line from a blue path over the red', act: () => drag(page, { x: 80, y: 130 }, { x: 180, y: 188 }, 4) },
  ];
  await assertStepsKeepPicture(page, steps);
  assert.equal((await drawnLines(page)).length, 2, 'both lines drawn');
});

// What each action of the keyboard's table does, checked after its key:
// check(page, press, i) sets the page up, calls press(), and asserts.
const SHORTCUT_CHECKS = {
  undo: async (page, press, i) => {
    const before = await drawnLines(page);
    await drag(page, { x: 110, y: 300 - 12 * i }, { x: 210, y: 342 - 12 * i });
    await press();
    assert.equal((await drawnLines(page)).length, before.length, `shortcut ${i}: the line is taken back`);
  },
  redo: async (page, press, i) => {
    const before = await drawnLines(page);
    await drag(page, { x: 110, y: 300 - 12 * i }, { x: 210, y: 342 - 12 * i });
    await page.click('#undo');
    await press();
    assert.equal((await drawnLines(page)).length, before.length + 1, `shortcut ${i}: the line is back`);
  },
  fit: async (page, press, i) => {
    await zoomMenu(page, '#actual-size');
    await press();
    assert.equal((await view(page)).fitted, true, `shortcut ${i}: the view fits`);
  },
  'actual size': async (page, press, i) => {
    await page.click('#fit');
    await press();
    assert.equal((await view(page)).scale, 1, `shortcut ${i}: 100 %`);
  },
  'zoom in': async (page, press, i) => {
    await page.click('#fit');
    const { scale } = await view(page);
    await press();
    assert.ok(Math.abs((await view(page)).scale - 2 * scale) < 1e-9, `shortcut ${i}: twice as large`);
  },
  'zoom out': async (page, press, i) => {
    await page.click('#fit');
    const { scale } = await view(page);
    await press();
    assert.ok(Math.abs((await view(page)).scale - scale / 2) < 1e-9, `shortcut ${i}: half as large`);
  },
  help: async (page, press, i) => {
    await press();
    assert.equal(await page.isVisible('#help'), true, `shortcut ${i}: the help shows`);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#help:not([open])', { state: 'attached' });
  },
};

test('each shortcut of the keyboard\'s table does its action', async (t) => {
  const page = await openPage(t);
  const shortcuts = await page.evaluate(() => window.traxPage.shortcuts());
  for (const [i, shortcut] of shortcuts.entries()) {
    const check = SHORTCUT_CHECKS[shortcut.action];
    assert.ok(check, `shortcut ${i}: no check for the action "${shortcut.action}"`);
    const key = `${shortcut.mod ? `${MOD}+` : ''}${shortcut.shift ? 'Shift+' : ''}${shortcut.key}`;
    await check(page, async () => {
      // From the drawing, with no line waiting for a typed length.
      await page.focus('#drawing');
      await page.keyboard.press('Escape');
      await page.keyboard.press(key);
      await settled(page);
    }, i);
  }
});

test('keys typed in the length and constrain angle fields go to the field, and no shortcut fires', async (t) => {
  const page = await openPage(t);
  const cases = [
    // Keys a number field refuses ('?', '=') reach it too, and stay there.
    { field: '#length', keys: ['1', '0', '?', '=', 'Backspace', '2'], value: '12' },
    { field: '#constrain', keys: ['2', '5', '0', '=', '?', 'Backspace'], value: '25' },
  ];
  for (const [i, c] of cases.entries()) {
    const before = await drawnLines(page);
    await drag(page, { x: 110, y: 330 - 20 * i }, { x: 210, y: 372 - 20 * i });
    const line = await oneNewLine(page, before);
    await zoomMenu(page, '#actual-size');
    const viewBefore = await view(page);
    await page.fill(c.field, '');
    for (const key of c.keys) await page.press(c.field, key);
    await settled(page);
    assert.equal(await page.inputValue(c.field), c.value, `case ${i}: the field holds what was typed`);
    assert.deepEqual(await view(page), viewBefore, `case ${i}: the view did not change`);
    assert.equal(await page.isVisible('#help'), false, `case ${i}: no help`);
    assert.doesNotMatch(await statusOf(page), /^Length:/, `case ${i}: the typed length took no key`);
    assert.equal((await drawnLines(page)).length, before.length + 1, `case ${i}: nothing undone or drawn`);
    await page.press(c.field, 'Enter');
    await settled(page);
    if (c.field === '#length') {
      const sized = await oneNewLine(page, before);
      const length = Math.hypot(sized.x2 - sized.x1, sized.y2 - sized.y1);
      assert.ok(Math.abs(length - Number(c.value)) < 2e-3, `case ${i}: ${length} long`);
      assert.ok(Math.abs(sized.angle - line.angle) < 1e-3, `case ${i}: at ${sized.angle}°`);
    } else {
      const session = await page.evaluate(() => window.traxPage.session());
      assert.match(session.trimEnd().split('\n').pop(), new RegExp(`^pref \\S+ ${c.value}$`), `case ${i}`);
    }
  }
});

test('a picture of the page goes to build/screens/web.png', async (t) => {
  const page = await openPage(t, { width: 1100, height: 820 });
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
  const p = await toPage(page, 431.059, 255.6);
  await page.mouse.move(p.x, p.y);
  mkdirSync(resolve(options.screens), { recursive: true });
  const path = join(resolve(options.screens), 'web.png');
  await page.screenshot({ path, fullPage: true });
  const png = readFileSync(path);
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.ok(png.length > 20000, `${png.length} bytes`);
  writeFileSync(join(work, 'shown'), path);
});

// --- Box pictures whose text fits ---

// Each text of the box picture `svg` (a selector) that passes its rectangle
// in chromium's own measure: an item's (its data-rect), or the caption bar's
// left of the close button. Also how many texts there were.
function textsOutside(page, svg) {
  return page.evaluate((selector) => {
    const root = document.querySelector(selector);
    const outside = [];
    const texts = [...root.querySelectorAll('text')];
    for (const text of texts) {
      const length = text.getComputedTextLength();
      const x = Number(text.getAttribute('x'));
      const anchor = text.getAttribute('text-anchor') || 'start';
      const left = anchor === 'middle' ? x - length / 2 : anchor === 'end' ? x - length : x;
      const item = text.closest('g.item');
      let rect;
      if (item) {
        const [rx, ry, width, height] = item.dataset.rect.split(' ').map(Number);
        rect = { x: rx, y: ry, width, height };
      } else {
        const bar = text.closest('g.caption').querySelector('rect').getBBox();
        const close = text.closest('g.caption').querySelector('rect.close');
        rect = { x: bar.x, y: bar.y, width: (close ? close.getBBox().x : bar.x + bar.width) - bar.x, height: bar.height };
      }
      const baseline = Number(text.getAttribute('y'));
      if (left < rect.x - 1e-3 || left + length > rect.x + rect.width + 1e-3 || baseline > rect.y + rect.height) {
        outside.push(`"${text.textContent}" spans ${left.toFixed(2)} to ${(left + length).toFixed(2)} at ${baseline}, ` +
          `its rectangle ${rect.x} ${rect.y} ${rect.width} ${rect.height}`);
      }
    }
    return { count: texts.length, outside };
  }, svg);
}

// The module's messages, each in an error box: every code of its list, one it
// does not list, and the host's own message, long and with a word no line holds.
const MESSAGE_CODES = ["'!ico'", '-108', "'!doc'", "'!lck'", "'parm'", "'!typ'", "'!pre'", "'!fnd'", "'!hld'", '-1', '-50'];
const BOX_SESSION = ['document 300 200', 'layer Art', 'about',
  ...MESSAGE_CODES.flatMap((code) => [`fail "AI Path Suite" 3 ${code}`, 'down 40 60', 'drag 120 100', 'up 120 100']),
  'string 16050 6 "The host has no document open: Wolfeschlegelsteinhausenbergerdorffvoralternwarengewissenhaft ÆØÅ…—€ and WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW."',
  'fail "AI Hit Test Suite" 0 \'!doc\'', 'move 100 100', ''].join('\n');

test('box pictures: every text stays inside its item in chromium\'s measure, as simhost draws them and as the page shows them', async (t) => {
  // simhost's pictures of the About box and of an error box for each message.
  const session = join(work, 'boxes.session');
  writeFileSync(session, BOX_SESSION);
  const boxes = join(work, 'box-pictures');
  const run = spawnSync(resolve(options.simhost), ['--svg', join(work, 'boxes.svg'), '--boxes', boxes, session], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const pictures = [...run.stdout.matchAll(/drawn in (.*\.svg)$/gm)].map((m) => m[1]);
  assert.equal(pictures.length, 1 + MESSAGE_CODES.length + 1, run.stdout);
  const blank = await browser.context.newPage();
  t.after(() => blank.close());
  for (const [i, file] of pictures.entries()) {
    const svg = readFileSync(file, 'utf8').replace(/^<\?xml[^>]*>\s*/, '');
    await blank.setContent(`<!doctype html><body>${svg}</body>`);
    const { count, outside } = await textsOutside(blank, 'svg');
    assert.ok(count >= 3, `picture ${i}, ${file}: ${count} texts`);
    assert.deepEqual(outside, [], `picture ${i}, ${file}`);
  }

  // The page's own boxes: About, and the error boxes its faults and the locked layer give.
  const page = await openPage(t);
  await page.click('#developer > summary');
  const shows = [
    () => page.click('#about'),
    ...[1, 2, 3].map((index) => async () => {
      await page.selectOption('#fault', { index });
      await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    }),
    async () => {
      await page.selectOption('#fault', { index: 0 });
      await page.check('#lock-layer');
      await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
    },
  ];
  for (const [i, show] of shows.entries()) {
    await show();
    await page.waitForSelector('#box[open]');
    const { count, outside } = await textsOutside(page, '#box-picture svg');
    assert.ok(count >= 3, `box ${i}: ${count} texts`);
    assert.deepEqual(outside, [], `box ${i}`);
    await page.click('#box-close');
    await page.waitForSelector('#box:not([open])', { state: 'attached' });
  }
});

// --- A drag that failed is not announced as a line ---

raceTest('a file opened during a press the program has not answered opens as it is, and the press adds nothing to it', async (t) => {
  const page = await openPage(t);
  const text = 'document 400 300\nlayer Art\nstyle fill none stroke #203040 width 1\npath 10,10 100,10\n';
  const file = join(work, 'opened-during-a-press.session');
  writeFileSync(file, text);
  // The press goes down and drags on the demo; its answers come only after the file is asked for and the press released.
  await page.evaluate(() => window.traxProgram.hold());
  const from = await toPage(page, 110, 330);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(from.x + 60, from.y - 20, { steps: 3 });
  await page.setInputFiles('#open-session', file);
  await page.mouse.move(from.x + 90, from.y - 30);
  await page.mouse.up();
  await page.evaluate(() => window.traxProgram.release());
  await settled(page);
  assert.equal(await page.evaluate(() => window.traxPage.session()), text);
  assert.deepEqual(await drawnLines(page), []);
  assert.equal(await page.locator('#box[open]').count(), 0);
  // And it draws on.
  await drag(page, { x: 200, y: 150 }, { x: 300, y: 200 });
  assert.equal((await drawnLines(page)).length, 1);
});

raceTest('a drag whose points the host failed to store says the line was not drawn and why, keeps Length, and replays natively as a drag that drew no line', async (t) => {
  const page = await openPage(t);
  await page.click('#developer > summary');
  await drag(page, { x: 110, y: 330 }, { x: 210, y: 372 });
  const drawnStatus = await statusOf(page);
  assert.match(drawnStatus, /^Line drawn at 30\.0°/);
  const length = await page.inputValue('#length');
  // The paths the failed drags leave have no length: the page shows no line for them.
  const lines = async () => (await drawnLines(page)).filter((l) => l.x1 !== l.x2 || l.y1 !== l.y2);
  const before = await lines();
  const cases = [
    { index: 1, reason: 'There is not enough memory to complete the operation. (-108)' },
    { index: 2, reason: 'The object or its layer is locked or hidden and cannot be changed. (kcl!)' },
  ];
  for (const [i, c] of cases.entries()) {
    await page.selectOption('#fault', { index: c.index });
    await drag(page, { x: 120, y: 390 }, { x: 40, y: 360 });
    await page.waitForSelector('#box[open]');
    await page.click('#box-close');
    await page.waitForSelector('#box:not([open])', { state: 'attached' });
    assert.equal(await statusOf(page), `The line was not drawn: ${c.reason}`, `case ${i}`);
    assert.equal(await page.inputValue('#length'), length, `case ${i}: Length keeps the last line's`);
    assert.deepEqual(await lines(), before, `case ${i}: no line more`);
  }
  await page.selectOption('#fault', { index: 0 });
  const session = await saved(page, '#save-session');
  const run = spawnSync(resolve(options.simhost), ['--svg', join(work, 'failed-drags.svg'), '--boxes', work, session], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stdout, new RegExp(`: ${before.length} lines drawn, 2 drags drew no line, \\d+ errors reported;`), run.stdout);
});

// --- Layout: a drawing app on a desktop screen and on a phone ---

const SCREENS = [
  { name: 'desktop', width: 1280, height: 800, phone: false },
  { name: 'phone', width: 390, height: 844, phone: true },  // touch, two device pixels to the pixel
  { name: 'the narrowest desktop with the files in the toolbar', width: 1180, height: 720, phone: false },
  { name: 'a small laptop, the files in a menu', width: 1024, height: 768, phone: false },
  { name: 'a phone turned sideways', width: 844, height: 390, phone: true },
];

// The page on `screen`, emulated before it loads so that it lays out as it would there.
function openScreen(t, screen, url = server.url, options = {}) {
  const before = async (page) => {
    if (!screen.phone) return;
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: screen.width, height: screen.height, deviceScaleFactor: 2, mobile: true });
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  };
  return openPage(t, { width: screen.width, height: screen.height }, url, { ...options, before });
}

// What is wrong with the layout as it shows: the page scrolls sideways, the
// drawing has too little of the window, or a control that shows lies outside
// the window or is smaller than `target` pixels.
function layoutProblems(page, target) {
  return page.evaluate((least) => {
    const problems = [];
    const { innerWidth: width, innerHeight: height } = window;
    for (const element of [document.documentElement, document.body]) {
      if (element.scrollWidth > element.clientWidth) problems.push(`${element.localName} scrolls sideways: ${element.scrollWidth} > ${element.clientWidth}`);
    }
    const drawing = document.getElementById('drawing').getBoundingClientRect();
    const seen = Math.max(0, Math.min(drawing.right, width) - Math.max(drawing.left, 0)) *
      Math.max(0, Math.min(drawing.bottom, height) - Math.max(drawing.top, 0));
    if (seen < 0.6 * width * height) problems.push(`the drawing has ${(100 * seen / (width * height)).toFixed(0)} % of the window`);
    // A box or a file input hidden in its label is pressed through the label.
    const controls = document.querySelectorAll('button, input, select, summary, [tabindex="0"]');
    for (const control of controls) {
      const shown = control.closest('label.toggle, label.file, label.check') ?? control;
      if (!shown.checkVisibility({ visibilityProperty: true }) || control.closest('dialog:not([open])')) continue;
      const r = shown.getBoundingClientRect();
      const name = control.id || control.textContent.trim().slice(0, 20) || control.localName;
      if (r.left < 0 || r.top < 0 || r.right > width + 0.5 || r.bottom > height + 0.5) {
        problems.push(`${name} lies outside the window: ${[r.left, r.top, r.right, r.bottom].map(Math.round)}`);
      }
      if (control.id !== 'drawing' && control.id !== 'log' && (r.width < least - 0.5 || r.height < least - 0.5)) {
        problems.push(`${name} is ${r.width.toFixed(0)} × ${r.height.toFixed(0)}`);
      }
    }
    return problems;
  }, target);
}

// The panels that fold controls away: the button that opens each (where it
// shows: the files are a menu only on a narrower screen), and how each closes.
const PANELS = [
  { name: 'zoom menu', panel: '#zoom-menu', button: '#zoom-level', close: (page) => page.keyboard.press('Escape') },
  { name: 'files menu', panel: '#files', button: '#more', close: (page) => page.keyboard.press('Escape') },
  { name: 'developer panel', panel: '#developer .panel', button: '#developer > summary', close: (page) => page.click('#developer > summary') },
  { name: 'help', panel: '#help', button: '#help-button', close: (page) => page.keyboard.press('Escape') },
];

// Where `selector` lies on the screen, and the window's size.
function placeOf(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: window.innerWidth, height: window.innerHeight };
  }, selector);
}

function inside(place) {
  return place.left >= 0 && place.top >= 0 && place.right <= place.width + 0.5 && place.bottom <= place.height + 0.5;
}

test('on a desktop screen and a phone the drawing fills the window, nothing scrolls sideways, and every control and panel lies inside', async (t) => {
  for (const screen of SCREENS) {
    const page = await openScreen(t, screen);
    const target = screen.phone ? 44 : 24;
    assert.deepEqual(await layoutProblems(page, target), [], screen.name);
    for (const [i, p] of PANELS.entries()) {
      if (!await page.isVisible(p.button)) continue;
      await page.click(p.button);
      assert.ok(await page.isVisible(p.panel), `${screen.name}, panel ${i}: the ${p.name} does not open`);
      const place = await placeOf(page, p.panel);
      assert.ok(inside(place), `${screen.name}, panel ${i}: the ${p.name} lies at ${JSON.stringify(place)}`);
      assert.deepEqual(await layoutProblems(page, target), [], `${screen.name}, panel ${i}: the ${p.name} open`);
      await p.close(page);
      assert.ok(await page.isHidden(p.panel), `${screen.name}, panel ${i}: the ${p.name} does not close`);
    }
    // Drawing and a long message change nothing around the drawing.
    const drawing = await placeOf(page, '#drawing');
    await page.evaluate(() => window.traxPage.play('down 110 330\ndrag 210 372\nup 210 372'));
    await page.evaluate(() => { document.getElementById('status').textContent = 'A long message. '.repeat(20); });
    assert.deepEqual(await placeOf(page, '#drawing'), drawing, `${screen.name}: the drawing moved`);
  }
});

// A finger's tap in the middle of `place` ({x, y, width, height}). Two taps on
// one spot within the double-tap time are one gesture to the emulated phone: it waits that long first.
const DOUBLE_TAP_MS = 400;
async function tap(page, place) {
  await page.waitForTimeout(DOUBLE_TAP_MS);
  const cdp = await browser.context.newCDPSession(page);
  const at = { x: place.x + place.width / 2, y: place.y + place.height / 2 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at] });
  await new Promise((resolve) => setTimeout(resolve, 50));  // as long as a finger's tap
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

test('on a phone the Shift and Alt toggles sit at the bottom, within a thumb\'s reach, and hold their key for a finger', async (t) => {
  const page = await openScreen(t, SCREENS[1]);
  const cases = [
    { box: '#hold-shift', label: 'Shift held', drawn: /^drag \S+ \S+ shift$/m },
    { box: '#hold-alt', label: 'Alt held', drawn: /^drag \S+ \S+ alt$/m },
  ];
  for (const [i, c] of cases.entries()) {
    const toggle = page.locator(`label:has(${c.box})`);
    const place = await toggle.boundingBox();
    const { height } = page.viewportSize();
    assert.ok(place.y >= 0.85 * height && place.y + place.height <= height, `case ${i}: at ${JSON.stringify(place)} of ${height}`);
    assert.equal(await page.locator(c.box).getAttribute('id'), c.box.slice(1));
    assert.equal(await page.evaluate((s) => document.querySelector(s).labels[0].textContent.replace(/\s+/g, ' ').trim(), c.box), c.label, `case ${i}`);
    await tap(page, place);
    await page.waitForFunction((s) => document.querySelector(s).checked, c.box)
      .catch(() => assert.fail(`case ${i}: the tap did not turn it on`));
    const from = await toPage(page, 300, 200);
    // In small steps: a fast swipe would be a fling, and the browser takes the next tap as its stop, not a tap.
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [from] });
    for (let k = 1; k <= 6; k += 1) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from.x + 8 * k, y: from.y - 5 * k }] });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
    await settled(page);
    assert.match(await page.evaluate(() => window.traxPage.session()), c.drawn, `case ${i}`);
    await tap(page, place);
    await page.waitForFunction((s) => !document.querySelector(s).checked, c.box)
      .catch(() => assert.fail(`case ${i}: a second tap did not turn it off`));
  }
});

// The About box, and the error box of a host call made to fail. Each shows
// its box, and answers where the focus goes back to when it closes (`before`: what had it before the box).
const BOXES = [
  { name: 'About Trax Tool', show: async (page) => {
    // On a narrower screen About is in the files menu, which closes: the focus goes back to its button.
    const menu = await page.isVisible('#more');
    if (menu) await page.click('#more');
    await page.click('#about');
    return menu ? 'more' : 'about';
  } },
  { name: 'Plug-in Error', show: (page, before) => page.evaluate(async () => {
    await window.traxPage.play('fail "AI Path Suite" 3 -108 every');
    await window.traxPage.play('move 110 330\ndown 110 330\ndrag 210 372\nup 210 372');
  }).then(() => before) },
];

test('the About and error boxes are dialogs inside the window, their pictures scaled to fit, the focus taken in and given back', async (t) => {
  for (const screen of SCREENS) {
    const page = await openScreen(t, screen);
    for (const [i, b] of BOXES.entries()) {
      const before = await page.evaluate(() => document.activeElement.id);
      const focusBack = await b.show(page, before);
      await page.waitForSelector('#box[open]');
      const where = `${screen.name}, box ${i}`;
      assert.equal(await page.textContent('#box-title'), b.name, where);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'box-close', `${where}: the focus is not in the box`);
      const box = await placeOf(page, '#box');
      assert.ok(inside(box), `${where}: the box lies at ${JSON.stringify(box)}`);
      const picture = await placeOf(page, '#box-picture svg');
      assert.ok(picture.left >= box.left && picture.right <= box.right && picture.top >= box.top, `${where}: the picture ${JSON.stringify(picture)} is cut by the box ${JSON.stringify(box)}`);
      assert.ok(await page.evaluate(() => { const d = document.getElementById('box'); return d.scrollWidth <= d.clientWidth; }), `${where}: the box scrolls sideways`);
      const close = await placeOf(page, '#box-close');
      assert.ok(inside(close), `${where}: Close lies at ${JSON.stringify(close)}`);
      assert.ok(await page.evaluate(() => document.getElementById('box').matches(':modal')), `${where}: the box is not modal`);
      await page.keyboard.press('Escape');
      await page.waitForSelector('#box:not([open])', { state: 'attached' });
      const back = await page.evaluate(() => document.activeElement.id);
      assert.equal(back, focusBack, `${where}: the focus went to ${back}`);
    }
  }
});

test('a first visitor sees the help once, with the touch equivalents, and ?help=0 keeps it closed', async (t) => {
  const own = await servePage(pageDir);  // an address of its own: nothing stored for it yet
  t.after(() => own.close());
  const cases = [
    { url: `${own.url}?help=0`, shows: false },
    { url: own.url, shows: true },
    { url: own.url, shows: false },  // seen once: not again
  ];
  for (const [i, c] of cases.entries()) {
    const page = await openScreen(t, SCREENS[1], c.url, { firstVisit: true });
    assert.equal(await page.isVisible('#help'), c.shows, `case ${i}`);
    if (!c.shows) continue;
    assert.equal(await page.evaluate(() => document.activeElement.id), 'help-close', `case ${i}: the focus is not in the help`);
    const text = (await page.textContent('#help')).replace(/\s+/g, ' ');
    for (const words of ['Shift', 'Alt', 'Length', 'pinch', 'two fingers', 'Ctrl']) assert.ok(text.includes(words), `case ${i}: no "${words}" in ${text}`);
    assert.ok(inside(await placeOf(page, '#help')), `case ${i}: the help lies outside the window`);
    await page.click('#help-close');
    assert.equal(await page.isHidden('#help'), true, `case ${i}`);
  }
});

test('the page follows the system\'s dark scheme and its wish for less motion', async (t) => {
  const page = await openPage(t);
  const look = () => page.evaluate(() => {
    const luminance = (colour) => {
      const [r, g, b] = colour.match(/[\d.]+/g).map(Number);
      return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
    };
    const menu = document.getElementById('zoom-menu');
    menu.showPopover();
    const motion = getComputedStyle(menu).animationName;
    menu.hidePopover();
    const style = getComputedStyle(document.getElementById('topbar'));
    return { ground: luminance(style.backgroundColor), ink: luminance(style.color), motion };
  });
  const cases = [
    { media: { colorScheme: 'light', reducedMotion: 'no-preference' }, dark: false, motion: 'appear' },
    { media: { colorScheme: 'dark', reducedMotion: 'no-preference' }, dark: true, motion: 'appear' },
    { media: { colorScheme: 'dark', reducedMotion: 'reduce' }, dark: true, motion: 'none' },
  ];
  for (const [i, c] of cases.entries()) {
    await page.emulateMedia(c.media);
    const seen = await look();
    assert.equal(seen.ground < 0.3, c.dark, `case ${i}: ${JSON.stringify(seen)}`);
    assert.ok(Math.abs(seen.ground - seen.ink) > 0.5, `case ${i}: too little contrast: ${JSON.stringify(seen)}`);
    assert.equal(seen.motion, c.motion, `case ${i}`);
  }
});

test('from the keyboard the menus open, their items are reached and pressed, and the focus shows on every control reached', async (t) => {
  const page = await openScreen(t, SCREENS[3]);  // the files in a menu too
  const focused = () => page.evaluate(() => document.activeElement.id);
  const cases = [
    { button: 'zoom-level', item: 'actual-size', check: async () => (await view(page)).scale === 1 },
    { button: 'more', item: 'start-again', check: async () => /^Ready/.test(await statusOf(page)) },
  ];
  for (const [i, c] of cases.entries()) {
    await page.click('#fit');
    await page.focus(`#${c.button}`);
    await page.keyboard.press('Enter');
    let steps = 0;
    while (await focused() !== c.item && steps < 10) {
      await page.keyboard.press('Tab');
      steps += 1;
    }
    assert.equal(await focused(), c.item, `case ${i}: Tab from the menu's button does not reach ${c.item}`);
    await page.keyboard.press('Enter');
    assert.ok(await c.check(), `case ${i}: ${c.item} did nothing`);
    assert.equal(await page.isVisible(`#${c.item}`), false, `case ${i}: the menu stays open`);
    assert.equal(await focused(), c.button, `case ${i}: the focus is not back on the menu's button`);
  }
  // Whatever Tab reaches shows that it has the focus: an outline on it, or on the label that draws it.
  const unmarked = [];
  for (let i = 0; i < 25; i += 1) {
    await page.keyboard.press('Tab');
    const seen = await page.evaluate(() => {
      const control = document.activeElement;
      if (control === document.body) return { outline: 'past the last control' };
      const drawn = control.closest('label.toggle, label.file') ?? control;
      return { id: control.id || control.localName, outline: getComputedStyle(drawn).outlineStyle };
    });
    if (seen.outline === 'none') unmarked.push(seen.id);
  }
  assert.deepEqual(unmarked, []);
});
