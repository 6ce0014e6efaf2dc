// A drawing as a link: the session, compressed (deflate-raw) and in
// base64url, in the page's URL fragment. Opening such a link plays the
// session through the same checks as "Open session…".
import { call, sessionBytes } from './bridge.js';
import { isShown, openScene } from './drawing.js';
import { say, showError } from './status.js';

const PREFIX = '#s=';
// A link's fragment, in characters: half of the longest address chromium
// takes, and more than most drawings need (README "Try it in a browser").
export const MAX_FRAGMENT = 1 << 20;

class LinkError extends Error {}

async function deflate(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// Stops reading past `limit` bytes: a small link may unpack to a great deal.
async function inflate(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new LinkError(`its session is larger than ${limit} bytes`);
      }
      parts.push(value);
    }
  } catch (error) {
    if (error instanceof LinkError) throw error;
    throw new LinkError('it is damaged: its data does not unpack');
  }
  const all = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(all);
  } catch {
    throw new LinkError('it is damaged: its session is not text');
  }
}

function toBase64url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new LinkError('it is damaged: it holds characters a link of the page never has');
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The session a link's fragment holds; a LinkError says why there is none.
export async function unpack(fragment) {
  if (fragment.length > MAX_FRAGMENT) throw new LinkError(`it is longer than ${MAX_FRAGMENT} characters`);
  // What it may unpack to: the program's bound on a session (Budget.h's sessionBytes).
  return inflate(fromBase64url(fragment), sessionBytes());
}

// The page's address with the session in its fragment; null when it is too long.
export async function sessionLink(text) {
  const packed = toBase64url(await deflate(text));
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
    const scene = await openScene(await unpack(location.hash.slice(PREFIX.length)));
    // Null: the program failed or was stopped, and the page said so.
    if (!scene) return true;
    if (!scene.ok) reason = `its session stops at an error: ${scene.error}`;
  } catch (error) {
    if (!(error instanceof LinkError)) throw error;
    reason = error.message;
    if (!isShown()) await openScene(await call('trax_demo'));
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
