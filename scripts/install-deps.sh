#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with (clang and its
# runtime libraries: the sanitizer build and the libFuzzer targets).
# As root it installs what is missing; otherwise it prints the one apt-get line to run.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev fonts-dejavu-core libsdl2-image-dev librsvg2-dev
  libimgui-dev nlohmann-json3-dev libsqlite3-dev libcpp-httplib-dev
  libfmt-dev libspdlog-dev libcli11-dev libgtest-dev libbenchmark-dev
  libnotify-dev dbus dbus-daemon
  xvfb xauth
  clang libclang-rt-14-dev lld
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "watersort: missing packages: ${missing[*]}" >&2
  echo "Run this once as root, then run make again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "watersort: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
