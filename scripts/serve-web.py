#!/usr/bin/env python3
"""Serves the web build on 127.0.0.1 (only there): serve-web.py FOLDER [PORT]."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}

    def end_headers(self):
        # The service worker decides what is fresh; the browser's HTTP cache keeps nothing.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port),
                                             functools.partial(Handler, directory=folder))
    print(f"serving {folder} on http://127.0.0.1:{server.server_address[1]}/watersort.html", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
