#!/bin/bash
# The unit suites built for Windows (units.cmake), run under wine, each in the folder its Linux
# twin runs in.
. "$(dirname "$0")/lib.sh"
windows_begin
failed=""
run_suite() { # folder program
    local out=$WORK/$2.out
    if (cd "$1" && wine "$WINDOWS_BUILD/$2.exe" --gtest_brief=1) >"$out" 2>&1; then
        echo "$2: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$out" | head -n1), all passed"
    else
        echo "FAILED: $2" >&2
        tail -n 40 "$out" >&2
        failed="$failed $2"
    fi
}
mkdir "$WORK/kit"
run_suite "$WORK/kit" kit_tests
run_suite "$REPO" replay_unit_tests
run_suite "$REPO" stages_robust_test
[ -z "$failed" ] || fail "under wine:$failed"
