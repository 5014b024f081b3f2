# A game played in the window is recorded as it goes; the replay runner plays the recording to
# the same frames, and --play shows it again in the window to the same frames. Traces are
# compared field by field at every frame but the music's, which the window hears in real time.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] || fail "REPLAY is not set (run through ctest)"
[ -n "${STAGES:-}" ] || fail "STAGES is not set (run through ctest)"

# Stage 1's shortest route, as the arrows to press.
route=$(cd "$GAME_DIR" && "$STAGES" --stage 1 --json | grep -oE '"routeKeys":"[UDLR]*' | head -n1 | cut -d'"' -f4)
[ -n "$route" ] || fail "no route for stage 1 from $STAGES"

# --- Played: the title, stage 1 cleared, the focus lost in stage 2, then the window closed ---
start_game "$GAME_DIR" --trace "$WORK/played.jsonl"
wait_window
title_to_board
sleep 1.2 # the stage's caption
for ((i = 0; i < ${#route}; i++)); do
    case ${route:i:1} in U) k=Up ;; D) k=Down ;; L) k=Left ;; R) k=Right ;; esac
    press "$k" 0.04
    sleep 0.12
done
poll 10 grep -qE '"stage": ?2[,}]' "$WORK/played.jsonl" || fail "stage 1 was not cleared along its route ($route)"
sleep 2
exec 5> >("$PROBE" decoy >"$WORK/decoy.id")
poll 5 test -s "$WORK/decoy.id" || fail "the decoy window did not appear"
sleep 1
exec 5>&-
"$PROBE" focus "$WIN"
sleep 1
press Right 0.04
sleep 0.5
"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "the game ended with $EXIT_CODE: $(cat "$WORK/game.out")"

runs=("$XDG_STATE_HOME"/brakmoor/runs/*.txt)
[ "${#runs[@]}" = 1 ] && [ -f "${runs[0]}" ] || fail "not one recording in the runs folder: ${runs[*]}"
rec=${runs[0]}
e2e_log "recorded $(wc -l <"$rec") lines in $rec"
head -n1 "$rec" | grep -qx '# brakmoor recording' || fail "no recording header in $rec"
grep -qE '^# version [0-9]' "$rec" && grep -qE '^# date [0-9]{4}-' "$rec" && grep -qE '^# files fnv1a64:[0-9a-f]{16}$' "$rec" ||
    fail "the header lacks a version, date or files line: $(head -n5 "$rec")"
grep -qE '^[0-9]+ inactive [0-9]+$' "$rec" || fail "the focus loss is not in the recording"
tail -n1 "$rec" | grep -qE '^[0-9]+ close$' || fail "the recording does not end with the close"
grep -qF "recording this run to $rec" "$GAME_DIR/Log.txt" || fail "the log does not name the recording"

# --- Replayed headless: the same frames ---
(cd "$GAME_DIR" && "$REPLAY" --input "$rec" --trace "$WORK/replayed.jsonl") >"$WORK/replay.out" 2>&1 ||
    fail "the runner refused the recording: $(cat "$WORK/replay.out")"
[ ! -s "$WORK/replay.out" ] || fail "the runner warned: $(cat "$WORK/replay.out")"
played=$(wc -l <"$WORK/played.jsonl")
[ "$played" -gt 300 ] || fail "only $played frames were played"
cmp -s <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") ||
    fail "the runner's trace differs from the window's: $(diff <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") | head -n 4)"
e2e_log "the runner replays all $played frames alike"

# --- Watched in the window: the same frames, then the player has the game ---
GAME_OUT=$WORK/watch.out start_game "$GAME_DIR" --no-record --play "$rec" --trace "$WORK/watched.jsonl"
wait_window
poll 60 grep -q "recorded run over" "$GAME_DIR/Log.txt" || fail "the recorded run did not come to its end in the window"
sleep 0.3
"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "--play ended with $EXIT_CODE: $(cat "$WORK/watch.out")"
cmp -s <(without_music "$WORK/played.jsonl") <(head -n "$played" "$WORK/watched.jsonl" | without_music) ||
    fail "the watched run's trace differs from the played one"
[ "$(ls "$XDG_STATE_HOME"/brakmoor/runs | wc -l)" = 1 ] ||
    fail "--no-record still recorded"
e2e_log "--play shows the same $played frames"
