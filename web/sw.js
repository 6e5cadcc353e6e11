// Keeps the game's files, so that after one visit it starts with no network.
// Cache first, refreshed from the network when there is one; a new build
// changes VERSION (make web writes it), which drops the old copy.
const VERSION = 'watersort-@VERSION@';
const FILES = ['./', 'watersort.html', 'watersort.js', 'watersort.wasm', 'watersort.data',
               'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png',
               'icon-maskable-192.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== VERSION).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Only the game's own files are answered here; any other request (one of
// the game's services) goes to the network as it is, never from a copy.
const KEPT = new Set(FILES.map((f) => new URL(f, self.registration.scope).pathname));

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin || !KEPT.has(url.pathname)) return;
  event.respondWith(caches.open(VERSION).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => {
      const fresh = fetch(event.request).then((res) => {
        if (res.ok)
          cache.put(event.request, res.clone());
        return res;
      });
      if (hit) {
        fresh.catch(() => {});  // offline: the kept copy is the answer
        return hit;
      }
      return fresh;
    })));
});
