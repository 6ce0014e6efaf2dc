// A session packed for a link: compressed (deflate-raw) and in base64url;
// and unpacked again, within a bound, by the program's worker (a small link
// may unpack to megabytes, which the page's main thread would wait for).

// A link's fragment, in characters: half of the longest address chromium
// takes, and more than most drawings need (README "Try it in a browser").
export const MAX_FRAGMENT = 1 << 20;

// Why a link holds no session.
export class LinkError extends Error {}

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

// The session a link's fragment holds, of at most `limit` bytes; a LinkError says why there is none.
export async function unpack(fragment, limit) {
  if (fragment.length > MAX_FRAGMENT) throw new LinkError(`it is longer than ${MAX_FRAGMENT} characters`);
  return inflate(fromBase64url(fragment), limit);
}

export async function pack(text) {
  return toBase64url(await deflate(text));
}
