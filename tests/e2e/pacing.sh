#!/bin/bash
# Speed: the game keeps 60 frames per second of play on a display without vsync (Xvfb has
# none), measured by the game's own clock against the wall clock.
. "$(dirname "$0")/lib.sh"
e2e_begin
make_clock_glyphs

start_game
wait_window
poll 15 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"

focus_game
press r
poll 10 board_shown || fail "no board after R (see $WORK/board.png)"

# Ten seconds of play, measured by the game's own clock against the wall clock.
shot play1
sleep 10
shot play2
s0=$(cat "$WORK/play1.time") s1=$(cat "$WORK/play2.time")
f0=$(read_clock "$WORK/play1.png") || fail "cannot read the clock of $WORK/play1.png"
f1=$(read_clock "$WORK/play2.png") || fail "cannot read the clock of $WORK/play2.png"
rate=$(awk -v f=$((f1 - f0)) -v ms=$((s1 - s0)) 'BEGIN { printf "%.2f", f * 1000 / ms }')
e2e_log "play: $((f1 - f0)) frames in $((s1 - s0)) ms = $rate per second"
awk -v r="$rate" 'BEGIN { exit !(r >= 58.8 && r <= 61.2) }' || fail "the game runs at $rate frames per second"

close_game
echo "PASS"
