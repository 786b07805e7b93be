#!/usr/bin/env bash
# One entry point for building and testing.
#   ./build.sh test    install what is missing, build into build/ and run the tests
#   ./build.sh asan    the same with AddressSanitizer + UBSan, in build-asan/
#   ./build.sh fuzz    build the libFuzzer targets with clang into build-fuzz/ and run each one
#                      from its seed corpus for FUZZ_SECONDS (40) seconds, or for FUZZ_RUNS
#                      inputs when that is set and they end sooner
#   ./build.sh deps    only install the packages
#   ./build.sh run [options]  install, build, prepare build/demo from samples/ and start the debugger
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential binutils cmake ninja-build ccache pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          qt6-base-dev qt6-translations-l10n libgl-dev fonts-ipafont-gothic xvfb)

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

# Each fuzz/corpus/<name> holds the seeds of build-fuzz/fuzz/fuzz_<name>. New inputs go to a
# scratch corpus, so the seeds stay as they are; a crash leaves its input in build-fuzz/.
# Every target runs for its time: some faults show only after hundreds of thousands of inputs,
# and the slow targets (an engine session for each input) get as long as the quick ones.
# 22 targets at 40 seconds are about a quarter of an hour.
# Inputs may grow past libFuzzer's guess from the seeds where length matters: long lines, deep
# nesting, files read through a window, -SD$ lists (never below the longest seed, which libFuzzer
# would cut; 0 lets it guess).
declare -A FUZZ_MAX_LEN_OF=([command_file]=16384 [command_line]=4096 [config_file]=8192
                            [flash_device_file]=8192 [flash_mem_lines]=2048 [memory_image]=8192
                            [io_definitions]=16384
                            [key_file]=8192 [key_events]=4096 [settings_file]=65536
                            [startup_options]=20000 [target_commands]=2048 [project_file]=66000)
run_fuzzers() {
  cmake -S . -B build-fuzz -G Ninja -DORV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz --target fuzzers
  # Absolute paths: the targets work in a temporary directory of their own.
  local seeds name scratch dict max_len longest
  for seeds in "$PWD"/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    max_len=${FUZZ_MAX_LEN_OF[$name]:-0}
    longest=$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -1)
    [ "$max_len" -gt 0 ] && [ "${longest:-0}" -gt "$max_len" ] && max_len=$longest
    scratch=$PWD/build-fuzz/corpus/$name
    rm -rf "$scratch" && mkdir -p "$scratch"
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=(-dict="$PWD/fuzz/$name.dict")
    echo "== fuzz_$name"
    "build-fuzz/fuzz/fuzz_$name" -runs="${FUZZ_RUNS:--1}" -seed=1 \
      -max_len="$max_len" -max_total_time="${FUZZ_SECONDS:-40}" \
      -timeout=60 -rss_limit_mb=2048 -artifact_prefix="$PWD/build-fuzz/" -print_final_stats=1 \
      "${dict[@]}" "$scratch" "$seeds"
  done
}

# A working directory made from samples/: configuration, project file, the demo program and its
# sources. An existing one is kept (the project file there holds the user's layout).
prepare_demo() {
  local demo=build/demo
  mkdir -p "$demo"
  for f in samples/QOVNB85EX.CFG samples/QOVNB85EX.XPJ samples/demo/*; do
    [ -e "$demo/$(basename "$f")" ] || cp "$f" "$demo/"
  done
}

case "${1:-test}" in
  run) shift; install_deps; cmake -S . -B build -G Ninja; cmake --build build --target orventa
       prepare_demo
       # No display and no platform chosen: offscreen, where boxes take their default button.
       [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ] && export QT_QPA_PLATFORM=offscreen
       # Without options, the demo program is loaded at start.
       [ $# -eq 0 ] && set -- dbg.elf
       exec build/orventa "-D\"$PWD/build/demo\"" "$@" ;;
  deps) install_deps ;;
  test) install_deps; build_and_test build ;;
  asan) install_deps
        export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
        build_and_test build-asan -DORV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug ;;
  fuzz) PACKAGES+=(clang libclang-rt-14-dev); install_deps; run_fuzzers ;;
  *) echo "usage: $0 [test|asan|fuzz|deps|run]" >&2; exit 2 ;;
esac
