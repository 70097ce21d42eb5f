# Sourced by tools/demo.sh, tools/test.sh, tools/sanitize.sh and .ci/run.
#   KORVALEN_JOBS     parallel build and test jobs (default: the cores, at most 8, so that a run
#                     leaves room on a shared machine)
#   KORVALEN_SUMMARY  a file that collects one line per phase; .ci/run prints it at the end

korvalen_jobs="${KORVALEN_JOBS:-$(nproc)}"
if [ -z "${KORVALEN_JOBS:-}" ] && [ "$korvalen_jobs" -gt 8 ]; then
    korvalen_jobs=8
fi

section() { printf '\n========== %s ==========\n' "$*"; }

# Minutes and seconds since the given start (from $SECONDS).
since() {
    local s=$((SECONDS - $1))
    printf '%dm%02ds' $((s / 60)) $((s % 60))
}

disk_of() { du -sh "$1" 2>/dev/null | cut -f1; }

# summary PHASE TEXT: one line of the run's closing summary.
summary() {
    local line
    line="$(printf '%-17s %s' "$1" "$2")"
    echo "$line"
    if [ -n "${KORVALEN_SUMMARY:-}" ]; then
        echo "$line" >>"$KORVALEN_SUMMARY"
    fi
}

# ctest's closing counts from its log: "1271 tests (linked 1048, host 57, ...), all passed".
ctest_counts() {
    local log="$1" total failed labels
    total="$(grep -oE 'tests failed out of [0-9]+' "$log" | grep -oE '[0-9]+$' | tail -n1)"
    failed="$(grep -oE '[0-9]+ tests failed out of' "$log" | grep -oE '^[0-9]+' | tail -n1)"
    labels="$(grep -E '^[a-z]+ += .*\([0-9]+ tests?\)' "$log" \
        | sed -E 's/^([a-z]+) += .*\(([0-9]+) tests?\)/\1 \2/' | paste -sd, - | sed 's/,/, /g')"
    if [ -z "$total" ]; then
        echo "no test result (see $log)"
    elif [ "${failed:-0}" -eq 0 ]; then
        echo "$total tests (${labels}), all passed"
    else
        echo "$total tests (${labels}), $failed FAILED"
    fi
}
