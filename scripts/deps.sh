#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
# wine and the MinGW compiler: the interop tests run Wine's own registry and shell on
# what the programs wrote; python3 runs the include check and reads the benchmarks' JSON.
packages=(cmake ninja-build g++ clang python3 libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libsdl2-dev libpng-dev libimagequant-dev libfreetype-dev fonts-dejavu-core xvfb xdotool xauth wine wine64
  g++-mingw-w64-x86-64)

sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
updated=no

# install PACKAGE...: the ones not installed yet.
install() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  if [ "$updated" = no ]; then
    $sudo_cmd apt-get update -q
    updated=yes
  fi
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
}

# known PACKAGE: the archive has it.
known() {
  [ -n "$(apt-cache show --no-all-versions "$1" 2>/dev/null | head -n 1)" ]
}

install "${packages[@]}"

# The sanitizer and libFuzzer runtimes must match the installed clang. Since
# LLVM 14 Debian ships them as libclang-rt-<major>-dev; older releases kept
# them in libclang-common-<major>-dev, which clang already pulls in.
major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
if [ -z "$major" ]; then
  echo "deps.sh: cannot tell the clang version; the sanitizer runtime is left as it is" >&2
elif dpkg -s "libclang-rt-$major-dev" >/dev/null 2>&1; then
  :
else
  if ! known "libclang-rt-$major-dev" && [ "$updated" = no ]; then
    $sudo_cmd apt-get update -q
    updated=yes
  fi
  if known "libclang-rt-$major-dev"; then
    install "libclang-rt-$major-dev"
  elif known "libclang-common-$major-dev"; then
    install "libclang-common-$major-dev"
  else
    echo "deps.sh: no sanitizer runtime package for clang $major; sanitizer and fuzz builds may fail" >&2
  fi
fi
