#!/bin/bash
# Idling on the title, the game leaves the processor to others.
. "$(dirname "$0")/lib.sh"
e2e_begin

start_game
wait_window
poll 15 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"

# CPU time of the whole process (all its threads) over three seconds of wall time.
t0=$(now_ms) c0=$(cpu_ticks "$GAME_PID")
sleep 3
t1=$(now_ms) c1=$(cpu_ticks "$GAME_PID")
hz=$(getconf CLK_TCK)
load=$(((c1 - c0) * 1000 * 100 / hz / (t1 - t0)))
e2e_log "title: $((c1 - c0)) ticks of CPU in $((t1 - t0)) ms ($load % of a core)"
[ "$load" -lt 15 ] || fail "idling on the title uses $load % of a core"

close_game
echo "PASS"
