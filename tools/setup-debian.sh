#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test the
# runtime and the database plug-in. Safe to run again: it only installs what
# is missing.
set -euo pipefail

PACKAGES=(
  build-essential g++-multilib gcc-multilib cmake ninja-build pkg-config
  clang-14 libclang-rt-14-dev lld-14
  libgtk2.0-dev:i386 libx11-dev:i386 libgtest-dev:i386 libgmock-dev:i386 libxtst-dev:i386
  libc6-dev:i386 libstdc++-12-dev:i386
  libsqlite3-dev:i386 libsndfile1:i386
  libgtk2.0-0:i386 librsvg2-common:i386 libgdk-pixbuf2.0-0:i386
  qemu-user xvfb xauth x11-utils openbox xdotool
  locales binutils unicode-data strace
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
  # A fresh machine's own start-up updates may hold the package lock for a
  # while, and a mirror may stall: wait for the one, bound the other.
  apt_options=(-o DPkg::Lock::Timeout=600 -o Acquire::Retries=3 -o Acquire::http::Timeout=60)
  $SUDO apt-get "${apt_options[@]}" update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get "${apt_options[@]}" install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# i386 package scripts cannot run on a kernel without 32-bit support, so the
# gdk-pixbuf loader cache may be missing; rebuild it under the emulator.
cache=/usr/lib/i386-linux-gnu/gdk-pixbuf-2.0/2.10.0/loaders.cache
query=/usr/lib/i386-linux-gnu/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders
if [ -x "$query" ] && [ ! -s "$cache" ]; then
  if timeout -k 10 300 "$query" >/dev/null 2>&1; then runner=(); else runner=(qemu-i386 -L /); fi
  timeout -k 10 300 "${runner[@]}" "$query" | $SUDO tee "$cache" >/dev/null || true
fi
# A kernel without 32-bit support refuses 32-bit programs ("Exec format
# error"). Register qemu-i386 for 32-bit x86 ELF executables with
# binfmt_misc, as Debian's qemu-user-binfmt does on a system with systemd, so
# applications, the demo and test programs start as on any other kernel. The
# F flag opens the emulator now, so the registration also serves programs
# started in other mount namespaces. Nothing depends on it: tools/run32 and
# the tests go through the emulator themselves when a program is refused.
binfmt=/proc/sys/fs/binfmt_misc
probe_dir=$(mktemp -d)
trap 'rm -rf "$probe_dir"' EXIT
printf 'int main(void) { return 0; }\n' >"$probe_dir/probe.c"
gcc -m32 -o "$probe_dir/probe" "$probe_dir/probe.c"
if "$probe_dir/probe" 2>/dev/null; then
  echo "setup: the kernel starts 32-bit programs (natively or through an existing registration)"
elif [ -e "$binfmt/qemu-i386" ]; then
  echo "setup: binfmt_misc already has an entry qemu-i386 that does not start 32-bit programs;"
  echo "setup: left as it is (see $binfmt/qemu-i386); 32-bit programs start with tools/run32"
else
  registered=0
  if [ ! -e "$binfmt/register" ]; then
    if $SUDO mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null; then
      echo "setup: mounted binfmt_misc on $binfmt"
    fi
  fi
  qemu=$(command -v qemu-i386 || true)
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  if [ -n "$qemu" ] && [ -e "$binfmt/register" ] &&
     printf ':qemu-i386:M::%s:%s:%s:F\n' "$magic" "$mask" "$qemu" | $SUDO tee "$binfmt/register" >/dev/null 2>&1 &&
     "$probe_dir/probe" 2>/dev/null; then
    registered=1
  fi
  if [ $registered = 1 ]; then
    echo "setup: the kernel refused 32-bit programs; registered $qemu with binfmt_misc ($binfmt/qemu-i386)"
  else
    echo "setup: the kernel refuses 32-bit programs and qemu-i386 could not be registered with"
    echo "setup: binfmt_misc (no privileges, or binfmt_misc cannot be mounted here). Start 32-bit"
    echo "setup: programs as: tools/run32 PROGRAM [ARGUMENTS...]; the build and tests do so themselves."
  fi
fi
echo "setup: all dependencies present"
