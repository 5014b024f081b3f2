#!/bin/bash
# The player's keys: W, A, S and D move as the arrows do; a [keys] section in settings.ini gives a
# move to another key and takes it from the default one; a [keys] line at fault gives that entry's
# defaults and one line in Log.txt naming the file and the line. The file the game writes lists
# the keys.
. "$(dirname "$0")/lib.sh"
e2e_begin
settings=$XDG_CONFIG_HOME/brakmoor/settings.ini
mkdir -p "$(dirname "$settings")"

# The last whole line of the trace.
last_frame() { tail -n2 "$WORK/trace.jsonl" | grep -E '\}$' | tail -n1; }
# The counters of up, down, left and right in it, as "U D L R".
counters() { last_frame | grep -oE '"holdCounter": ?\[[0-9, ]+\]' | grep -oE '[0-9]+' | tr '\n' ' '; }
# Play has begun once the stage's own clock runs.
in_play() { last_frame | grep -qE '"scene": ?3[,}]' && last_frame | grep -qE '"stageFrames": ?[1-9]'; }

# Starts the game with a trace and goes on to the first stage's play.
start_play() {
    rm -f "$WORK/trace.jsonl"
    start_game "$GAME_DIR" --no-record --trace "$WORK/trace.jsonl"
    wait_window
    title_to_board
    poll 10 in_play || fail "the first stage's play did not begin"
}

# Holds key $1 (as xdotool names it) and says which counter ran while it was held: "up", "down",
# "left", "right", or "none".
moves_as() {
    local c names=(up down left right) i
    xdotool keydown "$1"
    sleep 0.4
    c=($(counters))
    xdotool keyup "$1"
    sleep 0.2
    for i in 0 1 2 3; do
        [ "${c[$i]:-0}" -gt 0 ] && { echo "${names[$i]}"; return; }
    done
    echo none
}

expect_moves() {  # key, what it must do
    local got
    got=$(moves_as "$1")
    [ "$got" = "$2" ] || fail "$1 moves $got, not $2"
    e2e_log "$1 moves $got"
}

# --- The defaults: the arrows and W, A, S, D ---
start_play
for pair in Up:up w:up Down:down s:down Left:left a:left Right:right d:right; do
    expect_moves "${pair%%:*}" "${pair##*:}"
done
# The volume turned down is remembered; the file the game writes lists the keys with it.
press minus
poll 5 grep -qx 'music = 90' "$settings" || fail "the volume turned down is not remembered: $(cat "$settings" 2>&1)"
close_game
grep -q '^\[keys\]$' "$settings" && grep -qx 'up = Up W' "$settings" && grep -qx 'pause = P Pause' "$settings" ||
    fail "the settings file the game wrote does not list the keys: $(cat "$settings")"

# --- The player's own: up on I alone; a line at fault keeps down's defaults ---
printf '[keys]\nup = I\ndown = Down Sss\n' >"$settings"
start_play
expect_moves i up
expect_moves w none
expect_moves Up none
expect_moves s down
expect_moves Down down
close_game
note=$(grep -c "$settings line 3" "$GAME_DIR/Log.txt")
[ "$note" = 1 ] || fail "Log.txt does not name the file and line 3 once: $(cat "$GAME_DIR/Log.txt")"
e2e_log "in Log.txt: $(grep "$settings" "$GAME_DIR/Log.txt" | tail -n1)"
echo "PASS"
