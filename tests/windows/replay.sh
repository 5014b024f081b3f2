#!/bin/bash
# The Windows runner and stage checker under wine against the Linux ones, on a table of inputs:
# every output file, standard output and error and the exit code must be the same bytes.
. "$(dirname "$0")/lib.sh"
windows_begin
[ -n "${REPLAY:-}" ] && [ -n "${STAGES:-}" ] || fail "REPLAY and STAGES are not set (run through ctest)"
inputs=$REPO/tests/windows/inputs

# One case a line: name | program (replay or stages) | arguments, run in a game folder that also
# holds the input scripts. The whole game reaches the ending on frame 10199 and the title again
# after Z; the flood ends the other game on frame 3784 (both checked below).
cases='
whole_game  | replay | --input whole_game.txt --frames 10800 --trace trace.jsonl --screenshot 2:title.png --screenshot 60:intro.png --state 9800:state.json --draws 9800:draws.json --screenshot 9800:play.png --screenshot 10650:ending.png
timeout     | replay | --input timeout.txt --frames 4500 --trace trace.jsonl --screenshot 3700:flood.png --state 3790:state.json --screenshot 3790:gameover.png
pads        | replay | --input pads.txt --frames 500 --trace trace.jsonl --screenshot 500:pads.png
recording   | replay | --input recording.txt --frames 600 --trace trace.jsonl --draws 300:draws.json
english     | replay | --lang en --input english.txt --frames 300 --trace trace.jsonl --screenshot 150:intro.png --screenshot 300:play.png
no_input    | replay | --input missing.txt
bad_script  | replay | --input bad_script.txt
bad_frames  | replay | --frames ten
stages      | stages | --json .
stages_map  | stages | --map 12 map.png .
stages_file | stages | --file data/stage3.csv data/script12.csv data/missing.csv
'

run_case() { # side name program arguments...
    local side=$1 name=$2 program=$3
    shift 3
    local dir=$WORK/$side/$name
    game_folder "$dir"
    cp "$inputs"/*.txt "$dir/"
    local status=0
    if [ "$side" = linux ]; then
        [ "$program" = replay ] && program=$REPLAY || program=$STAGES
        (cd "$dir" && "$program" "$@") >"$dir/stdout" 2>"$dir/stderr" || status=$?
    else
        (cd "$dir" && wine "$WINDOWS_BUILD/brakmoor-$program.exe" "$@") >"$dir/stdout" 2>"$dir/stderr" || status=$?
    fi
    echo "$status" >"$dir/status"
    rm -f "$dir"/data "$dir"/graphic "$dir"/music "$dir"/Log.txt
    for f in "$inputs"/*.txt; do rm -f "$dir/$(basename "$f")"; done
}

failed=0
while IFS='|' read -r name program args; do
    name=$(echo $name)
    [ -n "$name" ] || continue
    program=$(echo $program)
    # shellcheck disable=SC2086
    run_case linux "$name" "$program" $args
    # shellcheck disable=SC2086
    run_case windows "$name" "$program" $args
    if diff -r "$WORK/linux/$name" "$WORK/windows/$name" >"$WORK/$name.diff"; then
        echo "same: $name ($(ls "$WORK/linux/$name" | wc -l) files, exit $(cat "$WORK/linux/$name/status"))"
    else
        echo "DIFFERENT: $name" >&2
        head -c 2000 "$WORK/$name.diff" >&2
        failed=1
    fi
done <<<"$cases"
[ "$failed" = 0 ] || fail "the Windows programs' outputs differ from Linux's"

# The table means what it says: the whole game reaches the ending, the flood ends a game, the
# English run drew English, the bad inputs were refused.
grep -q '"scene":4' "$WORK/linux/whole_game/trace.jsonl" || fail "whole_game never reached the ending"
grep -q '"scene":5' "$WORK/linux/timeout/trace.jsonl" || fail "timeout never reached the game-over picture"
grep -q 'Stage 1' "$WORK/linux/english/trace.jsonl" || fail "english drew no English text"
grep -q 'inactive\|"scene":3' "$WORK/linux/recording/trace.jsonl" || fail "the recording never reached play"
for name in no_input bad_script bad_frames; do
    [ "$(cat "$WORK/linux/$name/status")" = 2 ] || fail "$name: exit $(cat "$WORK/linux/$name/status"), not 2"
done
echo "all cases the same under wine"
