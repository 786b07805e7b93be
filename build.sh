#!/usr/bin/env bash
# One entry point for building and testing.
#   ./build.sh test    install what is missing, build into build/ and run the tests
#   ./build.sh asan    the same with AddressSanitizer + UBSan, in build-asan/
#   ./build.sh deps    only install the packages
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build ccache pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev)

install_deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

case "${1:-test}" in
  deps) install_deps ;;
  test) install_deps; build_and_test build ;;
  asan) install_deps; build_and_test build-asan -DORV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug ;;
  *) echo "usage: $0 [test|asan|deps]" >&2; exit 2 ;;
esac
