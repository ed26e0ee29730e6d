#!/usr/bin/env bash
# Builds the game, its tools and the tests with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer in build-sanitize/, then runs the whole suite and the content check there.
# Any report fails the run: there is no suppression file, so a clean run means clean code.
# Usage: scripts/sanitize.sh [-jN]   (default -j4; the machine is shared)
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${1:--j4}"

FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-sanitize "$JOBS"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-sanitize --output-on-failure "$JOBS" --timeout 600
./build-sanitize/content_check
echo "Sanitizer run clean: whole suite and content check."
