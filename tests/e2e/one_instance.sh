#!/bin/bash
# Only one game at a time: a second one exits at once with -1 (255) and shows no window;
# the lock dies with its holder, so after a SIGKILL a new game starts normally.
. "$(dirname "$0")/lib.sh"
e2e_begin

start_game
first=$GAME_PID
wait_window
poll 15 title_shown || fail "the first game does not reach its title (see $WORK/title.png)"

started=$(now_ms)
start_game
second=$GAME_PID
windows=1
while running "$second" && [ $(($(now_ms) - started)) -lt 5000 ]; do
    n=$("$PROBE" count-windows Brakmoor)
    [ "$n" -gt "$windows" ] && windows=$n
    sleep 0.05
done
wait_exit "$second" 1
took=$(($(now_ms) - started))
e2e_log "second game ended after $took ms with exit code $EXIT_CODE"
[ "$EXIT_CODE" = 255 ] || fail "the second game exited with $EXIT_CODE, not 255"
[ "$took" -lt 3000 ] || fail "the second game took $took ms to give up"
[ "$windows" = 1 ] || fail "the second game showed a window"
running "$first" || fail "the first game ended when the second started"

kill -KILL "$first"
wait "$first" 2>/dev/null
start_game
wait_window
poll 15 title_shown || fail "after SIGKILL of the first, a new game does not reach its title"
close_game
echo "PASS"
