// The service worker: it keeps the page's files, so that once the page has
// been seen it opens and draws with no server. The network comes first, so
// that a page rebuilt on its server is the one shown while there is one, and
// every file fetched is kept for the time there is none.
importScripts('trax-files.js');  // self.TRAX_FILES: the page's files (simhost/web/CMakeLists.txt)

const CACHE = 'trax-page';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(self.TRAX_FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

async function networkFirst(event) {
  const { request } = event;
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) event.waitUntil(cache.put(request, response.clone()));
    return response;
  } catch (error) {
    // The address of a link to a drawing differs from the page's in its query at most.
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(networkFirst(event));
});
