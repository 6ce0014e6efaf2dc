// The service worker: it keeps the page's files, so that once the page has
// been seen it opens and draws with no server. It keeps them a build at a time
// (trax-build.json, written by simhost/web/CMakeLists.txt, names the build and
// each file's SHA-256), each build in a cache of its own, and a page gets every
// file from one build: the server's, once all of its files have arrived and
// match their hashes, and until then the last build kept whole.

const PREFIX = 'trax-';
const BUILD_PREFIX = 'trax-build-';
const MANIFEST = 'trax-build.json';
// How long a page waits to hear which build the server has before the kept one is shown.
const ASK_MS = 4000;

const address = (name) => new URL(name, self.registration.scope).href;
const cacheOf = (build) => BUILD_PREFIX + build;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The build the server has now, asked past the HTTP cache; null when it cannot say.
async function serverBuild() {
  try {
    const response = await fetch(address(MANIFEST), { cache: 'no-cache', signal: AbortSignal.timeout(ASK_MS) });
    if (!response.ok) return null;
    const build = await response.json();
    const named = typeof build?.build === 'string' && /^[0-9a-f]+$/.test(build.build);
    return named && build.files && typeof build.files === 'object' ? build : null;
  } catch {
    return null;
  }
}

// The newest build kept whole: a build's manifest goes into its cache last,
// once every file is there, with the time it was taken.
async function keptBuild() {
  let newest = null;
  for (const name of await caches.keys()) {
    if (!name.startsWith(BUILD_PREFIX)) continue;
    const manifest = await caches.match(address(MANIFEST), { cacheName: name });
    const taken = manifest ? (await manifest.json()).taken : -1;
    if (manifest && (!newest || taken > newest.taken)) newest = { build: name.slice(BUILD_PREFIX.length), taken };
  }
  return newest?.build ?? null;
}

// One file of a build into its cache, unless it is there already (a file
// there matched its hash); false when it does not arrive whole.
async function keep(cache, name, hash) {
  if (await cache.match(address(name))) return true;
  try {
    const response = await fetch(address(name), { cache: 'no-cache' });
    if (!response.ok) return false;
    const bytes = await response.arrayBuffer();
    if ((await sha256(bytes)) !== hash) return false;
    // Served as the server's, but never fresh: a browser asks here again
    // rather than keep a file in its own caches beyond its build.
    const headers = { 'Cache-Control': 'no-cache', 'Content-Type': response.headers.get('Content-Type') ?? '' };
    await cache.put(address(name), new Response(bytes, { headers }));
    return true;
  } catch {
    return false;
  }
}

// Every file of `build`, then its manifest; then the other builds go. A file
// that failed leaves the build unfinished (what did arrive stays, for the next try).
async function fill(build) {
  const cache = await caches.open(cacheOf(build.build));
  const arrived = await Promise.all(Object.entries(build.files).map(([name, hash]) => keep(cache, name, hash)));
  if (!arrived.every(Boolean)) return false;
  await cache.put(address(MANIFEST), new Response(JSON.stringify({ ...build, taken: Date.now() })));
  await dropAllBut(build.build);
  return true;
}

// One download of a build at a time, however many pages ask for it.
const taking = new Map();
function take(build) {
  if (!taking.has(build.build)) taking.set(build.build, fill(build).finally(() => taking.delete(build.build)));
  return taking.get(build.build);
}

async function dropAllBut(build) {
  const names = (await caches.keys()).filter((name) => name.startsWith(PREFIX) && name !== cacheOf(build));
  await Promise.all(names.map((name) => caches.delete(name)));
}

// The build a page opened now gets: the server's if it is (or now becomes)
// whole, otherwise the one kept; null when none is kept.
async function buildToServe() {
  const [server, kept] = await Promise.all([serverBuild(), keptBuild()]);
  if (server && server.build !== kept && (await take(server))) return server.build;
  return kept;
}

// The build each page (and each worker it starts) was served from, so that
// the rest of its files come from that build, even once a newer one is taken.
const builds = new Map();

async function forget() {
  for (const id of builds.keys()) if (!(await self.clients.get(id))) builds.delete(id);
}

// A page opened now gets the build to serve; any other request its page's
// (or, from a page this worker did not serve, the one kept).
async function buildFor(event, opening) {
  if (!opening) return builds.get(event.clientId) ?? keptBuild();
  await forget();
  return buildToServe();
}

async function serve(event, name) {
  const { request } = event;
  const opening = request.mode === 'navigate' && (name === '' || name === 'index.html');
  const build = await buildFor(event, opening);
  if (!build) return fetch(request);
  if (!(await caches.has(cacheOf(build)))) {
    return new Response('This page\'s build has been replaced by a newer one: reload the page.',
      { status: 503, headers: { 'Content-Type': 'text/plain' } });
  }
  if (event.resultingClientId) builds.set(event.resultingClientId, build);
  const kept = await caches.match(address(opening ? 'index.html' : name), { cacheName: cacheOf(build) });
  return kept ?? fetch(request);
}

// A newer worker waits until no page is served by this one: pages keep
// their builds through the one that served them. It takes the server's build
// all the same, which this one serves from then on.
self.addEventListener('install', (event) => {
  event.waitUntil(buildToServe().then((build) => {
    if (!build) throw new Error('no build of the page could be kept whole');
  }));
});

// The first worker takes the page that installed it; the files of an older
// one, which kept them one at a time, go.
self.addEventListener('activate', (event) => {
  event.waitUntil(keptBuild().then((build) => dropAllBut(build)).then(() => self.clients.claim()));
});

// A file's name is its address past the scope; a query does not count (a link
// to a drawing holds it in the fragment, which never reaches here).
self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = decodeURIComponent(url.pathname.slice(scope.pathname.length));
  if (name === MANIFEST || name === 'trax-sw.js') return;
  event.respondWith(serve(event, name));
});
