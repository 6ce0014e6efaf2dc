// The page: pointer events become session lines, which the host compiled to
// WebAssembly plays through the plug-in exactly as simhost plays a session
// file, in a worker. Each concern is a module of page/: the bridge to the
// program (and its worker), the drawing, the view, pointer input, a typed
// length, the controls, the help panel, the link.
import { call, callJson, idle, roundTrips, start, timings } from './page/bridge.js';
import { onUpdate, openScene, play } from './page/drawing.js';
import { cursorStyle, shownCursor } from './page/cursor.js';
import { viewState } from './page/view.js';
import './page/input.js';
import './page/length.js';
import './page/controls.js';
import { SHORTCUTS } from './page/keys.js';
import { welcome } from './page/help.js';
import { openLink } from './page/link.js';
import { appendLog, say } from './page/status.js';

// What tests and benchmarks reach: the same calls the controls make, each a
// promise of its answer; idle() once the program has answered every call.
window.traxPage = {
  openSession: openScene,
  play,
  session: () => call('trax_session'),
  picture: () => call('trax_picture'),
  cursor: (id) => callJson('trax_cursor', id),
  cursorId: shownCursor,
  cursorUrl: async (id) => (await cursorStyle(id)).url,
  view: viewState,
  // The keyboard's shortcuts: [{key, mod, shift, action}].
  shortcuts: () => SHORTCUTS.map(({ key, mod = false, shift, action }) => ({ key, mod, shift, action })),
  idle,
  onUpdate,
  timings,
  roundTrips,
  ready: null,
};

welcome();

window.traxPage.ready = (async () => {
  await start();
  if (!(await openLink())) await openScene(() => call('trax_demo'));
  document.body.dataset.readyAt = String(performance.now());
  document.body.dataset.ready = 'true';
})().catch((error) => {
  say(`The program could not be started: ${error}`);
  throw error;
});

// Once seen, the page opens and draws with no server: trax-sw.js keeps its files.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('trax-sw.js').catch((error) => {
    appendLog(`The page cannot keep its files for use offline: ${error.message}\n`);
  });
}
