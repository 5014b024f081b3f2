#!/bin/bash
# The game on a state and config folder that fills up (a small tmpfs made here; mounting needs
# root, as CI has, and the test is skipped with a message elsewhere). A recording that fills the
# disk keeps the whole lines written before and replays to its last frame; the settings file keeps
# its old contents; a disk full before the header leaves no recording; each costs one log line and
# the game plays on.
. "$(dirname "$0")/lib.sh"
e2e_begin
[ -n "${REPLAY:-}" ] || fail "REPLAY is not set (run through ctest)"

small=$WORK/small
mkdir "$small"
if ! mount -t tmpfs -o size=1m,mode=0755 brakmoor-small "$small" 2>"$WORK/mount.err"; then
    echo "SKIP: cannot mount a small file system here ($(cat "$WORK/mount.err")): this test needs root, as CI has"
    exit 77
fi
trap 'umount -l "$small" 2>/dev/null; e2e_cleanup' EXIT
free_bytes() { echo $(($(stat -f -c '%a * %S' "$small"))); }
# Takes space with a file of its own until $1 bytes (whole 4 KB pages) are left.
fill_to() {
    local take=$(($(free_bytes) - $1))
    head -c "$take" /dev/zero >"$small/filler.$1" || fail "cannot fill the small disk"
    [ "$(free_bytes)" = "$1" ] || fail "$(free_bytes) bytes left on the small disk, not $1"
}

export XDG_STATE_HOME=$small/state XDG_CONFIG_HOME=$small/config
settings=$XDG_CONFIG_HOME/brakmoor/settings.ini
mkdir -p "$(dirname "$settings")"
printf 'mode = window\nscale = 1\n' >"$settings"
cp "$settings" "$WORK/settings.before"

# A run the game watches with --play and records anew: R, then a key change every frame, many
# more lines than the one page left can take.
{
    printf '2 keys R\n3 keys\n'
    for ((f = 130; f < 700; f += 2)); do printf '%d keys Left\n%d keys\n' "$f" $((f + 1)); done
    printf '720 close\n'
} >"$WORK/long.txt"

# --- The recording fills the disk; fullscreen changes cannot be remembered ---
fill_to 4096
start_game "$GAME_DIR" --play "$WORK/long.txt" --trace "$WORK/played.jsonl"
wait_window
poll 30 grep -q "recording stopped" "$GAME_DIR/Log.txt" || fail "the recording never filled the disk: $(cat "$GAME_DIR/Log.txt")"
# The disk is full now: fullscreen on and off cannot be remembered.
focus_game
xdotool key F11
sleep 1
xdotool key F11
poll 60 grep -q "recorded run over" "$GAME_DIR/Log.txt" || fail "the watched run did not come to its end"
close_game
log=$GAME_DIR/Log.txt
runs=("$XDG_STATE_HOME"/brakmoor/runs/*.txt)
[ "${#runs[@]}" = 1 ] && [ -f "${runs[0]}" ] || fail "not one recording in the runs folder: ${runs[*]}"
rec=${runs[0]}
[ "$(grep -c 'recording stopped' "$log")" = 1 ] || fail "not one log line for the stopped recording: $(cat "$log")"
grep -q "recording stopped: cannot write $rec: No space left on device" "$log" ||
    fail "the log line does not name the file and the reason: $(grep recording "$log")"
[ "$(tail -c1 "$rec" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording ends inside a line: $(tail -c 40 "$rec")"
last=$(tail -n1 "$rec" | cut -d' ' -f1)
[ "$last" -gt 130 ] && [ "$last" -lt 700 ] || fail "the recording stops at frame $last, not within the key changes"
grep -q "keeps the run to frame $last" "$log" || fail "the log line does not name frame $last: $(grep recording "$log")"
e2e_log "the recording stopped at frame $last with $(wc -c <"$rec") bytes"
cmp -s "$settings" "$WORK/settings.before" || fail "the settings file changed on the full disk: $(cat "$settings")"
[ "$(ls -A "$(dirname "$settings")")" = settings.ini ] || fail "left in the config folder: $(ls -A "$(dirname "$settings")")"
[ "$(grep -c 'settings not saved' "$log")" = 1 ] || fail "not one log line for the unsaved settings: $(cat "$log")"

# What is left replays without a word to its last frame, the same frames as the window played.
(cd "$GAME_DIR" && "$REPLAY" --input "$rec" --frames "$last" --trace "$WORK/replayed.jsonl") >"$WORK/replay.out" 2>&1 ||
    fail "the runner refused the cut recording: $(cat "$WORK/replay.out")"
[ ! -s "$WORK/replay.out" ] || fail "the runner warned: $(cat "$WORK/replay.out")"
without_music() { sed -E 's/"music":(null|\{[^}]*\})//' "$@"; }
cmp -s <(head -n "$last" "$WORK/played.jsonl" | without_music) <(without_music "$WORK/replayed.jsonl") ||
    fail "the replay of the cut recording differs from the window's frames"
e2e_log "the cut recording replays the window's $last frames"

# --- Full before the header: no file, one line ---
rm -f "$rec"
fill_to 0
: >"$log"
GAME_OUT=$WORK/game2.out start_game "$GAME_DIR" --record "$small/state/given.txt" --play "$WORK/long.txt"
wait_window
sleep 2
close_game
[ ! -e "$small/state/given.txt" ] || fail "a recording was left on the full disk: $(od -c "$small/state/given.txt" | head -n3)"
[ "$(grep -c 'recording' "$log")" = 1 ] && grep -q "no recording: cannot write $small/state/given.txt: No space left on device" "$log" ||
    fail "not one log line for the recording that could not start: $(grep recording "$log")"
echo "PASS"
