#!/usr/bin/env bash
# Builds the libraries of the web build (WebAssembly, Debian's emscripten) from
# Debian's own source packages into a cache folder outside the repository:
#   $WATERSORT_WEB_DEPS_CACHE (default ~/.cache/watersort-web-deps)/<key>/prefix
# The key is made from the package versions and this script, so a second run
# (and every later `make web`) only prints the prefix. Prints the prefix on
# its last line of stdout. JOBS sets the parallel jobs (default 4).
# With --cached it builds nothing: exit 0 (and the prefix) when the cache is
# there, 1 when not (.ci/run uses it to decide on the browser test).
set -euo pipefail

# Bumped whenever the way the libraries are built changes (a new key).
RECIPE=1
CHECK_ONLY=0
[ "${1:-}" = "--cached" ] && CHECK_ONLY=1

HERE="$(cd "$(dirname "$0")" && pwd)"
JOBS="${JOBS:-4}"
CACHE_ROOT="${WATERSORT_WEB_DEPS_CACHE:-$HOME/.cache/watersort-web-deps}"

# Debian packages the web build needs on the machine (the compiler, the
# native tools for the sources, the browser test).
WEB_PACKAGES=(emscripten dpkg-dev xz-utils tcl chromium chromium-driver python3-selenium)
# Source packages built for the browser, and the -dev packages whose headers are used as they are.
SOURCES=(libsdl2 zlib libpng1.6 freetype libsdl2-ttf libsdl2-image sqlite3 imgui)
HEADERS=(libfmt-dev libspdlog-dev nlohmann-json3-dev libcli11-dev)

missing=()
[ $CHECK_ONLY = 1 ] && WEB_PACKAGES=(emscripten)
for p in "${WEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ $CHECK_ONLY = 1 ] && exit 1
  if [ "$(id -u)" -ne 0 ]; then
    echo "watersort web: missing packages: ${missing[*]}" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "watersort web: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The binary package of each source gives its version (source and binary
# versions match for these); the key needs no network.
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || apt-cache policy "$1" | awk '/Candidate:/ {print $2}'; }
KEY_TEXT="$(version_of emscripten)"
for p in libsdl2-dev zlib1g-dev libpng-dev libfreetype-dev libsdl2-ttf-dev libsdl2-image-dev \
         libsqlite3-dev libimgui-dev "${HEADERS[@]}"; do
  KEY_TEXT+=" $p=$(apt-cache policy "$p" | awk '/Candidate:/ {print $2}')"
done
KEY_TEXT+=" recipe=$RECIPE"
KEY="$(printf '%s' "$KEY_TEXT" | sha256sum | cut -c1-16)"
OUT="$CACHE_ROOT/$KEY"
PREFIX="$OUT/prefix"
if [ -e "$OUT/done" ]; then
  echo "$PREFIX"
  exit 0
fi
[ $CHECK_ONLY = 1 ] && exit 1

echo "watersort web: building the web libraries into $OUT ($KEY_TEXT)" >&2
rm -rf "$OUT"
mkdir -p "$OUT/src" "$PREFIX/include" "$PREFIX/lib"
SRC="$OUT/src"
# Debian's emscripten finds its JavaScript modules there when another node comes first.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
started=$(date +%s)

# Deb-src entries made from the machine's own apt sources (same URIs and keys),
# kept private to the cache so the system's apt set-up is untouched.
APT="$OUT/apt"
mkdir -p "$APT/lists/partial" "$APT/sources.list.d"
: > "$APT/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  sed -e 's/^Types:.*/Types: deb-src/' "$f" > "$APT/sources.list.d/$(basename "$f")"
done
if [ -e /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$APT/sources.list"
fi
APT_OPTS=(-o "Dir::Etc::SourceList=$APT/sources.list" -o "Dir::Etc::SourceParts=$APT/sources.list.d"
          -o "Dir::State::Lists=$APT/lists" -o "APT::Sandbox::User=root")
apt-get "${APT_OPTS[@]}" update -qq >&2
# The newest version first; where a mirror lacks it (a security update not
# mirrored as source), the one of the release itself.
for p in "${SOURCES[@]}"; do
  (cd "$SRC" && { apt-get "${APT_OPTS[@]}" source --download-only -qq "$p" >&2 2>/dev/null ||
    apt-get "${APT_OPTS[@]}" source --download-only -qq "$p/bookworm" >&2; })
done
for dsc in "$SRC"/*.dsc; do
  (cd "$SRC" && dpkg-source --no-check -x "$dsc" >/dev/null)
done
(cd "$SRC" && apt-get download -qq "${HEADERS[@]}" >&2)
for deb in "$SRC"/*.deb; do
  dpkg -x "$deb" "$SRC/headers"
done
cp -r "$SRC/headers/usr/include/." "$PREFIX/include/"

dir_of() { find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }
em_cmake() {  # source dir, build dir, options...
  local s="$1" b="$2"
  shift 2
  emcmake cmake -S "$s" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$b" -j "$JOBS" >&2
  cmake --install "$b" >&2
}

# zlib: its .c files directly (its CMake file wants a file the Debian tarball drops).
Z="$(dir_of zlib)"
mkdir -p "$OUT/build/zlib"
(cd "$OUT/build/zlib" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil; do emcc -O2 -DHAVE_UNISTD_H -c "$Z/$c.c" -o "$c.o" & done; wait)
emar rcs "$PREFIX/lib/libz.a" "$OUT"/build/zlib/*.o
cp "$Z/zlib.h" "$Z/zconf.h" "$PREFIX/include/"
ZOPTS=(-DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include")

em_cmake "$(dir_of libpng1.6)" "$OUT/build/png" "${ZOPTS[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF
em_cmake "$(dir_of freetype)" "$OUT/build/freetype" "${ZOPTS[@]}" -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
em_cmake "$(dir_of libsdl2)" "$OUT/build/sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF
em_cmake "$(dir_of libsdl2-ttf)" "$OUT/build/sdl2_ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
em_cmake "$(dir_of libsdl2-image)" "$OUT/build/sdl2_image" "${ZOPTS[@]}" -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$PREFIX/include" \
  -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"

# SQLite: the amalgamation made natively, compiled for one thread.
S="$(dir_of sqlite3)"
mkdir -p "$OUT/build/sqlite"
(cd "$OUT/build/sqlite" && "$S/configure" --disable-tcl >/dev/null && make -j "$JOBS" sqlite3.c >/dev/null)
emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$OUT/build/sqlite/sqlite3.c" \
  -o "$OUT/build/sqlite/sqlite3.o"
emar rcs "$PREFIX/lib/libsqlite3.a" "$OUT/build/sqlite/sqlite3.o"
cp "$OUT/build/sqlite/sqlite3.h" "$PREFIX/include/"

# Dear ImGui with the SDL and SDL-renderer backends.
I="$(dir_of imgui)"
mkdir -p "$OUT/build/imgui" "$PREFIX/include/imgui/backends"
(cd "$OUT/build/imgui" && for c in "$I"/imgui.cpp "$I"/imgui_draw.cpp "$I"/imgui_tables.cpp \
    "$I"/imgui_widgets.cpp "$I"/imgui_demo.cpp "$I"/backends/imgui_impl_sdl.cpp \
    "$I"/backends/imgui_impl_sdlrenderer.cpp; do
  em++ -O2 -I"$I" -I"$PREFIX/include/SDL2" -c "$c" -o "$(basename "$c" .cpp).o" &
done; wait)
emar rcs "$PREFIX/lib/libimgui.a" "$OUT"/build/imgui/*.o
cp "$I"/*.h "$PREFIX/include/imgui/"
cp "$I"/backends/imgui_impl_sdl.h "$I"/backends/imgui_impl_sdlrenderer.h "$PREFIX/include/imgui/backends/"

rm -rf "$OUT/src" "$OUT/build"
echo "$KEY_TEXT" > "$OUT/done"
echo "watersort web: libraries built in $(( $(date +%s) - started )) s" >&2
echo "$PREFIX"
