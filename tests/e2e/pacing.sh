#!/bin/bash
# Speed: the game keeps 60 frames per second of play on a display without vsync, and idles
# lightly on the title.
. "$(dirname "$0")/lib.sh"
e2e_begin
make_clock_glyphs

start_game
wait_window
poll 15 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"

# Idle on the title: CPU time over three seconds of wall time.
t0=$(now_ms) c0=$(cpu_ticks "$GAME_PID")
sleep 3
t1=$(now_ms) c1=$(cpu_ticks "$GAME_PID")
hz=$(getconf CLK_TCK)
load=$(((c1 - c0) * 1000 * 100 / hz / (t1 - t0)))
e2e_log "title: $((c1 - c0)) ticks of CPU in $((t1 - t0)) ms ($load % of a core)"
[ "$load" -lt 15 ] || fail "the title uses $load % of a core"

focus_game
press r
poll 10 board_shown || fail "no board after R (see $WORK/board.png)"

# Ten seconds of play, measured by the game's own clock against the wall clock.
s0=$(now_ms)
shot play1
sleep 10
s1=$(now_ms)
shot play2
f0=$(read_clock "$WORK/play1.png") || fail "cannot read the clock of $WORK/play1.png"
f1=$(read_clock "$WORK/play2.png") || fail "cannot read the clock of $WORK/play2.png"
rate=$(awk -v f=$((f1 - f0)) -v ms=$((s1 - s0)) 'BEGIN { printf "%.2f", f * 1000 / ms }')
e2e_log "play: $((f1 - f0)) frames in $((s1 - s0)) ms = $rate per second"
awk -v r="$rate" 'BEGIN { exit !(r >= 58.8 && r <= 61.2) }' || fail "the game runs at $rate frames per second"

"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing the window"
echo "PASS"
