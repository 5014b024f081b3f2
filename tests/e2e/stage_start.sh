# brakmoor --stage N in the window: stage N's intro with its added time alone, no title; the run
# is recorded naming its start stage, and the replay runner plays the recording to the same trace.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] || fail "REPLAY is not set (run through ctest)"

without_music() { sed -E 's/"music":(null|\{[^}]*\})//' "$@"; }

start_game "$GAME_DIR" --stage 5 --record "$WORK/run.txt" --trace "$WORK/played.jsonl"
wait_window
poll 15 grep -qE '"frame":2,"scene":2,"stage":5,"playerX":17,"playerY":1,' "$WORK/played.jsonl" ||
    fail "frame 2 is not stage 5's intro: $(sed -n 2p "$WORK/played.jsonl" | cut -c1-200)"
sed -n 2p "$WORK/played.jsonl" | grep -qF '"hasKey":false' || fail "stage 5 started with the key"
sed -n 2p "$WORK/played.jsonl" | grep -qF '"timeLimit":1200,"totalFrames":0,' ||
    fail "the time limit is not stage 5's 1200 frames: $(sed -n 2p "$WORK/played.jsonl" | cut -c1-300)"
! grep -q '"scene":1,' "$WORK/played.jsonl" || fail "the title was shown"
poll 10 grep -qE '"scene":3,' "$WORK/played.jsonl" || fail "play did not begin after the intro"
focus_game
press Left 0.04
sleep 0.5
press Down 0.04
sleep 0.5
close_game
grep -qx '# stage 5' "$WORK/run.txt" || fail "the recording does not name its start stage: $(head -n6 "$WORK/run.txt")"

(cd "$GAME_DIR" && "$REPLAY" --input "$WORK/run.txt" --trace "$WORK/replayed.jsonl") >"$WORK/replay.out" 2>&1 ||
    fail "the runner refused the recording: $(cat "$WORK/replay.out")"
cmp -s <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") ||
    fail "the replayed trace differs: $(diff <(without_music "$WORK/played.jsonl") <(without_music "$WORK/replayed.jsonl") | head -n 4 | cut -c1-300)"
e2e_log "stage 5 started, recorded and replayed alike ($(wc -l <"$WORK/played.jsonl") frames)"
