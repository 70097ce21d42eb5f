#!/usr/bin/env bash
# Sanitizer and fuzzing runs, each in its own build tree:
#   asan  AddressSanitizer + UBSan (LeakSanitizer included) over the linked (engine, match,
#         editor), host and validation suites, with the bundle they load instrumented too
#         (build-asan)
#   tsan  ThreadSanitizer over the thread-safety tests (the editor's with audio and host
#         automation among them), the editor's open-and-close reliability test and the
#         window lifetime tests, linked and hosted (build-tsan)
#   fuzz  a bounded fuzzing run of the saved-state reader (build-fuzz): libFuzzer with
#         clang when it is available, otherwise a fixed-seed mutation loop under ASan
# The trees are configured first and then built side by side from one pool of jobs, so that one
# tree's links and long files do not leave the others' jobs idle; then each run's tests.
# Usage: tools/sanitize.sh [asan] [tsan] [fuzz]     (no argument: all three)
# KORVALEN_FUZZ_SECONDS sets the fuzzing time (default 60), KORVALEN_JOBS the parallel jobs.
set -euo pipefail

cd "$(dirname "$0")/.."
root="$(pwd)"
source tools/ci-common.sh
jobs="$korvalen_jobs"
fuzz_seconds="${KORVALEN_FUZZ_SECONDS:-60}"

# Targets a configured tree offers, so a suite that does not exist yet is skipped.
has_target() { cmake --build "$1" --target help 2>/dev/null | grep -E "^\.\.\. $2( |$)" >/dev/null; }

# Leaks are real failures; a report from the halted run must not be lost in ctest's output.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
[ -f tools/sanitizers/lsan.supp ] || unset LSAN_OPTIONS

libfuzzer_available() {
    command -v clang++ >/dev/null || return 1
    local probe
    probe="$(mktemp -d)"
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/f.cpp"
    local ok=1
    if clang++ -fsanitize=fuzzer,address "$probe/f.cpp" -o "$probe/f" >/dev/null 2>&1; then
        ok=0
    fi
    rm -rf "$probe"
    return $ok
}

# configure_<step> sets up the step's tree and prints the targets its tests need.
configure_asan() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON >&2
    local targets=(Korvalen_VST3 korvalen_host_tests) t
    for t in korvalen_engine_tests korvalen_match_tests korvalen_editor_tests korvalen_validation_tests; do
        has_target build-asan "$t" && targets+=("$t")
    done
    echo "${targets[*]}"
}

configure_tsan() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_TSAN=ON >&2
    local targets=(Korvalen_VST3 korvalen_engine_tests) t
    for t in korvalen_editor_tests korvalen_validation_tests; do
        has_target build-tsan "$t" && targets+=("$t")
    done
    echo "${targets[*]}"
}

configure_fuzz() {
    if [ "$fuzz_engine" = libFuzzer ]; then
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_FUZZ=ON \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" >&2
    else
        cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON >&2
    fi
    echo "korvalen_state_fuzzer korvalen_fuzz_seeds"
}

tree_of() { echo "build-$1"; }

# Configures every step's tree, then builds them all with one make job pool of $jobs.
build_trees() {
    section "Sanitizer builds: $(for s in "$@"; do printf '%s ' "$(tree_of "$s")"; done)($jobs jobs in all)"
    local start=$SECONDS step makefile targets
    makefile="$(mktemp)"
    printf 'all: %s\n' "$*" >"$makefile"
    for step in "$@"; do
        targets="$("configure_$step")"
        # CMake's makefiles take part in the pool that the outer make hands down.
        printf '%s:\n\t+$(MAKE) --no-print-directory -C %s %s\n' "$step" "$(tree_of "$step")" "$targets" >>"$makefile"
    done
    if ! make -j"$jobs" -f "$makefile"; then
        rm -f "$makefile"
        summary "Sanitizer builds" "FAILED after $(since "$start")"
        exit 1
    fi
    rm -f "$makefile"
    local disks=()
    for step in "$@"; do
        disks+=("$(tree_of "$step") ($(disk_of "$(tree_of "$step")"))")
    done
    summary "Sanitizer builds" "$(since "$start") for $(printf '%s, ' "${disks[@]}" | sed 's/, $//') on disk"
}

# JUCE's own leak detector only prints (and asserts, which is not fatal without a
# debugger), so its reports are looked for in the full test log.
fail_on_juce_leaks() {
    if grep -n "Leaked objects detected" "$1"; then
        echo "JUCE's leak detector reported leaked objects (see $1)" >&2
        summary "ASan + UBSan" "JUCE's leak detector reported leaked objects (see $1)"
        exit 1
    fi
}

test_asan() {
    section "ASan + UBSan tests"
    # Verbose into a file, so the leak scan sees the output of passing tests too; shown here are a
    # line every hundred tests, any test that does not pass, and ctest's summary.
    local log="$root/build-asan/sanitizer-tests.log" status start=$SECONDS
    set +e
    ctest --test-dir build-asan -L '^(linked|host|validation)$' -j"$jobs" -V 2>&1 | tee "$log" \
        | awk '/^ *[0-9]+\/[0-9]+ Test +#/ {
                   split($1, done, "/")
                   if ($0 !~ / Passed /) print
                   else if (done[1] % 100 == 0 || done[1] == done[2]) printf "  %d of %d tests done\n", done[1], done[2]
                   fflush()
               }'
    status=${PIPESTATUS[0]}
    set -e
    grep -vE '^[0-9]+: ' "$log" | grep -E 'tests passed|tests failed|Total Test time|\(Failed\)|\(SEGFAULT\)|Not Run|Subprocess aborted' || true
    if [ "$status" -ne 0 ]; then
        local n
        for n in $(grep -oE 'Test +#[0-9]+: .*\*\*\*(Failed|Exception|Not Run)' "$log" | grep -oE '#[0-9]+' | tr -d '#'); do
            echo "--- output of test $n"
            grep -E "^$n: " "$log" | tail -n 80
        done
        summary "ASan + UBSan" "$(ctest_counts "$log") (full log: $log)"
        echo "sanitizer tests failed (full log: $log)" >&2
        exit "$status"
    fi
    fail_on_juce_leaks "$log"
    summary "ASan + UBSan" "$(ctest_counts "$log"), no leaks; $(since "$start")"
}

# Some kernels randomise mmap more than TSan's fixed memory layout allows; it
# then dies at start-up, and runs fine with address randomisation turned off.
tsan_prefix=()
choose_tsan_prefix() {
    local probe_log
    probe_log="$(mktemp)"
    if "$1" --gtest_list_tests >"$probe_log" 2>&1; then
        tsan_prefix=()
    elif grep -q "ThreadSanitizer" "$probe_log" && setarch "$(uname -m)" -R true 2>/dev/null \
        && setarch "$(uname -m)" -R "$1" --gtest_list_tests >/dev/null 2>&1; then
        echo "TSan needs address randomisation off here: running under setarch -R"
        tsan_prefix=(setarch "$(uname -m)" -R)
    else
        cat "$probe_log" >&2
        echo "TSan cannot start on this kernel; try: sudo sysctl vm.mmap_rnd_bits=28" >&2
        rm -f "$probe_log"
        exit 1
    fi
    rm -f "$probe_log"
}

# The listen-and-match analysis runs on the message thread only, so its tests have no thread-safety
# cases and stay out of this run.
tsan_executables=(build-tsan/tests/korvalen_engine_tests build-tsan/tests/korvalen_editor_tests
    build-tsan/tests/validation/korvalen_validation_tests)

test_tsan() {
    section "ThreadSanitizer: ThreadSafety*, EditorReliability* and window lifetime tests"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
    [ -f tools/sanitizers/tsan.supp ] && TSAN_OPTIONS+=":suppressions=$root/tools/sanitizers/tsan.supp"
    # One process per test, side by side: the window tests take up to a minute and a half each here.
    local filter='ThreadSafety*:EditorReliability*:ScreenLifetime*:WindowLifetime*'
    local list="$root/build-tsan/tsan-tests.txt" logs="$root/build-tsan/tsan-logs" exe n counts=() status=0
    local start=$SECONDS
    choose_tsan_prefix build-tsan/tests/korvalen_engine_tests
    rm -rf "$logs"
    mkdir -p "$logs"
    : >"$list"
    for exe in "${tsan_executables[@]}"; do
        if [ ! -x "$exe" ]; then
            summary "ThreadSanitizer" "$exe was not built"
            exit 1
        fi
        if ! "${tsan_prefix[@]}" "$exe" --gtest_list_tests --gtest_filter="$filter" >"$logs/list.txt" 2>&1; then
            cat "$logs/list.txt"
            summary "ThreadSanitizer" "$(basename "$exe") does not start: it cannot list its tests"
            exit 1
        fi
        awk -v exe="$exe" '$1 ~ /\.$/ && /^[^ ]/ { suite = $1; next } /^  / && suite != "" { print exe, suite $1 }' \
            "$logs/list.txt" >>"$list"
        n="$(grep -c "^$exe " "$list" || true)"
        if [ "$n" -eq 0 ]; then
            summary "ThreadSanitizer" "$(basename "$exe") has no thread tests to run"
            exit 1
        fi
        counts+=("$(basename "$exe" | sed -E 's/^korvalen_(.*)_tests$/\1/') $n")
    done
    echo "$(wc -l <"$list") tests, $jobs at a time:"
    xargs -P "$jobs" -L 1 bash -c '
        log="$0/$(echo "$3" | tr "/" "_").log"
        if ! $1 "$2" --gtest_filter="$3" >"$log" 2>&1; then
            echo "  FAILED  $3 (log: $log)"
            exit 1
        elif ! grep -q "^\[  PASSED  \] 1 test\.$" "$log"; then
            echo "  FAILED  $3 ran no test (log: $log)"
            exit 1
        else
            echo "  passed  $3"
        fi' "$logs" "${tsan_prefix[*]:-env}" <"$list" || status=$?
    if [ "$status" -ne 0 ]; then
        grep -l -E "FAILED|ThreadSanitizer|Running 0 tests|SKIPPED" "$logs"/*.log | while read -r n; do
            echo "--- $n"
            tail -n 80 "$n"
        done
        summary "ThreadSanitizer" "FAILED (logs: $logs)"
        exit 1
    fi
    summary "ThreadSanitizer" "thread tests of $(printf '%s, ' "${counts[@]}" | sed 's/, $//'): all passed, no races; $(since "$start")"
}

test_fuzz() {
    section "Fuzzing setStateInformation for ${fuzz_seconds} s ($fuzz_engine + ASan + UBSan)"
    local dir="$root/build-fuzz/fuzz-run" log="$root/build-fuzz/fuzz-run.log" pid status ticks=0 start
    rm -rf "$dir"
    mkdir -p "$dir/corpus"
    build-fuzz/tests/fuzz/korvalen_fuzz_seeds "$dir/seeds"
    # Crash inputs land in build-fuzz/fuzz-run; replay one with: korvalen_state_fuzzer <file>
    start=$SECONDS
    (cd "$dir" && exec "$root/build-fuzz/tests/fuzz/korvalen_state_fuzzer" -max_total_time="$fuzz_seconds" -seed=1 \
        -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 corpus seeds) >"$log" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        ticks=$((ticks + 1))
        if [ $((ticks % 10)) -eq 0 ]; then
            echo "  fuzzing: $(since "$start") of ${fuzz_seconds} s, $(grep -oE '^#[0-9]+' "$log" | tail -n1 | tr -d '#' || true) inputs so far"
        fi
    done
    status=0
    wait "$pid" || status=$?
    # The fuzzer's progress lines and its suggested dictionary stay in the log; the dictionary also goes
    # to its own file, for -dict= in a later run.
    awk -v dict="$dir/recommended.dict" '
        /^###### Recommended dictionary/ { indict = 1; next }
        /^###### End of recommended dictionary/ { indict = 0; next }
        indict { print > dict; next }
        /^#[0-9]+.*(NEW|REDUCE|pulse)/ || /^[ \t]+NEW_FUNC/ { next }
        { print }' "$log"
    [ -s "$dir/recommended.dict" ] && echo "(the fuzzer's suggested dictionary: $dir/recommended.dict)"
    local runs
    runs="$(grep -oE 'stat::number_of_executed_units: [0-9]+|^Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' | tail -n1 || true)"
    if [ "$status" -ne 0 ]; then
        summary "Fuzzing" "FAILED after $(since "$start") (log: $log, crash input in $dir)"
        exit "$status"
    fi
    summary "Fuzzing" "${fuzz_seconds} s of setStateInformation with $fuzz_engine + ASan + UBSan: ${runs:-?} inputs, no failure; corpus $(find "$dir/corpus" -type f | wc -l) inputs"
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(asan tsan fuzz)
for step in "${steps[@]}"; do
    case "$step" in
        asan | tsan | fuzz) ;;
        *) echo "unknown step: $step (asan, tsan or fuzz)" >&2; exit 2 ;;
    esac
done

# libFuzzer with clang where it links, else the mutation loop in a gcc ASan build.
fuzz_engine="a mutation loop"
if [[ " ${steps[*]} " == *" fuzz "* ]] && libfuzzer_available; then
    fuzz_engine=libFuzzer
fi

build_trees "${steps[@]}"
for step in "${steps[@]}"; do
    "test_$step"
done
