// A drawing as a link: the session, compressed (deflate-raw) and in
// base64url, in the page's URL fragment. Opening such a link plays the
// session through the same checks as "Open session…".
import { call, Refused } from './bridge.js';
import { isShown, openLinkScene, openScene } from './drawing.js';
import { MAX_FRAGMENT, pack } from './packing.js';
import { say, showError } from './status.js';

const PREFIX = '#s=';

// The page's address with the session in its fragment; null when it is too long.
export async function sessionLink(text) {
  const packed = await pack(text);
  if (packed.length > MAX_FRAGMENT) return null;
  const url = new URL(location.href);
  url.hash = PREFIX + packed;
  return url.href;
}

// "Copy link": the address bar and the clipboard get the link.
export async function copyLink() {
  let link;
  try {
    link = await sessionLink(await call('trax_session'));
  } catch (error) {
    showError(`Making the link failed: ${error.message}`);
    return null;
  }
  if (!link) {
    say(`The drawing is too large for a link (more than ${MAX_FRAGMENT} characters): download the session instead.`);
    return null;
  }
  history.replaceState(null, '', link);
  try {
    await navigator.clipboard.writeText(link);
    say(`Link copied (${link.length} characters): it opens this drawing.`);
  } catch {
    say('The link is in the address bar (the clipboard was not available): copy it from there.');
  }
  return link;
}

// Opens the drawing of the page's address, if it holds one: true when it
// did, or when it showed why it could not, over the drawing shown before (the
// demo when there was none). All or nothing, as a file is.
export async function openLink() {
  if (!location.hash.startsWith(PREFIX)) return false;
  const before = isShown() ? 'the drawing before it is back' : 'this is the demo drawing';
  let reason = null;
  try {
    const scene = await openLinkScene(location.hash.slice(PREFIX.length));
    // Null: the program failed or was stopped, and the page said so.
    if (!scene) return true;
    if (!scene.ok) reason = `its session stops at an error: ${scene.error}`;
  } catch (error) {
    if (!(error instanceof Refused)) throw error;
    reason = error.message;
    if (!isShown()) await openScene(() => call('trax_demo'));
  }
  if (reason === null) {
    say('The drawing of the link: press and drag to draw on.');
    return true;
  }
  say(`The link's drawing cannot be opened: ${reason}; ${before}.`);
  return true;
}

document.getElementById('copy-link').addEventListener('click', copyLink);
window.addEventListener('hashchange', () => { openLink(); });
