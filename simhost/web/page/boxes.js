// Boxes the module showed, as pictures of them, one at a time. A box the
// module showed again and again (a fault on every drag) is shown once, with its count.
// A press holds them until the program has answered its last line, so that
// every box of the press is in and shows once, however late the answers come.
import { pictureElement } from './pictures.js';

const dialog = document.getElementById('box');
const waiting = [];
let holds = 0;     // presses whose last answer has not come: the boxes wait
let era = 0;       // a new drawing lets go of every hold taken before it
let opener = null;  // what had the focus when the box opened, which gets it back

function showNext() {
  if (holds > 0 || dialog.open || waiting.length === 0) return;
  const box = waiting.shift();
  const same = (other) => other.name === box.name && other.svg === box.svg;
  let count = 1;
  while (waiting.length > 0 && same(waiting[0])) {
    waiting.shift();
    count += 1;
  }
  document.getElementById('box-title').textContent = box.title || box.name;
  const picture = document.getElementById('box-picture');
  const shown = pictureElement(box.svg);
  picture.replaceChildren(...(shown ? [shown] : []));
  picture.setAttribute('aria-label', `${box.title}: ${box.texts.join(' ').replaceAll('\r', ' ')}`);
  document.getElementById('box-texts').replaceChildren(...box.texts.map((text) => {
    const item = document.createElement('li');
    item.textContent = text.replaceAll('\r', ' ');
    return item;
  }));
  document.getElementById('box-count').textContent = count > 1 ? `The module showed this box ${count} times in a row.` : '';
  dialog.dataset.name = box.name;
  opener = document.activeElement;
  dialog.showModal();
}

export function queueBoxes(boxes) {
  waiting.push(...boxes);
  showNext();
}

// Holds the boxes back (during a press): the function returned lets them
// show, once, when nothing else holds them.
export function holdBoxes() {
  const mine = era;
  holds += 1;
  let held = true;
  return () => {
    if (!held || mine !== era) return;
    held = false;
    holds -= 1;
    showNext();
  };
}

// Lets go of every hold (a drawing opened: the presses before it are over).
export function releaseBoxes() {
  era += 1;
  holds = 0;
  showNext();
}

export function boxOpen() {
  return dialog.open;
}

// The focus goes back where it was, or to the drawing when that has gone (a menu closed).
function restoreFocus() {
  const back = opener instanceof HTMLElement && opener !== document.body && opener.checkVisibility()
    ? opener : document.getElementById('drawing');
  opener = null;
  back.focus({ preventScroll: true });
}

document.getElementById('box-close').addEventListener('click', () => dialog.close());
dialog.addEventListener('close', () => {
  restoreFocus();
  showNext();
});
