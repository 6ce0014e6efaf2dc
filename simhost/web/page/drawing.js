// The drawing: the program's picture as an <svg> with one group per layer
// and one element per art. Session lines go to the program, and its answer
// says which art changed: only those elements are drawn again. The program
// gives each art as data (its element, the attributes that place it, its
// text, and its style as an index into a table of styles it sends once), so
// the page builds the elements without reading any picture's text.
//
// A drawing opened with many paths would make as many elements, and the
// browser's building, style, layout and paint of them is most of the
// opening's time. So consecutive unfilled paths in a layer, as opened, are
// drawn in batches: one <path> (a "run") for each style of a batch, its
// outlines one over the other, the runs in the order their styles came. A
// path joins its style's run only when its paint meets none of the art in
// the runs drawn above that one, so the picture stays the program's. An art
// of a batch that changes, or that another art goes just above, first splits
// the batch there.
import { call, onRestart, Refused, request, Stopped } from './bridge.js';
import { queueBoxes, releaseBoxes } from './boxes.js';
import { showCursor, forgetCursor } from './cursor.js';
import { pictureElement } from './pictures.js';
import { appendLog, say, showError } from './status.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const picture = document.getElementById('picture');  // holds the <svg>

let svg = null;             // the drawing's <svg>
let size = { width: 0, height: 0 };  // of the artboard, in document units
let tolerance = null;       // the hit test's, as the session opened left it, in document units
let styles = [];            // the program's table of styles: each art's presentation attributes, by index
let layerGroups = [];       // one <g> per layer, bottom first
let artElements = new Map();  // art id -> its element
const places = new Map();   // art id -> {layer, below}: where its element belongs in the picture
const batchOf = new Map();  // art id -> the batch of two or more it is drawn in: {arts, elements}
let lifted = null;          // an <svg> over the picture for the art a press changes
let liftedIds = null;       // during a press: the ids of the art it changed
let last = null;            // the last update: layers, current layer, undo and redo steps
let kept = null;            // the session of the drawing shown, as the program holds it (null: none yet)
let opening = 0;            // opens under way: the drawing takes no input meanwhile
const openListeners = [];
const resetListeners = [];
const updateListeners = [];

function setAttributes(element, attributes) {
  for (const name in attributes) element.setAttribute(name, attributes[name]);
}

// An art's own element; an art that draws nothing (hidden art, an empty
// path) keeps its place with an empty group.
function artElement(art) {
  if (!art.element) return document.createElementNS(SVG_NS, 'g');
  const element = document.createElementNS(SVG_NS, art.element);
  if (art.line) element.setAttribute('class', 'trax-line');
  setAttributes(element, art.place);
  setAttributes(element, styles[art.style]);
  if (art.text !== undefined) element.textContent = art.text;
  return element;
}

// An unfilled path with no class of its own (the tool's lines keep theirs) may join a run.
function runnable(art) {
  return art.element === 'path' && !art.line && styles[art.style].fill === 'none';
}

// A batch holds at most this many arts: the work of splitting one, or of
// asking whether an art may join it, stays small.
const BATCH_ARTS = 256;

// The box a path's paint may reach: its outline's, widened by the stroke (a
// miter join reaches out at most twice its width, a square cap less). Kept
// on the art once asked for: most art of a drawing of one style never is.
function paintBox(art) {
  if (!art.paintBox) {
    const reach = 2 * (Number(styles[art.style]['stroke-width']) || 0);
    const [left, top, right, bottom] = art.box;
    art.paintBox = [left - reach, top - reach, right + reach, bottom + reach];
  }
  return art.paintBox;
}

function meet(a, b) {
  const [p, q] = [paintBox(a), paintBox(b)];
  return p[0] <= q[2] && q[0] <= p[2] && p[1] <= q[3] && q[1] <= p[3];
}

// Whether `art` may go into its style's run in `batch`, the run at `at`:
// below the runs after that one, whose art it must not meet. A style new to
// the batch (`at` -1) gets a run on top.
function fits(batch, at, art) {
  return at < 0 || batch.runs.slice(at + 1).every((run) => run.arts.every((other) => !meet(art, other)));
}

// `arts` of a layer, in paint order, as batches; an art that may join no run is a batch of its own.
function intoBatches(arts) {
  const batches = [];
  let batch = null;
  for (const art of arts) {
    if (!runnable(art)) {
      batches.push({ arts: [art], runs: [] });
      batch = null;
      continue;
    }
    let at = batch ? batch.runs.findIndex((run) => run.style === art.style) : -1;
    if (!batch || batch.arts.length === BATCH_ARTS || !fits(batch, at, art)) {
      batch = { arts: [], runs: [] };
      batches.push(batch);
      at = -1;
    }
    if (at < 0) {
      at = batch.runs.length;
      batch.runs.push({ style: art.style, arts: [] });
    }
    batch.arts.push(art);
    batch.runs[at].arts.push(art);
  }
  return batches;
}

// A batch's elements: an art alone, its own; else one per run, a run of one
// art as that art's element.
function drawBatch({ arts, runs }) {
  if (arts.length === 1) return [ownElement(arts[0])];
  const elements = runs.map((run) => {
    if (run.arts.length === 1) return artElement(run.arts[0]);
    const element = document.createElementNS(SVG_NS, 'path');
    element.dataset.run = String(run.arts[0].id);
    element.setAttribute('d', run.arts.map((art) => art.place.d).join(' '));
    setAttributes(element, styles[run.style]);
    return element;
  });
  const batch = { arts, elements };
  for (const art of arts) batchOf.set(art.id, batch);
  return elements;
}

const drawArts = (arts) => intoBatches(arts).flatMap(drawBatch);

// Draws `batch`'s arts again, as batches made within each of `parts` (which cut its arts in order).
function rebatch(batch, parts) {
  for (const art of batch.arts) batchOf.delete(art.id);
  batch.elements[0].before(...parts.flatMap(drawArts));
  for (const element of batch.elements) element.remove();
}

// Splits `id`'s batch after it: the arts above it go to batches of their own.
function splitAfter(id) {
  const batch = batchOf.get(id);
  const at = batch.arts.findIndex((art) => art.id === id) + 1;
  if (at < batch.arts.length) rebatch(batch, [batch.arts.slice(0, at), batch.arts.slice(at)]);
}

// Takes `id` out of its batch, the arts below and above it staying where
// they were: it is then drawn by an element of its own.
function leaveBatch(id) {
  const batch = batchOf.get(id);
  if (!batch) return;
  const at = batch.arts.findIndex((art) => art.id === id);
  rebatch(batch, [batch.arts.slice(0, at), [batch.arts[at]], batch.arts.slice(at + 1)]);
}

function ownElement(art) {
  const element = artElement(art);
  artElements.set(art.id, element);
  return element;
}

// The element an art goes just after to be drawn above art `id`.
function elementOf(id) {
  if (batchOf.has(id)) splitAfter(id);
  const batch = batchOf.get(id);
  return batch ? batch.elements[batch.elements.length - 1] : artElements.get(id);
}

// A fresh program over `text` (or the promise a function gives of it, asked
// for once the drawing takes no more input), all or nothing: the scene it answers once it
// shows, or the scene of a session that stopped at an error (scene.ok false),
// after the drawing shown before, and its session, came back. Null when the
// call failed (which leaves the drawing before, or none) or was stopped (the
// bridge's restart brings the drawing before back).
export function openScene(text) {
  return open('trax_open', text, false);
}

// The same for the session of a link's fragment, which the program's worker
// unpacks; rejects with Refused when the link holds none.
export function openLinkScene(fragment) {
  return open('open_link', fragment, false);
}

// `source`: the text, or a function that gives its promise (asked for once
// the drawing takes no more input).
async function open(name, source, restoring) {
  opening += 1;
  try {
    const answer = await request(name, [typeof source === 'function' ? await source() : source]);
    const scene = JSON.parse(answer.text);
    if (!scene.frame) {
      say(`The plug-in could not be loaded: ${scene.error}`);
      return scene;
    }
    if (!scene.ok && !restoring) {
      await restore();
      showError(scene.error);
      return scene;
    }
    kept = answer.tail;
    showScene(scene, kept, restoring && svg !== null);
    return scene;
  } catch (error) {
    if (error instanceof Stopped) return null;
    if (error instanceof Refused) throw error;
    if (restoring) clearScene();
    else await restore();
    showError(`The session could not be opened: ${error.message}`);
    return null;
  } finally {
    opening -= 1;
  }
}

// Opens again the session of the drawing shown (the demo when there was none),
// keeping the view: what a refused open and an ended program leave.
async function restore() {
  return open('trax_open', kept ?? (() => call('trax_demo')), true);
}

function clearScene() {
  picture.replaceChildren();
  svg = null;
  kept = null;
  batchOf.clear();
  liftedIds = null;
  releaseBoxes();
  resetListeners.forEach((listener) => listener());
}

// The program was ended (Stop, the watchdog, or its own failure): a fresh one gets the drawing shown before.
let restoring = null;  // {endedAgain} while the drawing shown before is opened again
onRestart(async ({ cause, reason, seconds, name, args }) => {
  // Reopening the drawing was itself ended: that attempt says so, and none follows.
  if (restoring) {
    restoring.endedAgain = true;
    return;
  }
  const shown = kept !== null;
  const what = name === 'trax_play' ? `playing "${String(args[0]).split('\n').pop()}"`
    : { trax_open: 'opening a drawing', open_link: 'opening a drawing' }[name] ?? `answering ${name}`;
  const attempt = { endedAgain: false };
  restoring = attempt;
  let scene;
  try {
    scene = await restore();
  } finally {
    restoring = null;
  }
  if (attempt.endedAgain) {
    showError(`The program was ended on ${what}, and again while opening the drawing shown before: reload the page to start over.`);
    return;
  }
  if (!scene) return;
  const back = shown ? 'the drawing before it is back' : 'this is the demo drawing';
  showError({
    stopped: `Stopped ${what} after ${seconds.toFixed(1)} s: ${back}.`,
    watchdog: `The program worked on ${what} for more than ${Math.floor(seconds)} s and was stopped: ${back}.`,
    failed: `The program failed on ${what} (${reason}) and was started again: ${back}.`,
  }[cause]);
});

function showScene(scene, text, keepView) {
  size = { width: scene.width, height: scene.height };
  tolerance = scene.tolerance;
  styles = scene.styles;
  // The frame is the picture without art; each layer's art goes in a group of its own.
  svg = pictureElement(scene.frame);
  const byLayer = scene.update.layers.map(() => []);
  for (const art of scene.arts) byLayer[art.layer].push(art);
  artElements = new Map();
  batchOf.clear();
  layerGroups = byLayer.map((arts, i) => {
    const group = document.createElementNS(SVG_NS, 'g');
    group.setAttribute('class', 'layer');
    group.dataset.layer = String(i);
    for (const element of drawArts(arts)) group.appendChild(element);
    return group;
  });
  svg.append(...layerGroups);
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.setAttribute('aria-hidden', 'true');
  lifted = document.createElementNS(SVG_NS, 'svg');
  lifted.setAttribute('viewBox', svg.getAttribute('viewBox'));
  lifted.setAttribute('class', 'lifted');
  lifted.setAttribute('aria-hidden', 'true');
  picture.replaceChildren(svg, lifted);
  places.clear();
  for (const art of scene.arts) places.set(art.id, { layer: art.layer, below: art.below });
  liftedIds = null;
  releaseBoxes();
  forgetCursor();
  if (scene.ok) say('Ready: press and drag on the drawing.');
  resetListeners.forEach((listener) => listener());
  openListeners.forEach((listener) => listener(scene, text, keepView));
  applyUpdate(scene.update);
}

// Plays session lines (a string, or a function that makes them when they are
// sent: once the answers before them are shown; null from it plays nothing). Resolves to the program's update, once
// the picture shows it; to null when a line was refused or the call failed,
// and the error shows in the status line; and to undefined when nothing was
// played: a later line of the same `coalesce` took its place, the program was
// stopped, or a drawing is being opened.
export async function play(lines, { coalesce = null } = {}) {
  if (opening > 0) {
    say('A drawing is being opened: the program takes no other line until it is.');
    return undefined;
  }
  let message;
  try {
    const made = typeof lines === 'function' ? () => { const text = lines(); return text === null ? null : [text]; } : [lines];
    const answer = await request('trax_play', made, { coalesce });
    if (answer === undefined) return undefined;
    if (kept !== null) kept += answer.tail;
    try {
      const update = JSON.parse(answer.text);
      applyUpdate(update);  // which logs the error of a line refused
      if (update.ok) return update;
      message = update.error || 'The line was refused.';
    } catch (error) {
      message = `The program failed on "${answer.args[0].split('\n').pop()}": ${error.message}`;
      appendLog(message + '\n');
    }
  } catch (error) {
    if (error instanceof Stopped) return undefined;
    message = `The program failed: ${error.message}`;
    appendLog(message + '\n');
  }
  say(message);
  return null;
}

export const isShown = () => svg !== null;
// A drawing is shown and takes input: none is being opened.
export const isOpen = () => svg !== null && opening === 0;
export const pictureSize = () => size;
// The hit test's tolerance the session opened left, in document units.
export const openedTolerance = () => tolerance;
export const svgElement = () => svg;
export const lastUpdate = () => last;

// listener(scene, text, keepView) after a session was opened, before its update
// applies: text is its session as the program played it; keepView: the drawing
// shown before came back, and the view stays.
export function onOpen(listener) {
  openListeners.push(listener);
}

// listener() when a drawing opens, or fails to: what was under way is over.
export function onReset(listener) {
  resetListeners.push(listener);
}

// listener(update) after every answer of the program.
export function onUpdate(listener) {
  updateListeners.push(listener);
}

// During a press the art it changes is drawn over the picture, on a layer of
// its own, so that each step repaints that art alone; the release puts it
// back in its place.
export function liftChanges() {
  if (liftedIds) putBackLifted();
  liftedIds = new Set();
}

export function putBackChanges() {
  if (liftedIds) putBackLifted();
  liftedIds = null;
}

function placeArt(art) {
  leaveBatch(art.id);
  const old = artElements.get(art.id);
  if (art.removed) {
    if (old) old.remove();
    artElements.delete(art.id);
    places.delete(art.id);
    return;
  }
  const element = artElement(art);
  if (old) old.replaceWith(element);
  artElements.set(art.id, element);
  places.set(art.id, { layer: art.layer, below: art.below });
  if (liftedIds) {
    liftedIds.add(art.id);
    if (element.parentNode !== lifted) lifted.append(element);
    return;
  }
  putInPlace(art.id, element);
}

// Puts an art's element after the art below it in its layer; false while that one is not in place yet.
function putInPlace(id, element) {
  const { layer, below } = places.get(id);
  const group = layerGroups[layer];
  if (!below) {
    if (group.firstChild !== element) group.prepend(element);
    return true;
  }
  const belowElement = elementOf(below);
  if (!belowElement || belowElement.parentNode !== group) return false;
  if (element.previousSibling !== belowElement) belowElement.after(element);
  return true;
}

function putBackLifted() {
  let waiting = [...liftedIds].filter((id) => artElements.has(id));
  while (waiting.length > 0) {
    const left = waiting.filter((id) => !putInPlace(id, artElements.get(id)));
    // An art whose neighbour below has gone goes on top of its layer.
    if (left.length === waiting.length) left.forEach((id) => layerGroups[places.get(id).layer].append(artElements.get(id)));
    waiting = left.length === waiting.length ? [] : left;
  }
}

// A layer the host made since (the tool draws into a document without one) gets its group on top.
function addLayerGroups(count) {
  while (layerGroups.length < count) {
    const group = document.createElementNS(SVG_NS, 'g');
    group.setAttribute('class', 'layer');
    group.dataset.layer = String(layerGroups.length);
    svg.append(group);
    layerGroups.push(group);
  }
}

function applyUpdate(update) {
  for (const style of update.styles) styles.push(style);
  addLayerGroups(update.layers.length);
  for (const art of update.arts) placeArt(art);
  last = update;
  layerGroups.forEach((group, i) => { group.style.display = update.layers[i] && update.layers[i].visible ? '' : 'none'; });
  showCursor(update.cursor);
  updateListeners.forEach((listener) => listener(update));
  if (update.report) appendLog(update.report);
  if (!update.ok && update.error) {
    appendLog(update.error + '\n');
    say(update.error);
  }
  queueBoxes(update.boxes);
}
