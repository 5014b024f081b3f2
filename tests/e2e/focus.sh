#!/bin/bash
# Another window taking the focus freezes the game: the screen stands still and the clocks
# do not count the time away; taking the focus back resumes where it stopped.
. "$(dirname "$0")/lib.sh"
e2e_begin
make_clock_glyphs

start_game
wait_window
title_to_board

# Active: the panel clock runs.
shot active1
sleep 0.5
shot active2
a1=$(read_clock "$WORK/active1.png") || fail "cannot read the clock of $WORK/active1.png"
a2=$(read_clock "$WORK/active2.png") || fail "cannot read the clock of $WORK/active2.png"
[ "$a2" -gt "$a1" ] || fail "the clock does not run while the window is active ($a1, then $a2)"

# Away: a window of the test's own takes the focus, as a click elsewhere would.
exec 5> >("$PROBE" decoy >"$WORK/decoy.id")
poll 5 test -s "$WORK/decoy.id" || fail "the decoy window did not appear"
still() {
    "$PROBE" shot "$WIN" "$WORK/away1.png" >/dev/null 2>&1 && sleep 0.3 && "$PROBE" shot "$WIN" "$WORK/away2.png" >/dev/null 2>&1 &&
        [ "$("$PROBE" differ "$WORK/away1.png" "$WORK/away2.png")" = 0 ]
}
poll 3 still || fail "the game goes on after losing the focus"
sleep 1
shot away3
[ "$("$PROBE" differ "$WORK/away1.png" "$WORK/away3.png")" = 0 ] ||
    fail "the screen changed while another window had the focus ($WORK/away1.png, $WORK/away3.png)"
frozen=$(read_clock "$WORK/away3.png") || fail "cannot read the clock of $WORK/away3.png"
running "$GAME_PID" || fail "the game ended while inactive"
e2e_log "frozen at $frozen frames"

# Back: the clock goes on from where it stood, not from where it would be.
"$PROBE" focus "$WIN"
back=$(now_ms)
resumed() {
    "$PROBE" shot "$WIN" "$WORK/back.png" >/dev/null 2>&1 && [ "$("$PROBE" differ "$WORK/away3.png" "$WORK/back.png" 590 300 210 50)" != 0 ]
}
poll 3 resumed || fail "the clocks did not resume with the focus back (see $WORK/back.png)"
sleep 0.5
shot back2
elapsed=$(($(cat "$WORK/back2.time") - back))
now=$(read_clock "$WORK/back2.png") || fail "cannot read the clock of $WORK/back2.png"
e2e_log "clock at $now frames, $elapsed ms after the focus came back"
[ "$now" -gt "$frozen" ] && [ $((now - frozen)) -le $((elapsed * 60 / 1000 + 6)) ] ||
    fail "the clock went from $frozen to $now in $elapsed ms: it counted the time away"
exec 5>&-

close_game
echo "PASS"
