#!/usr/bin/env bash
# Builds the libraries of the web build (WebAssembly, Debian's emscripten) from
# Debian's own source packages into a cache folder outside the repository:
#   $WATERSORT_WEB_DEPS_CACHE (default ~/.cache/watersort-web-deps)/<key>/prefix
# The key is made from the package versions and this script, so a second run
# (and every later `make web`) only prints the prefix. Prints the prefix on
# its last line of stdout. JOBS sets the parallel jobs (default 4).
# With --cached it builds nothing: exit 0 (and the prefix) when the cache is
# there, 1 when not (whether a `make web` will build them first).
set -euo pipefail

# Bumped whenever the way the libraries are built changes (a new key).
RECIPE=2
CHECK_ONLY=0
[ "${1:-}" = "--cached" ] && CHECK_ONLY=1

HERE="$(cd "$(dirname "$0")" && pwd)"
JOBS="${JOBS:-4}"
CACHE_ROOT="${WATERSORT_WEB_DEPS_CACHE:-$HOME/.cache/watersort-web-deps}"

# Debian packages the web build needs on the machine (the compiler, the
# native tools for the sources and SQLite's amalgamation, the browser test).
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
echo "watersort web: sources fetched and unpacked in $(( $(date +%s) - started )) s" >&2

dir_of() { find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }
# Each library's files compiled straight with emcc, JOBS groups at a time, one
# compiler call per group (emcc's start-up is much of a small file's time;
# configuring a library with CMake for the browser costs minutes of test
# programs). A group is files of one folder: their object names do not clash.
running=0
em_group() {  # object folder, compiler, flags..., -- sources...
  local objs="$1" cc="$2" flags=()
  shift 2
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  [ $# -gt 0 ] || return 0
  mkdir -p "$objs"
  if [ "$running" -ge "$JOBS" ]; then wait -n || true; running=$((running - 1)); fi
  (cd "$objs" && "$cc" -O2 "${flags[@]}" -c "$@" || touch "$OUT/build/failed") >&2 &
  running=$((running + 1))
}
em_wait() {
  wait
  running=0
  if [ -e "$OUT/build/failed" ]; then
    echo "watersort web: a library failed to compile (messages above)" >&2
    exit 1
  fi
}
em_archive() {  # library file, object folders...
  local lib="$1"
  shift
  rm -f "$lib"
  emar rcs "$lib" $(find "$@" -name '*.o' | sort)
}

# SDL2 with its own Emscripten configuration, less what the game never asks
# for (joysticks, haptics, sensors, power, shared objects, the disk and dummy
# audio): those subsystems are built as their dummies.
SDL="$(dir_of libsdl2)"
cat > "$OUT/SDL_config.h" <<'CFG'
/* The web build's SDL configuration: Emscripten's, less the subsystems the game does not use. */
#ifndef SDL_config_h_
#define SDL_config_h_
#include "SDL_platform.h"
#include "SDL_config_emscripten.h"
#undef SDL_JOYSTICK_EMSCRIPTEN
#define SDL_JOYSTICK_DISABLED 1
#undef SDL_SENSOR_DUMMY
#define SDL_SENSOR_DISABLED 1
#undef SDL_POWER_EMSCRIPTEN
#define SDL_POWER_DISABLED 1
#undef SDL_LOADSO_DLOPEN
#define SDL_LOADSO_DISABLED 1
#undef SDL_AUDIO_DRIVER_DISK
#undef SDL_AUDIO_DRIVER_DUMMY
#endif
CFG
cp "$OUT/SDL_config.h" "$SDL/include/SDL_config.h"

# Dear ImGui with the SDL and SDL-renderer backends (no demo window).
I="$(dir_of imgui)"
em_group "$OUT/build/imgui" em++ -I"$I" -I"$SDL/include" -- "$I"/imgui.cpp "$I"/imgui_draw.cpp \
  "$I"/imgui_tables.cpp "$I"/imgui_widgets.cpp
em_group "$OUT/build/imgui-backends" em++ -I"$I" -I"$SDL/include" -- "$I"/backends/imgui_impl_sdl.cpp \
  "$I"/backends/imgui_impl_sdlrenderer.cpp

# SQLite: the amalgamation made natively (once), compiled for one thread.
S="$(dir_of sqlite3)"
mkdir -p "$OUT/build/sqlite-src"
(cd "$OUT/build/sqlite-src" && "$S/configure" --disable-tcl >/dev/null && make -j "$JOBS" sqlite3.c >/dev/null)
em_group "$OUT/build/sqlite" emcc -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -- \
  "$OUT/build/sqlite-src/sqlite3.c"

# zlib (its CMake file wants a file the Debian tarball drops).
Z="$(dir_of zlib)"
em_group "$OUT/build/zlib" emcc -DHAVE_UNISTD_H -- \
  "$Z"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c

# libpng with its prebuilt configuration (everything on, as the CMake build has it).
PNG="$(dir_of libpng1.6)"
cp "$PNG/scripts/pnglibconf.h.prebuilt" "$PNG/pnglibconf.h"
em_group "$OUT/build/png" emcc -I"$Z" -- \
  "$PNG"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c

# FreeType: only what draws the game's TrueType font (the TrueType driver,
# sfnt, the smooth renderer and the auto-hinter); no compressed fonts.
FT="$(dir_of freetype)"
cat > "$FT/include/freetype/config/ftmodule.h" <<'MOD'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
MOD
sed -i -e 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* no zlib */|' -e 's|^#define FT_CONFIG_OPTION_USE_LZW|/* no lzw */|' \
  -e 's|^#define FT_CONFIG_OPTION_SVG|/* no svg */|' "$FT/include/freetype/config/ftoption.h"
em_group "$OUT/build/freetype/base" emcc -DFT2_BUILD_LIBRARY -I"$FT/include" -- \
  "$FT"/src/base/{ftsystem,ftinit,ftdebug,ftbase,ftbbox,ftbitmap,ftglyph,ftstroke,ftsynth,ftmm}.c
em_group "$OUT/build/freetype/modules" emcc -DFT2_BUILD_LIBRARY -I"$FT/include" -- \
  "$FT"/src/{truetype/truetype,sfnt/sfnt,smooth/smooth,autofit/autofit,psnames/psnames}.c

# SDL2 (its files, with the configuration above).
SDLF=(-I"$SDL/include" -DUSING_GENERATED_CONFIG_H -Wno-warn-absolute-paths)
n=0
for d in "" atomic audio audio/emscripten cpuinfo events file filesystem/emscripten haptic haptic/dummy \
         joystick joystick/dummy libm loadso/dummy locale locale/emscripten misc misc/emscripten power \
         render render/opengles2 render/software sensor sensor/dummy stdlib thread thread/generic \
         timer timer/unix video video/emscripten video/yuv2rgb; do
  n=$((n + 1))
  em_group "$OUT/build/sdl2/$n" emcc "${SDLF[@]}" -- "$SDL"/src/$d/*.c
done
# SDL2_ttf (FreeType, no HarfBuzz) and SDL2_image (PNG through libpng only).
TTF="$(dir_of libsdl2-ttf)"
IMG="$(dir_of libsdl2-image)"
em_group "$OUT/build/sdl2_ttf" emcc -DTTF_USE_HARFBUZZ=0 -I"$FT/include" -I"$SDL/include" -- "$TTF/SDL_ttf.c"
em_group "$OUT/build/sdl2_image" emcc -DLOAD_PNG -I"$PNG" -I"$Z" -I"$SDL/include" -- \
  $(ls "$IMG"/IMG*.c | grep -v IMG_WIC)
em_wait
em_archive "$PREFIX/lib/libz.a" "$OUT/build/zlib"
em_archive "$PREFIX/lib/libpng16.a" "$OUT/build/png"
em_archive "$PREFIX/lib/libfreetype.a" "$OUT/build/freetype"
em_archive "$PREFIX/lib/libSDL2.a" "$OUT/build/sdl2"
em_archive "$PREFIX/lib/libSDL2_ttf.a" "$OUT/build/sdl2_ttf"
em_archive "$PREFIX/lib/libSDL2_image.a" "$OUT/build/sdl2_image"
mkdir -p "$PREFIX/include/SDL2"
cp "$Z/zlib.h" "$Z/zconf.h" "$PNG"/{png.h,pngconf.h,pnglibconf.h} "$PREFIX/include/"
cp "$SDL"/include/*.h "$TTF/SDL_ttf.h" "$IMG/SDL_image.h" "$PREFIX/include/SDL2/"
em_archive "$PREFIX/lib/libsqlite3.a" "$OUT/build/sqlite"
em_archive "$PREFIX/lib/libimgui.a" "$OUT/build/imgui" "$OUT/build/imgui-backends"
cp "$OUT/build/sqlite-src/sqlite3.h" "$PREFIX/include/"
mkdir -p "$PREFIX/include/imgui/backends"
cp "$I"/*.h "$PREFIX/include/imgui/"
cp "$I"/backends/imgui_impl_sdl.h "$I"/backends/imgui_impl_sdlrenderer.h "$PREFIX/include/imgui/backends/"

rm -rf "$OUT/src" "$OUT/build"
echo "$KEY_TEXT" > "$OUT/done"
echo "watersort web: libraries built in $(( $(date +%s) - started )) s" >&2
echo "$PREFIX"
