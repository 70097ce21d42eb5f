#!/usr/bin/env bash
# Builds everything in Release into build/ and runs every test suite there: linked, host,
# validation, fuzz and the real-window tests, the last on a private X display (tools/with-display.sh)
# unless $DISPLAY has one. Installs missing build dependencies first. KORVALEN_JOBS sets the jobs.
set -euo pipefail

cd "$(dirname "$0")/.."
source tools/ci-common.sh

bash tools/install-deps.sh

section "Release build (build)"
start=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$korvalen_jobs"
build_time="$(since "$start")"

section "Release tests"
start=$SECONDS
log=build/ctest-release.log
status=0
tools/with-display.sh ctest --test-dir build --output-on-failure -j"$korvalen_jobs" 2>&1 | tee "$log" || status=$?
summary "Release" "$(ctest_counts "$log"); build $build_time, tests $(since "$start"), $(disk_of build) on disk"
exit "$status"
