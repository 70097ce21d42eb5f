#!/usr/bin/env bash
# Runs every benchmark a build tree holds, once each and one after another,
# and prints their figures under a common header, so that one table can be
# made from one run on one machine. Builds nothing.
#
# Usage: tools/benchmarks/run-all.sh [build-dir]     (default: build)
# Build the benchmarks first, in Release, e.g.:
#   cmake --build build -j6 --target korvalen_benchmark korvalen_screen_benchmark \
#       korvalen_editor_benchmark korvalen_window_benchmark korvalen_fft_benchmark \
#       korvalen_match_benchmark
# The window benchmark needs an X display: without one it runs under
# tools/with-display.sh (a private Xvfb with a window manager).
set -uo pipefail

cd "$(dirname "$0")/../.."
build="${1:-build}"

if [ ! -d "$build" ]; then
    echo "no build tree at $build" >&2
    exit 2
fi

build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)"

# The known benchmarks in table order (engine, screen, editor, editor window,
# transform, match), then any other benchmark executable the tree holds.
order=(korvalen_benchmark korvalen_engine_benchmark korvalen_screen_benchmark korvalen_editor_benchmark
    korvalen_window_benchmark korvalen_fft_benchmark korvalen_match_benchmark)
# Those that open a window.
needs_display=(korvalen_window_benchmark)
mapfile -t found < <(find "$build" -type f -perm -u+x -name '*benchmark*' ! -name '*.so' ! -path '*/CMakeFiles/*' | sort)

declare -A seen=()
runs=()
for name in "${order[@]}"; do
    for exe in "${found[@]}"; do
        if [ "$(basename "$exe")" = "$name" ] && [ -z "${seen[$exe]:-}" ]; then
            runs+=("$exe")
            seen[$exe]=1
        fi
    done
done
for exe in "${found[@]}"; do
    [ -z "${seen[$exe]:-}" ] && runs+=("$exe") && seen[$exe]=1
done

if [ ${#runs[@]} -eq 0 ]; then
    echo "no benchmark executables under $build (build them first; see the top of this script)" >&2
    exit 2
fi

echo "KORVALEN benchmarks"
echo "  date:     $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
echo "  host:     $(uname -n), $(uname -sm)"
echo "  cpu:      $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1), $(nproc) cores"
echo "  load:     $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null)"
echo "  build:    $build (${build_type:-unknown build type})"
echo "  commit:   $(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
[ "${build_type}" = "Release" ] || echo "  warning:  not a Release tree; the figures do not stand for the product" >&2

status=0
for exe in "${runs[@]}"; do
    echo
    echo "========== $(basename "$exe") =========="
    start=$(date +%s.%N)
    launcher=()
    for name in "${needs_display[@]}"; do
        [ "$(basename "$exe")" = "$name" ] && launcher=(tools/with-display.sh)
    done
    "${launcher[@]}" "$exe"
    rc=$?
    end=$(date +%s.%N)
    printf -- '---------- %s: exit %d, %s s\n' "$(basename "$exe")" "$rc" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')"
    [ "$rc" -eq 0 ] || status=1
done
exit $status
