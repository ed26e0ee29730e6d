#!/usr/bin/env bash
# Fuzzes the loaders (data files, area files, save files): builds the targets of fuzz/ with clang's libFuzzer, AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer in build-fuzz/ (TW_FUZZ=1), seeds each with the shipped
# files, and runs each for SECONDS (default 60), at most three at a time. Prints each target's
# executions and coverage; fails when any target found a crashing input, which is kept in
# build-fuzz/crashes/<target>/ (add it to the regression table of tests/data/fuzz_regressions_test.cpp).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-60}"
shift || true
export TW_FUZZ=1
command -v clang++ >/dev/null || { echo "fuzz.sh needs clang (apt-get install clang)" >&2; exit 2; }

FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTW_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="$FLAGS" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do TARGETS+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j"${FUZZ_JOBS:-4}" --target "${TARGETS[@]}"

# Seeds: every shipped file the target reads (the data target's first byte picks the file).
python3 - build-fuzz/seeds <<'PY'
import os, sys, glob
out = sys.argv[1]
data_files = ["races.json", "classes.json", "skills.json", "terrain_types.json", "stat_definitions.json",
              "leveling_config.json", "equipment_slots.json", "combat_config.json", "game_constants.json",
              "mob_behaviors.xml", "random_items.json", "starter_kits.json"]
os.makedirs(f"{out}/fuzz_data_files", exist_ok=True)
for i, name in enumerate(data_files):
    with open(f"data/{name}", "rb") as f, open(f"{out}/fuzz_data_files/{name}", "wb") as o:
        o.write(bytes([i]) + f.read())
os.makedirs(f"{out}/fuzz_area_files", exist_ok=True)
for path in glob.glob("areas/*.area"):
    with open(path, "rb") as f, open(f"{out}/fuzz_area_files/{os.path.basename(path)}", "wb") as o:
        o.write(f.read())
PY
# The save target writes a real save of its own small world as its seed, so the seed always matches the
# current save format.
for t in "${TARGETS[@]}"; do
  if [ "$t" = fuzz_save_file ]; then
    mkdir -p build-fuzz/seeds/fuzz_save_file
    TW_FUZZ_WRITE_SEED=build-fuzz/seeds/fuzz_save_file/manual.json ASAN_OPTIONS=detect_leaks=0 ./build-fuzz/fuzz_save_file
  fi
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/logs
status=0
run() {
  local t="$1"
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  "./build-fuzz/$t" -max_total_time="$SECONDS_EACH" -print_final_stats=1 -timeout=120 -rss_limit_mb=3072 \
    -artifact_prefix="build-fuzz/crashes/$t/" "build-fuzz/corpus/$t" "build-fuzz/seeds/$t" \
    >"build-fuzz/logs/$t.log" 2>&1
}
pids=()
names=()
for t in "${TARGETS[@]}"; do
  run "$t" & pids+=($!); names+=("$t")
  if [ ${#pids[@]} -ge 3 ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done

for t in "${names[@]}"; do
  log="build-fuzz/logs/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || echo "?")
  # libFuzzer also keeps slow units there: only crashes, leaks, timeouts and running out of memory count.
  crashes=$(find "build-fuzz/crashes/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  echo "$t: ${SECONDS_EACH}s, $execs executions, $cov, $crashes crashing input(s)"
  [ "$crashes" -eq 0 ] || status=1
done
exit $status
