#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test the
# runtime and the database plug-in. Safe to run again: it only installs what
# is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++-multilib gcc-multilib cmake ninja-build pkg-config
  clang-14 libclang-rt-14-dev lld-14
  libgtk2.0-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  libc6-dev:i386 libstdc++-12-dev:i386
  libsqlite3-dev:i386
  libgtk2.0-0:i386 librsvg2-common:i386 libgdk-pixbuf2.0-0:i386
  qemu-user xvfb xauth x11-utils
  locales binutils unicode-data
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  need_update=1
fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ] || [ -n "${need_update:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# i386 package scripts cannot run on a kernel without 32-bit support, so the
# gdk-pixbuf loader cache may be missing; rebuild it under the emulator.
cache=/usr/lib/i386-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache
query=/usr/lib/i386-linux-gnu/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders
if [ -x "$query" ] && [ ! -s "$cache" ]; then
  if "$query" >/dev/null 2>&1; then runner=(); else runner=(qemu-i386 -L /); fi
  "${runner[@]}" "$query" | $SUDO tee "$cache" >/dev/null || true
fi
echo "setup: all dependencies present"
