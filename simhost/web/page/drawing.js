// The drawing: the program's picture as an <svg> with one group per layer
// and one element per art. Session lines go to the program, and its answer
// says which art changed: only those elements are drawn again.
import { callJson } from './bridge.js';
import { queueBoxes, holdBoxes, withoutDeclaration } from './boxes.js';
import { showCursor, forgetCursor } from './cursor.js';
import { appendLog, say, showError } from './status.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const picture = document.getElementById('picture');  // holds the <svg>

let svg = null;             // the drawing's <svg>
let size = { width: 0, height: 0 };  // of the artboard, in document units
let layerGroups = [];       // one <g> per layer, bottom first
let artElements = new Map();  // art id -> its <g data-art>
const places = new Map();   // art id -> {layer, below}: where its element belongs in the picture
let lifted = null;          // an <svg> over the picture for the art a press changes
let liftedIds = null;       // during a press: the ids of the art it changed
let last = null;            // the last update: layers, current layer, undo and redo steps
const openListeners = [];
const resetListeners = [];
const failureListeners = [];
const updateListeners = [];

function artMarkup(art) {
  return `<g data-art="${art.id}">${art.svg}</g>`;
}

// A fresh program over `text`: the scene it answers (scene.ok: the session
// played whole), or null when the call threw, which leaves no drawing (Start
// again or another session brings one back).
export function openScene(text) {
  try {
    return showScene(callJson('trax_open', text), text);
  } catch (error) {
    picture.replaceChildren();
    svg = null;
    liftedIds = null;
    holdBoxes(false);
    resetListeners.forEach((listener) => listener());
    showError(`The session could not be opened: ${error.message}`);
    return null;
  }
}

function showScene(scene, text) {
  if (!scene.frame) {
    say(`The plug-in could not be loaded: ${scene.error}`);
    return scene;
  }
  size = { width: scene.width, height: scene.height };
  // The frame is the picture without art; each layer's art goes in a group of its own.
  const frame = withoutDeclaration(scene.frame).replace(/<\/svg>\s*$/, '');
  const byLayer = scene.update.layers.map(() => []);
  for (const art of scene.arts) byLayer[art.layer].push(artMarkup(art));
  const groups = byLayer.map((arts, i) => `<g class="layer" data-layer="${i}">${arts.join('')}</g>`).join('');
  picture.innerHTML = `${frame}${groups}</svg>`;
  svg = picture.querySelector('svg');
  svg.removeAttribute('width');
  svg.removeAttribute('height');
  svg.setAttribute('aria-hidden', 'true');
  layerGroups = [...svg.querySelectorAll(':scope > g.layer')];
  lifted = document.createElementNS(SVG_NS, 'svg');
  lifted.setAttribute('viewBox', svg.getAttribute('viewBox'));
  lifted.setAttribute('class', 'lifted');
  lifted.setAttribute('aria-hidden', 'true');
  picture.append(lifted);
  artElements = new Map();
  places.clear();
  for (const element of svg.querySelectorAll('g[data-art]')) artElements.set(Number(element.dataset.art), element);
  for (const art of scene.arts) places.set(art.id, { layer: art.layer, below: art.below });
  liftedIds = null;
  holdBoxes(false);
  forgetCursor();
  if (scene.ok) say('Ready: press and drag on the drawing.');
  resetListeners.forEach((listener) => listener());
  openListeners.forEach((listener) => listener(scene, text));
  applyUpdate(scene.update);
  return scene;
}

// Plays session lines: the program's update, once the picture shows it; or
// null when a line was refused or the call threw, after the failure
// listeners (which end a press) ran and the error shows in the status line.
export function play(lines) {
  let message;
  try {
    const update = callJson('trax_play', lines);
    applyUpdate(update);  // which logs the error of a line refused
    if (update.ok) return update;
    message = update.error || 'The line was refused.';
  } catch (error) {
    message = `The program failed on "${lines.split('\n').pop()}": ${error.message}`;
    appendLog(message + '\n');
  }
  failureListeners.forEach((listener) => listener());
  say(message);  // over what the failure listeners showed
  return null;
}

export const isOpen = () => svg !== null;
export const pictureSize = () => size;
export const svgElement = () => svg;
export const lastUpdate = () => last;

// listener(scene, text) after a session was opened, before its update applies.
export function onOpen(listener) {
  openListeners.push(listener);
}

// listener() when a drawing opens, or fails to: what was under way is over.
export function onReset(listener) {
  resetListeners.push(listener);
}

// listener() when a line was refused or the program's call failed.
export function onFailure(listener) {
  failureListeners.push(listener);
}

// listener(update) after every answer of the program.
export function onUpdate(listener) {
  updateListeners.push(listener);
}

// During a press the art it changes is drawn over the picture, on a layer of
// its own, so that each step repaints that art alone; the release puts it
// back in its place. Boxes wait for the release.
export function liftChanges() {
  liftedIds = new Set();
  holdBoxes(true);
}

export function putBackChanges() {
  if (liftedIds) putBackLifted();
  liftedIds = null;
  holdBoxes(false);
}

function placeArt(art) {
  let element = artElements.get(art.id);
  if (art.removed) {
    if (element) element.remove();
    artElements.delete(art.id);
    places.delete(art.id);
    return;
  }
  if (!element) {
    element = document.createElementNS(SVG_NS, 'g');
    element.dataset.art = art.id;
    artElements.set(art.id, element);
  }
  element.innerHTML = art.svg;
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
  const belowElement = artElements.get(below);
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
