// Boxes the module showed, as pictures of them, one at a time. A box the
// module showed again and again (a fault on every drag) is shown once, with its count.
import { pictureElement } from './pictures.js';

const dialog = document.getElementById('box');
const waiting = [];
let held = false;  // during a press the boxes wait for the release
let opener = null;  // what had the focus when the box opened, which gets it back

function showNext() {
  if (held || dialog.open || waiting.length === 0) return;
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

// Holds the boxes back (during a press) or lets them show.
export function holdBoxes(hold) {
  held = hold;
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
