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

# JUCE's own leak detector only prints (and asserts, which is not fatal without a
# debugger), so its reports are looked for in the full test log.
fail_on_juce_leaks() {
    if grep -n "Leaked objects detected" "$1"; then
        echo "JUCE's leak detector reported leaked objects (see $1)" >&2
        summary "ASan + UBSan" "JUCE's leak detector reported leaked objects (see $1)"
        exit 1
    fi
}

run_asan() {
    section "ASan + UBSan build (build-asan)"
    local start=$SECONDS
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON
    local targets=(Korvalen_VST3 korvalen_host_tests) t
    for t in korvalen_engine_tests korvalen_match_tests korvalen_editor_tests korvalen_validation_tests; do
        has_target build-asan "$t" && targets+=("$t")
    done
    cmake --build build-asan -j"$jobs" --target "${targets[@]}"

    local build_time
    build_time="$(since "$start")"

    section "ASan + UBSan tests"
    # Verbose into a file, so the leak scan sees the output of passing tests too; shown here are a
    # line every hundred tests, any test that does not pass, and ctest's summary.
    local log="$root/build-asan/sanitizer-tests.log" status
    start=$SECONDS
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
    summary "ASan + UBSan" "$(ctest_counts "$log"), no leaks; build $build_time, tests $(since "$start"), $(disk_of build-asan) on disk"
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

run_tsan() {
    section "ThreadSanitizer build (build-tsan)"
    local start=$SECONDS
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_TSAN=ON
    local targets=(Korvalen_VST3 korvalen_engine_tests) t
    for t in korvalen_editor_tests korvalen_validation_tests; do
        has_target build-tsan "$t" && targets+=("$t")
    done
    cmake --build build-tsan -j"$jobs" --target "${targets[@]}"
    local build_time
    build_time="$(since "$start")"

    section "ThreadSanitizer: ThreadSafety*, EditorReliability* and window lifetime tests"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
    [ -f tools/sanitizers/tsan.supp ] && TSAN_OPTIONS+=":suppressions=$root/tools/sanitizers/tsan.supp"
    local exe log counts=() passed
    start=$SECONDS
    choose_tsan_prefix build-tsan/tests/korvalen_engine_tests
    for exe in "${tsan_executables[@]}"; do
        [ -x "$exe" ] || continue
        echo "--- $exe"
        log="$(mktemp)"
        if ! "${tsan_prefix[@]}" "$exe" --gtest_filter='ThreadSafety*:EditorReliability*:ScreenLifetime*:WindowLifetime*' \
            2>&1 | tee "$log"; then
            summary "ThreadSanitizer" "$(basename "$exe") FAILED"
            rm -f "$log"
            exit 1
        fi
        passed="$(grep -oE '\[  PASSED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' || echo 0)"
        rm -f "$log"
        if [ "$passed" -eq 0 ]; then
            summary "ThreadSanitizer" "$(basename "$exe") ran no thread tests"
            exit 1
        fi
        counts+=("$(basename "$exe" | sed -E 's/^korvalen_(.*)_tests$/\1/') $passed")
    done
    summary "ThreadSanitizer" "thread tests of $(printf '%s, ' "${counts[@]}" | sed 's/, $//'): all passed, no races; build $build_time, tests $(since "$start"), $(disk_of build-tsan) on disk"
}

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

run_fuzz() {
    local start=$SECONDS engine
    if libfuzzer_available; then
        engine="libFuzzer + ASan + UBSan"
        section "Fuzzing build, libFuzzer + ASan + UBSan with clang (build-fuzz)"
        CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALEN_FUZZ=ON \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
    else
        engine="mutation loop + ASan + UBSan"
        section "Fuzzing build, mutation loop + ASan + UBSan (build-fuzz; no libFuzzer here)"
        cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKORVALEN_SANITIZE=ON
    fi
    cmake --build build-fuzz -j"$jobs" --target korvalen_state_fuzzer korvalen_fuzz_seeds
    local build_time
    build_time="$(since "$start")"

    section "Fuzzing setStateInformation for ${fuzz_seconds} s"
    local dir="$root/build-fuzz/fuzz-run" log="$root/build-fuzz/fuzz-run.log" pid status ticks=0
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
    summary "Fuzzing" "${fuzz_seconds} s of setStateInformation with $engine: ${runs:-?} inputs, no failure; corpus $(find "$dir/corpus" -type f | wc -l) inputs; build $build_time, $(disk_of build-fuzz) on disk"
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(asan tsan fuzz)
for step in "${steps[@]}"; do
    case "$step" in
        asan) run_asan ;;
        tsan) run_tsan ;;
        fuzz) run_fuzz ;;
        *) echo "unknown step: $step (asan, tsan or fuzz)" >&2; exit 2 ;;
    esac
done
