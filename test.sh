#!/usr/bin/env bash
# Builds everything with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer, runs the whole test suite, then runs every fuzz
# target for a few seconds. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qor_need_packages "${QOR_BUILD_PACKAGES[@]}" "${QOR_TEST_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" \
  -DQOR_WERROR=ON -DQOR_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 600)

# Fuzz targets: a clang build with libFuzzer, each run briefly from its seed corpus.
# The seed is fixed so that a run is repeatable (QOR_FUZZ_SEED=0 lets libFuzzer
# pick one); longer runs with other seeds belong on a developer's machine.
fuzz_seconds=${QOR_FUZZ_SECONDS:-5}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQOR_FUZZ=ON -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzz_all
while IFS='|' read -r target corpus; do
  [ -n "$target" ] || continue
  work=$(mktemp -d)
  [ -n "$corpus" ] && [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $target for ${fuzz_seconds}s"
  build/fuzz/bin/"$target" -max_total_time="$fuzz_seconds" -seed="${QOR_FUZZ_SEED:-1}" -rss_limit_mb=2048 -print_final_stats=0 "$work" 2>build/fuzz/"$target".log \
    || { tail -50 build/fuzz/"$target".log; rm -rf "$work"; exit 1; }
  rm -rf "$work"
done < build/fuzz/fuzz_targets.txt
echo "All tests and fuzz runs passed."
