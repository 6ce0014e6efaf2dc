// The controls around the drawing: undo and redo, the held keys, the
// constrain angle, the view's buttons and menu, faults and files (their keys: keys.js).
import { call, constrainPreference, onBusy, sessionBytes, stop, Stopped } from './bridge.js';
import { lastUpdate, onOpen, onUpdate, openScene, play } from './drawing.js';
import { pressing } from './input.js';
import { endTyping } from './length.js';
import { number, quoted } from './lines.js';
import { clearLog, showError } from './status.js';
import { fit, zoomBy, zoomTo } from './view.js';

const $ = (id) => document.getElementById(id);

// A control's action: what was typed for the last line no longer applies.
function act(action) {
  return (...args) => {
    endTyping();
    return action(...args);
  };
}

export const undo = act(() => { if (!pressing()) play('undo'); });
export const redo = act(() => { if (!pressing()) play('redo'); });
$('undo').addEventListener('click', undo);
$('redo').addEventListener('click', redo);
$('fit').addEventListener('click', fit);

// A menu closes once one of its buttons, or its file chooser, did its work.
for (const menu of document.querySelectorAll('.menu[popover]')) {
  const done = () => { if (menu.matches(':popover-open')) menu.hidePopover(); };
  menu.addEventListener('click', (event) => { if (event.target.closest('button')) done(); });
  menu.addEventListener('change', done);
}
for (const item of $('zoom-menu').querySelectorAll('button')) {
  const { zoomBy: by, zoomTo: to } = item.dataset;
  item.addEventListener('click', () => (to ? zoomTo(Number(to)) : zoomBy(Number(by))));
}

$('about').addEventListener('click', act(() => play('about')));

$('constrain').addEventListener('change', act(() => {
  const value = $('constrain').value.trim();
  const angle = Number(value);
  if (value !== '' && !Number.isFinite(angle)) return;
  play(`pref ${constrainPreference()} ${value === '' ? 'none' : number(angle)}`);
}));

// Until the program has answered a change of the lock, the box shows what
// the user asked for, not what the answers before that one say.
let lockAsked = 0;
function showLock(update) {
  const layer = update && update.layers[update.current];
  if (lockAsked === 0) $('lock-layer').checked = Boolean(layer && !layer.editable);
}
$('lock-layer').addEventListener('change', act(async () => {
  const update = lastUpdate();
  const layer = update && update.layers[update.current];
  if (!layer) return;
  lockAsked += 1;
  try {
    await play(`lock-layer ${quoted(layer.name)} ${$('lock-layer').checked ? 'on' : 'off'}`);
  } finally {
    lockAsked -= 1;
    showLock(lastUpdate());
  }
}));

$('fault').addEventListener('change', act(() => {
  const fault = $('fault').value;
  play(fault ? `clear-faults\n${fault}` : 'clear-faults');
}));

function download(name, type, text) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
// A control's work that calls the program: if it fails, the error shows and the page goes on.
async function safely(what, work) {
  try {
    await work();
  } catch (error) {
    if (!(error instanceof Stopped)) showError(`${what} failed: ${error.message}`);
  }
}
$('save-svg').addEventListener('click', () => safely('Downloading the drawing',
  async () => download('trax-drawing.svg', 'image/svg+xml', await call('trax_picture'))));
$('save-session').addEventListener('click', () => safely('Downloading the session',
  async () => download('trax-drawing.session', 'text/plain', await call('trax_session'))));

$('open-session').addEventListener('change', async () => {
  const file = $('open-session').files[0];
  if (!file) return;
  $('open-session').value = '';
  clearLog();
  // A file past the bound on sessions is refused unread: reading gigabytes would hold the page.
  const limit = sessionBytes();
  if (file.size > limit) {
    showError(`${file.name}: ${file.size} bytes; a session may have at most ${limit}.`);
    return;
  }
  let text;
  try {
    text = await file.text();
  } catch (error) {
    showError(`${file.name} could not be read: ${error.message}`);
    return;
  }
  await openScene(text);
});
$('start-again').addEventListener('click', () => {
  clearLog();
  safely('Starting again', () => openScene(() => call('trax_demo')));
});

// A call that runs long shows that the program is working; Stop ends it, and
// the drawing shown before it comes back.
onBusy((busy) => { $('working').hidden = !busy; });
$('stop').addEventListener('click', stop);

// What a session sets that the controls show.
onOpen((scene) => {
  $('constrain').value = scene.constrainAngle === null ? '' : number(scene.constrainAngle);
  $('fault').value = '';
});

onUpdate((update) => {
  const layer = update.layers[update.current];
  const name = layer ? `“${layer.name}”` : '(none)';
  if ($('layer-name').textContent !== name) $('layer-name').textContent = name;
  showLock(update);
  $('undo').disabled = update.undo === 0;
  $('redo').disabled = update.redo === 0;
});
