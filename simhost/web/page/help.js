// The help panel: the keys and their touch equivalents. A first visitor sees
// it once; `?help=0` in the address keeps it closed (for tests and demos).
const help = document.getElementById('help');
const SEEN = 'trax-help-seen';

function seen() {
  try {
    return localStorage.getItem(SEEN) !== null;
  } catch {
    return true;  // no storage: better never shown than shown every time
  }
}

function remember() {
  try {
    localStorage.setItem(SEEN, '1');
  } catch {
    // Storage refused (a private window): the panel may show again next time.
  }
}

export function showHelp() {
  if (!help.open) help.showModal();
}

export const helpOpen = () => help.open;

document.getElementById('help-button').addEventListener('click', showHelp);
document.getElementById('help-close').addEventListener('click', () => help.close());
help.addEventListener('close', remember);

export function welcome() {
  if (new URLSearchParams(location.search).get('help') === '0' || seen()) return;
  showHelp();
}
