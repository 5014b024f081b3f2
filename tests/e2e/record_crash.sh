# A game killed in the middle leaves a recording that ends at the end of a line and replays up
# to the kill; a state folder that cannot be written costs the recording, not the game; a game
# folder whose Log.txt cannot be written keeps its log in the state folder.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] || fail "REPLAY is not set (run through ctest)"

# --- Killed: Log.txt cannot be made where the game runs (a folder holds its name) ---
mkdir "$GAME_DIR/Log.txt"
start_game "$GAME_DIR" --record "$WORK/killed.txt"
wait_window
title_to_board
sleep 1.2
press Right 0.04
sleep 0.2
press Up 0.04
sleep 1.5 # the last lines reach the disk within a second
kill -KILL "$GAME_PID"
wait "$GAME_PID" 2>/dev/null

rec=$WORK/killed.txt
[ -s "$rec" ] || fail "the killed game left no recording"
[ "$(tail -c1 "$rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends inside a line: $(tail -c 40 "$rec")"
grep -qE '^[0-9]+ keys Up$' "$rec" || fail "the last key before the kill is not in the recording: $(cat "$rec")"
last=$(tail -n1 "$rec" | cut -d' ' -f1)
(cd "$GAME_DIR" && "$REPLAY" --input "$rec" --frames $((last + 60)) --trace "$WORK/replayed.jsonl") >"$WORK/replay.out" 2>&1 ||
    fail "the runner refused the killed game's recording: $(cat "$WORK/replay.out")"
grep -qE '"scene": ?3[,}]' "$WORK/replayed.jsonl" || fail "the replay of the killed game never reached play"
e2e_log "the killed game's recording replays to frame $last"

log=$XDG_STATE_HOME/brakmoor/Log.txt
[ -f "$log" ] && grep -q "kit start" "$log" || fail "no log in the state folder when the game's folder cannot take it"
grep -q "recording this run to $rec" "$log" || fail "the log does not name the recording: $(cat "$log")"

# --- A state folder that cannot be made: no recording, one log line, the game plays on ---
rmdir "$GAME_DIR/Log.txt"
XDG_STATE_HOME=$WORK/killed.txt/state GAME_OUT=$WORK/game2.out start_game
wait_window
title_to_board
"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "the game ended with $EXIT_CODE without a state folder"
[ "$(grep -c 'no recording' "$GAME_DIR/Log.txt")" = 1 ] || fail "not one log line for the lost recording: $(cat "$GAME_DIR/Log.txt")"
