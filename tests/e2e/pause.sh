#!/bin/bash
# P pauses as an inactive window does: the clocks stand still, no frame is presented, the process
# takes no CPU, and the window shows "PAUSED" over the picture; P again resumes. Losing the focus
# while paused keeps the pause. A run with pauses replays in brakmoor-replay to the window's trace.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] || fail "REPLAY is not set (run through ctest)"
make_clock_glyphs

# The notice's frame and box, in the colours present.cpp draws them, in the picture's middle.
notice_shown() {
    local frame
    frame=$("$PROBE" count "$1" 224 224 224 0 250 200 300 200) || return 1
    [ "$frame" -gt 200 ]
}
frames() { wc -l <"$WORK/played.jsonl"; }
clock_of() { read_clock "$WORK/$1.png" || fail "cannot read the clock of $WORK/$1.png"; }

start_game "$GAME_DIR" --trace "$WORK/played.jsonl"
wait_window
title_to_board
sleep 2.5  # the stage's caption, then the clock runs
shot running
notice_shown "$WORK/running.png" && fail "a notice is shown before any pause ($WORK/running.png)"

# --- P: everything stands still ---
press p
paused_still() {
    "$PROBE" shot "$WIN" "$WORK/p1.png" >/dev/null 2>&1 && sleep 0.3 && "$PROBE" shot "$WIN" "$WORK/p2.png" >/dev/null 2>&1 &&
        [ "$("$PROBE" differ "$WORK/p1.png" "$WORK/p2.png")" = 0 ]
}
poll 3 paused_still || fail "the game goes on after P"
f0=$(frames) t0=$(now_ms) c0=$(cpu_ticks "$GAME_PID")
shot paused1
sleep 1
shot paused2
f1=$(frames) t1=$(now_ms) c1=$(cpu_ticks "$GAME_PID")
[ "$("$PROBE" differ "$WORK/paused1.png" "$WORK/paused2.png")" = 0 ] ||
    fail "the window changed while paused ($WORK/paused1.png, $WORK/paused2.png)"
[ "$f1" = "$f0" ] || fail "frames were presented while paused ($f0, then $f1)"
load=$(((c1 - c0) * 1000 * 100 / $(getconf CLK_TCK) / (t1 - t0)))
e2e_log "paused: $((c1 - c0)) ticks of CPU in $((t1 - t0)) ms ($load % of a core), $f0 frames both times"
[ "$load" -le 2 ] || fail "paused, the game uses $load % of a core"
notice_shown "$WORK/paused2.png" || fail "no PAUSED notice over the picture ($WORK/paused2.png)"
frozen=$(clock_of paused2)

# --- P again: the clock goes on from where it stood, not from where it would be ---
back=$(now_ms)
press p
resumed() {
    "$PROBE" shot "$WIN" "$WORK/back.png" >/dev/null 2>&1 && [ "$("$PROBE" differ "$WORK/paused2.png" "$WORK/back.png" 590 300 210 50)" != 0 ]
}
poll 3 resumed || fail "P did not resume the game (see $WORK/back.png)"
sleep 0.5
shot back2
now=$(clock_of back2)
elapsed=$(($(cat "$WORK/back2.time") - back))
[ "$now" -gt "$frozen" ] && [ $((now - frozen)) -le $((elapsed * 60 / 1000 + 6)) ] ||
    fail "the clock went from $frozen to $now in $elapsed ms: it counted the pause"
notice_shown "$WORK/back2.png" && fail "the notice stays after the pause ($WORK/back2.png)"
e2e_log "resumed: clock $frozen, then $now, $elapsed ms after P"

# --- Paused, the focus lost and come back: still paused until P ---
press p
poll 3 paused_still || fail "the game goes on after the second P"
exec 5> >("$PROBE" decoy >"$WORK/decoy.id")
poll 5 test -s "$WORK/decoy.id" || fail "the decoy window did not appear"
sleep 0.5
exec 5>&-
"$PROBE" focus "$WIN"
sleep 0.5
shot refocused1
sleep 0.7
shot refocused2
[ "$("$PROBE" differ "$WORK/refocused1.png" "$WORK/refocused2.png")" = 0 ] ||
    fail "the focus coming back ended the pause ($WORK/refocused1.png, $WORK/refocused2.png)"
notice_shown "$WORK/refocused2.png" || fail "the PAUSED notice is gone after the focus came back"
press p
poll 3 resumed || fail "P did not resume the game after the focus came back"
sleep 0.5
press Right 0.04
sleep 0.3
"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "the game ended with $EXIT_CODE: $(cat "$WORK/game.out")"

# --- The recording: the pauses as inactive spells, replayed to the same frames ---
runs=("$XDG_STATE_HOME"/brakmoor/runs/*.txt)
rec=${runs[0]}
[ -f "$rec" ] || fail "no recording in the runs folder"
spells=$(grep -cE '^[0-9]+ inactive [0-9]+$' "$rec")
[ "$spells" -ge 2 ] || fail "the pauses are not in the recording as inactive spells: $(cat "$rec")"
(cd "$GAME_DIR" && "$REPLAY" --input "$rec" --trace "$WORK/replayed.jsonl") >"$WORK/replay.out" 2>&1 ||
    fail "the runner refused the recording: $(cat "$WORK/replay.out")"
cmp -s <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") ||
    fail "the runner's trace differs from the window's: $(diff <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") | head -n 4)"
e2e_log "the runner replays all $(frames) frames with $spells pauses alike"
echo "PASS"
