// Pictures of the page for the documentation, each with two lines drawn on the
// demo, the second from the cube's corner, as a user draws them:
//   docs/page-desktop.png  1280 × 800, a mouse
//   docs/page-phone.png    390 × 844, a finger, two device pixels to the pixel
// From the checkout, after `make web` and `make web-test-deps`:
//   node tests/web/screenshots.mjs [--page build/web] [--out docs]
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { builtPage, openBrowser, servePage } from './browser.mjs';

const checkout = resolve(fileURLToPath(import.meta.url), '../../..');
const { values: options } = parseArgs({
  options: {
    page: { type: 'string', default: join(checkout, 'build/web') },
    out: { type: 'string', default: join(checkout, 'docs') },
  },
});
const pageDir = builtPage(options.page, ['index.html', 'trax.wasm']);

const SCREENS = [
  { file: 'page-desktop.png', width: 1280, height: 800, phone: false },
  { file: 'page-phone.png', width: 390, height: 844, phone: true },
];
// In document units (y up): from open space, and from the cube's corner.
const STROKES = [[{ x: 110, y: 330 }, { x: 210, y: 372 }], [{ x: 431.059, y: 255.6 }, { x: 470, y: 330 }]];
const STEPS = 8;

// Document units to the page's pixels.
function toPage(page, { x, y }) {
  return page.evaluate(([px, py]) => {
    const svg = document.querySelector('#drawing svg');
    const point = new DOMPoint(px, svg.viewBox.baseVal.height - py).matrixTransform(svg.getScreenCTM());
    return { x: point.x, y: point.y };
  }, [x, y]);
}

// A press, a drag in steps and a release: with the mouse, or a finger on a phone.
async function stroke(page, cdp, phone, from, to) {
  const a = await toPage(page, from);
  const b = await toPage(page, to);
  const along = [...Array(STEPS + 1).keys()].map((k) => ({ x: a.x + (b.x - a.x) * k / STEPS, y: a.y + (b.y - a.y) * k / STEPS }));
  if (phone) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [along[0]] });
    for (const p of along.slice(1)) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [p] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    for (const p of along.slice(1)) await page.mouse.move(p.x, p.y);
    await page.mouse.up();
  }
  await page.evaluate(() => window.traxPage.idle());
}

const browser = await openBrowser();
const server = await servePage(pageDir);
try {
  mkdirSync(options.out, { recursive: true });
  for (const screen of SCREENS) {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: screen.width, height: screen.height });
    const cdp = await browser.context.newCDPSession(page);
    if (screen.phone) {
      await cdp.send('Emulation.setDeviceMetricsOverride', { width: screen.width, height: screen.height, deviceScaleFactor: 2, mobile: true });
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
    await page.goto(`${server.url}?help=0`);
    await page.waitForSelector('body[data-ready="true"]');
    for (const [from, to] of STROKES) await stroke(page, cdp, screen.phone, from, to);
    const path = join(options.out, screen.file);
    await page.screenshot({ path });
    console.log(`${path}: ${screen.width} × ${screen.height}${screen.phone ? ', two device pixels to the pixel' : ''}`);
    await page.close();
  }
} finally {
  server.close();
  await browser.close();
}
