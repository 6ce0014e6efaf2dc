// The page's speed in the system's chromium (headless, through playwright-core
// as tests/web installs it): the size of the program, its first load from a
// local server, a pointer move and a drag over a document of 10 000 paths,
// from the event to the next paint, the worker's round trip and the
// WebAssembly call inside it, the
// opening of and pointer moves over documents of 1 000 to 100 000 paths, and
// opening the largest session the bounds on sessions allow.
//   node bench/web/page-bench.mjs PAGE_DIR BENCHMARKS.md RESULT.json [--sizes]
// Prints the rows and writes them into BENCHMARKS.md as its section "The page
// in a browser" (replacing the one there). With --sizes, only the table by
// the size of the drawing, printed, BENCHMARKS.md left as it is. Measures;
// asserts nothing.
import { readFileSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { resolve } from 'node:path';
import { openBrowser, servePage } from '../../tests/web/browser.mjs';

const arguments_ = process.argv.slice(2);
const sizesOnly = arguments_.includes('--sizes');
const [pageDir, benchmarksPath, resultPath] = arguments_.filter((a) => a !== '--sizes').map((p) => resolve(p));
if (!resultPath) {
  console.error('usage: page-bench.mjs PAGE_DIR BENCHMARKS.md RESULT.json [--sizes]');
  process.exit(2);
}

const LOADS = 7;
const MOVES = 400;
const DRAG_STEPS = 200;
const PATHS = 10000;
// The drawings of the size table: each opened SIZE_OPENS times, then SIZE_MOVES moves over it.
// The page draws consecutive paths in batches, one element per style in
// each; the last drawing alternates two styles, so that a batch ends wherever
// a path meets one of the other style drawn before it.
const SIZES = [{ paths: 1000, styles: 1 }, { paths: 10000, styles: 1 }, { paths: 100000, styles: 1 }, { paths: 100000, styles: 2 }];
const SIZE_OPENS = 5;
const SIZE_MOVES = 200;
// The bounds of simhost/formats/Budget.h: a session's bytes, one line's, and
// the points of all its paths; the session opened is just under them, its
// grid some 3 000 guide lines (of 4 096).
const SESSION_BYTES = 16 << 20;
const LINE_BYTES = 65536;
const SESSION_POINTS = 1 << 20;
const GRID_SPACING = 2.5;

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// Numbers in [0, 1) that are the same for the same seed, run after run.
function seeded(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

// `paths` short two-point paths spread over the artboard, the same each run,
// and a layer above them to draw in. The density grows with the count. With
// two `styles`, every other path has a second colour.
function largeSession(paths = PATHS, styles = 1) {
  const random = seeded(20240607);
  const lines = ['document 1600 1000', 'layer Paths', 'style stroke #6b7b8c width 1'];
  for (let i = 0; i < paths; i += 1) {
    const x = (random() * 1560 + 20).toFixed(2);
    const y = (random() * 960 + 20).toFixed(2);
    const dx = (random() * 40 - 20).toFixed(2);
    const dy = (random() * 40 - 20).toFixed(2);
    if (styles > 1) lines.push(`style stroke ${i % 2 === 0 ? '#6b7b8c' : '#8c6b7b'} width 1`);
    lines.push(`path ${x},${y} ${(Number(x) + Number(dx)).toFixed(2)},${(Number(y) + Number(dy)).toFixed(2)}`);
  }
  lines.push('layer Drawing', 'style stroke #1d3557 width 2');
  return lines.join('\n') + '\n';
}

// Paths of as many points as a line holds (a random walk over the artboard,
// three decimals to a number), until the session is as large as a session
// may be or holds as many points as it may; and a fine grid.
function largestSession() {
  const random = seeded(19700101);
  const head = ['document 1600 1000', `grid isometric ${GRID_SPACING}`, 'layer Paths', 'style fill none stroke #6b7b8c width 0.5'];
  const lines = [...head];
  let bytes = head.join('\n').length + 1;
  let points = 0;
  for (;;) {
    let x = random() * 1600;
    let y = random() * 1000;
    let path = 'path';
    let pathPoints = 0;
    while (path.length < LINE_BYTES - 32 && points + pathPoints < SESSION_POINTS) {
      x = Math.min(1599, Math.max(1, x + random() * 20 - 10));
      y = Math.min(999, Math.max(1, y + random() * 20 - 10));
      path += ` ${x.toFixed(3)},${y.toFixed(3)}`;
      pathPoints += 1;
    }
    if (pathPoints < 2 || bytes + path.length + 1 > SESSION_BYTES) break;
    lines.push(path);
    bytes += path.length + 1;
    points += pathPoints;
  }
  return { text: lines.join('\n') + '\n', paths: lines.length - head.length, points, bytes };
}

// Records, for every pointer event the drawing handles, the time from the
// event to the first task after the frame that follows the program's answer
// (its paint), and from the handler's start to the same point; the page
// records its calls' round trips to the worker and their WebAssembly times.
function instrument() {
  const samples = [];
  const channel = new MessageChannel();
  let painting = [];
  let frameStart = 0;
  channel.port1.onmessage = () => {
    const now = performance.now();
    // The page's own work: the handler to its answer in the document, and the frame's style, layout and paint.
    const render = now - frameStart;
    for (const s of painting) {
      samples.push({ fromEvent: now - s.stamp, fromHandler: now - s.start, pageWork: s.applied - s.start + render, call: s.call, roundTrip: s.roundTrip });
    }
    painting = [];
  };
  let event = null;  // the pointer event whose answer the page waits for
  // The event the page's handler takes: the move as it comes where the browser tells of it.
  const move = 'onpointerrawupdate' in window ? 'pointerrawupdate' : 'pointermove';
  window.addEventListener(move, (e) => { event = { stamp: e.timeStamp, start: performance.now() }; }, { capture: true });
  window.traxPage.onUpdate(() => {
    if (!event) return;
    const { timings, roundTrips } = window.traxPage;
    painting.push({ ...event, applied: performance.now(), call: timings[timings.length - 1], roundTrip: roundTrips[roundTrips.length - 1] });
    event = null;
    requestAnimationFrame(() => {
      frameStart = performance.now();
      channel.port2.postMessage(0);
    });
  });
  window.benchSamples = samples;
}

// Opens `text` through the page's own call; the time the call took (the page
// builds its elements in it), the WebAssembly call's share, and the time to
// the first task after the next frame's paint (the drawing shown); and
// whether the session played whole, or the error it stopped at.
async function openInPage(text) {
  const started = performance.now();
  const scene = await window.traxPage.openSession(text);
  const returned = performance.now();
  const call = window.traxPage.timings[window.traxPage.timings.length - 1];
  await new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(0);
  }));
  return {
    ms: returned - started,
    toPaint: performance.now() - started,
    call,
    arts: scene ? scene.arts.length : 0,
    ok: Boolean(scene && scene.ok),
    error: scene ? scene.error : document.getElementById('status').textContent,
  };
}

// The browser first: a skip then leaves no server behind.
const browser = await openBrowser();
const server = await servePage(pageDir);
const results = { loadAverage: loadavg() };
try {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width: 1280, height: 900 });
  const cdp = await browser.context.newCDPSession(page);
  // A first visit: the page's service worker, there from the run before, stays out of the loads.
  await cdp.send('Network.enable');
  await cdp.send('Network.setBypassServiceWorker', { bypass: true });

  // First load: an empty cache each time, to the page ready to draw.
  const loads = [];
  for (let i = 0; i < (sizesOnly ? 1 : LOADS); i += 1) {
    await cdp.send('Network.clearBrowserCache');
    await page.goto('about:blank');
    await page.goto(`${server.url}?help=0`);  // the help a first visitor sees would stand over the drawing
    await page.waitForSelector('body[data-ready="true"]', { timeout: 15000 });
    loads.push(Number(await page.getAttribute('body', 'data-ready-at')));
  }
  results.loadMs = { median: percentile(loads, 50), max: Math.max(...loads), runs: loads };

  // The large document.
  if (!sizesOnly) results.open = await page.evaluate(openInPage, largeSession());
  await page.evaluate(instrument);

  const box = await page.locator('#picture svg').first().boundingBox();
  const at = (u, v) => ({ x: box.x + box.width * u, y: box.y + box.height * v });
  // The program's answer shown, and the frame after it.
  const settle = () => page.evaluate(async () => {
    await window.traxPage.idle();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  });

  // Moves over the whole drawing, over art and between it: the samples.
  const moveOver = async (count) => {
    for (let i = 0; i < count; i += 1) {
      const p = at(0.05 + 0.9 * ((i * 37) % count) / count, 0.05 + 0.9 * ((i * 91) % count) / count);
      await page.mouse.move(p.x, p.y);
      await settle();
    }
    return page.evaluate(() => window.benchSamples.splice(0));
  };
  const moves = sizesOnly ? [] : await moveOver(MOVES);

  // A long drag: the line is drawn again at every step.
  const start = at(0.3, 0.6);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 1; i <= (sizesOnly ? 0 : DRAG_STEPS); i += 1) {
    const p = at(0.3 + 0.4 * i / DRAG_STEPS, 0.6 - 0.3 * i / DRAG_STEPS);
    await page.mouse.move(p.x, p.y);
    await settle();
  }
  await page.mouse.up();
  const drags = await page.evaluate(() => window.benchSamples.splice(0));

  // The size table: each drawing opened a few times, then moves over the last opening.
  results.sizes = [];
  for (const { paths, styles } of SIZES) {
    const text = largeSession(paths, styles);
    const opens = [];
    for (let i = 0; i < SIZE_OPENS; i += 1) opens.push(await page.evaluate(openInPage, text));
    if (opens.some((o) => !o.ok || o.arts !== paths)) throw new Error(`the ${paths}-path drawing did not open: ${JSON.stringify(opens)}`);
    await page.evaluate(() => window.benchSamples.splice(0));
    results.sizes.push({ paths, styles, opens, moves: await moveOver(SIZE_MOVES) });
  }

  const summary = (samples) => ({
    count: samples.length,
    p95FromEvent: percentile(samples.map((s) => s.fromEvent), 95),
    medianWait: percentile(samples.map((s) => s.fromEvent - s.fromHandler), 50),
    p95Wait: percentile(samples.map((s) => s.fromEvent - s.fromHandler), 95),
    p95FromHandler: percentile(samples.map((s) => s.fromHandler), 95),
    medianFromHandler: percentile(samples.map((s) => s.fromHandler), 50),
    p95PageWork: percentile(samples.map((s) => s.pageWork), 95),
    medianPageWork: percentile(samples.map((s) => s.pageWork), 50),
    p95Call: percentile(samples.map((s) => s.call).filter(Number.isFinite), 95),
    medianCall: percentile(samples.map((s) => s.call).filter(Number.isFinite), 50),
    p95RoundTrip: percentile(samples.map((s) => s.roundTrip).filter(Number.isFinite), 95),
    medianRoundTrip: percentile(samples.map((s) => s.roundTrip).filter(Number.isFinite), 50),
  });
  results.moves = summary(moves);
  results.drags = summary(drags);
  for (const size of results.sizes) {
    const median = (key) => percentile(size.opens.map((o) => o[key]), 50);
    size.open = { toPaint: median('toPaint'), ms: median('ms'), call: median('call'), slowest: Math.max(...size.opens.map((o) => o.toPaint)) };
    size.moves = summary(size.moves);
  }

  // The largest session: from the call to the next paint, and inside the WebAssembly call.
  if (!sizesOnly) {
    const largest = largestSession();
    results.largest = await page.evaluate(openInPage, largest.text);
    results.largest.guides = await page.evaluate(() => document.querySelectorAll('#picture svg #guides line').length);
    Object.assign(results.largest, { paths: largest.paths, points: largest.points, bytes: largest.bytes });
  }
  results.chromium = await browser.context.browser()?.version() ?? (await page.evaluate(() => navigator.userAgent));
} finally {
  await browser.close();
  server.close();
}

const wasm = readFileSync(resolve(pageDir, 'trax.wasm'));
results.wasmBytes = wasm.length;
results.wasmGzipBytes = gzipSync(wasm, { level: 9 }).length;
results.scriptBytes = statSync(resolve(pageDir, 'trax.js')).size;
writeFileSync(resultPath, JSON.stringify(results, null, 2) + '\n');

const ms = (v) => `${v.toFixed(2)} ms`;
const kb = (v) => `${(v / 1024).toFixed(0)} KiB`;
const rows = sizesOnly ? [] : [
  ['WebAssembly program (trax.wasm)', kb(results.wasmBytes), `${kb(results.wasmGzipBytes)} gzipped; goal 1 MB or less; trax.js ${kb(results.scriptBytes)}`],
  ['First load, empty cache, to ready', ms(results.loadMs.median), `median of ${LOADS}, slowest ${ms(results.loadMs.max)}; goal 1 s or less`],
  ['Pointer move, 10 000 paths: the page\'s work, p95', ms(results.moves.p95PageWork), `median ${ms(results.moves.medianPageWork)}; ${results.moves.count} moves; goal 8 ms`],
  ['Pointer move, 10 000 paths: handler to paint, p95', ms(results.moves.p95FromHandler), `median ${ms(results.moves.medianFromHandler)}; with the wait for the next 60 Hz frame`],
  ['Pointer move, 10 000 paths: worker round trip, p95', ms(results.moves.p95RoundTrip), `median ${ms(results.moves.medianRoundTrip)}; from the call's post to its answer on the page's main thread`],
  ['Pointer move, 10 000 paths: WebAssembly call, p95', ms(results.moves.p95Call), `median ${ms(results.moves.medianCall)}; goal 2 ms`],
  ['Pointer move, 10 000 paths: event to paint, p95', ms(results.moves.p95FromEvent), `of which the event waited for its handler: median ${ms(results.moves.medianWait)}`],
  ['Drag step, 10 000 paths: the page\'s work, p95', ms(results.drags.p95PageWork), `median ${ms(results.drags.medianPageWork)}; ${results.drags.count} steps, the line drawn again at each; goal 8 ms`],
  ['Drag step, 10 000 paths: handler to paint, p95', ms(results.drags.p95FromHandler), `median ${ms(results.drags.medianFromHandler)}; with the wait for the next 60 Hz frame`],
  ['Drag step, 10 000 paths: worker round trip, p95', ms(results.drags.p95RoundTrip), `median ${ms(results.drags.medianRoundTrip)}`],
  ['Drag step, 10 000 paths: WebAssembly call, p95', ms(results.drags.p95Call), `median ${ms(results.drags.medianCall)}`],
  ['Drag step, 10 000 paths: event to paint, p95', ms(results.drags.p95FromEvent), `of which the event waited for its handler: median ${ms(results.drags.medianWait)}`],
  ['Opening the 10 000-path document', ms(results.open.ms), `of which the WebAssembly call ${ms(results.open.call)}`],
  ['Opening the largest session, to paint', ms(results.largest.toPaint),
    `of which the WebAssembly call ${ms(results.largest.call)}; ${(results.largest.bytes / 1048576).toFixed(2)} MiB: `
    + `${results.largest.paths} paths, ${results.largest.points} points, ${results.largest.guides} guide lines`
    + (results.largest.ok ? '' : `; refused: ${results.largest.error}`)],
];
function markdownTable(head, body) {
  const widths = head.map((_, i) => Math.max(...[head, ...body].map((r) => r[i].length)));
  const line = (r) => `| ${r.map((c, i) => c.padEnd(widths[i])).join(' | ')} |`;
  return [line(head), `|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`, ...body.map(line)].join('\n');
}
const table = markdownTable(['figure', 'value', 'note'], rows);
const count = (n) => n.toLocaleString('en').replace(/,/g, ' ');
const sizeTable = markdownTable(
  ['paths', 'open, to paint', 'of which openSession', 'of which WebAssembly', 'move: the page\'s work, p95', 'move: handler to paint, p95', 'move: WebAssembly, p95'],
  results.sizes.map((size) => [
    `${count(size.paths)}${size.styles > 1 ? ', two styles alternating' : ''}`, ms(size.open.toPaint), ms(size.open.ms), ms(size.open.call),
    `${ms(size.moves.p95PageWork)} (median ${ms(size.moves.medianPageWork)})`,
    `${ms(size.moves.p95FromHandler)} (median ${ms(size.moves.medianFromHandler)})`, ms(size.moves.p95Call),
  ]));
if (!sizesOnly) console.log(table);
console.log(sizeTable);
if (sizesOnly) process.exit(0);

const largest = results.sizes.filter((size) => size.styles === 1).pop();
const share = (part, whole) => `${Math.round((100 * part) / whole)} %`;
const HEADING = '## The page in a browser';
const section = `${HEADING}

Measured by \`make bench\` (\`bench/web/page-bench.mjs\`) in ${results.chromium}, headless, on the page
served from \`build/web\` by python's http.server on 127.0.0.1. Written by that script; do not edit by hand.

${table}

By the size of the drawing (goals: opening 100 000 paths in 1 s or less; a pointer move over it 8 ms or less at p95, the page's work):

${sizeTable}

- First load: from the start of navigation, with the browser's cache emptied, to the page ready to draw (the program fetched, compiled and started, the demo played and shown).
- Pointer events: ${MOVES} moves spread over the drawing, then a drag of ${DRAG_STEPS} steps, over ${count(PATHS)} two-point paths in one layer, each event sent through the browser's input pipeline (as a mouse's are) and followed by one frame. "Handler to paint" runs from the moment the page's handler starts to the first task after the paint of the frame that follows the program's answer: the page's work for the event (the call's round trip to the program's worker, the changed elements, style, layout and paint). "Event to paint" runs from the event's time stamp instead. Headless chromium draws frames at the 60 Hz pace it keeps without a screen and holds a \`pointermove\` until its next frame; the benchmark sends each event just after a frame. The page takes a move as chromium tells of it (\`pointerrawupdate\`, not held): its handler runs at once and the program's answer comes from the worker well before that next frame, which paints it. So "handler to paint" holds the wait for that frame (up to 16.7 ms at 60 Hz, 8.3 ms on a 120 Hz screen), and "event to paint" is what the user waits. "The page's work" leaves that wait out: from the handler's start to the program's answer in the document (the round trip and the changed elements), plus the frame's own style, layout and paint (from its \`requestAnimationFrame\` to the first task after it). The goal of 8 ms is on that: the page's work fits in a frame of a 120 Hz screen, and the answer is shown by the frame after the event, as a page that handled the held \`pointermove\` at once would show it. The worker round trip runs from the call's message to the worker to its answer on the page's main thread; the WebAssembly call, inside it, is the program's own work for the event (playing the session line and answering what changed).
- By the size: the drawing (two-point paths as above, denser as they are more, of one style, or of two alternating, which the page draws in batches of an element per style) opened ${SIZE_OPENS} times through the page's own \`openSession\`, the median shown. "Open, to paint" runs from that call to the first task after the next frame's paint, the drawing shown; "of which openSession" is the call alone (the program's answer, then the page's elements built from it and put in place), and "of which WebAssembly" the call into the program within it. Then ${SIZE_MOVES} pointer moves over the drawing, measured as above.
- Of opening the largest drawing of one style, the call into the program takes ${share(largest.open.call, largest.open.toPaint)} and the rest of \`openSession\` (parsing the answer, building the elements, one per art or one per run of alike paths, and putting them in place) ${share(largest.open.ms - largest.open.call, largest.open.toPaint)}; style, layout and paint of those elements take the remaining ${share(largest.open.toPaint - largest.open.ms, largest.open.toPaint)}.
- The machine's load average when the run began (1, 5 and 15 minutes): ${results.loadAverage.map((v) => v.toFixed(2)).join(', ')}, on ${cpus().length} cores shared with other work; the figures move with it.
- The largest session: a session file just under the bounds on a session's bytes (${SESSION_BYTES >> 20} MiB) and on its paths' points (${SESSION_POINTS.toLocaleString('en').replace(/,/g, ' ')}), of paths with as many points as a line may hold (${LINE_BYTES} bytes), over a grid of guides ${GRID_SPACING} apart, opened with the page's own call, timed to the next paint.
- Raw results: \`build/bench/web.json\`.
`;
let text = readFileSync(benchmarksPath, 'utf8');
const from = text.indexOf(HEADING);
if (from >= 0) {
  const next = text.indexOf('\n## ', from + HEADING.length);
  text = text.slice(0, from) + (next >= 0 ? text.slice(next + 1) : '');
}
writeFileSync(benchmarksPath, `${text.trimEnd()}\n\n${section}`);
