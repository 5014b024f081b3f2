#!/bin/bash
# The window's settings across restarts: a size given by the window manager and fullscreen are
# remembered in $XDG_CONFIG_HOME/brakmoor/settings.ini; the command line wins over the file; a
# malformed file gives the defaults and a line in Log.txt; a folder that cannot be written does
# not stop the game.
. "$(dirname "$0")/lib.sh"
e2e_begin
. "$(dirname "$0")/screens_lib.sh"
screen_with_wm 1920x1080
settings=$XDG_CONFIG_HOME/brakmoor/settings.ini

run_game() {
    start_game "$GAME_DIR" "$@"
    wait_window
}
file_says() { grep -qx "$1" "$settings" 2>/dev/null; }

# 1920 x 1080 gives 1x; the player makes it 1000 x 750, then fullscreen, and quits.
run_game
poll 10 client_size_is 800 600 || fail "the window is not 800x600 on 1920x1080"
xdotool windowsize "$WIN" 1000 750
poll 10 client_size_is 1000 750 || fail "the window did not take 1000x750"
poll 5 file_says "window = 1000x750" || fail "the size is not remembered: $(cat "$settings" 2>&1)"
focus_game
xdotool key F11
poll 10 client_size_is 1920 1080 || fail "F11 did not make the window fullscreen"
poll 5 file_says "mode = fullscreen" || fail "fullscreen is not remembered: $(cat "$settings" 2>&1)"
close_game
e2e_log "remembered: $(tr '\n' ';' <"$settings")"

# Started again: fullscreen; F11 brings back the remembered 1000 x 750.
run_game
poll 10 client_size_is 1920 1080 || fail "the second start is not fullscreen: $("$PROBE" geometry "$WIN")"
focus_game
xdotool key F11
poll 10 client_size_is 1000 750 || fail "out of fullscreen, the window is not 1000x750: $("$PROBE" geometry "$WIN")"
close_game

# The command line wins: --window --scale 1 over the fullscreen, 1000 x 750 file.
printf 'mode = fullscreen\nscale = 2\nwindow = 1000x750\n' >"$settings"
run_game --window --scale 1
poll 10 client_size_is 800 600 || fail "--window --scale 1 did not win over the file: $("$PROBE" geometry "$WIN")"
close_game

# A malformed file: the defaults (1x, windowed, on this screen) and one line naming file and line.
printf 'mode = fullscreen\nscale = huge\n' >"$settings"
run_game
poll 10 client_size_is 800 600 || fail "a malformed file did not give the default window: $("$PROBE" geometry "$WIN")"
note=$(grep -c "$settings line 2" "$GAME_DIR/Log.txt")
[ "$note" = 1 ] || fail "Log.txt does not name the file and line 2 once: $(cat "$GAME_DIR/Log.txt")"
close_game
e2e_log "malformed file: defaults, and in Log.txt: $(grep "$settings" "$GAME_DIR/Log.txt")"

# A folder that cannot be written (root writes anywhere else): the game runs, toggles, and says so.
if [ "$(id -u)" = 0 ]; then
    export XDG_CONFIG_HOME=/proc/self/fdinfo
else
    chmod a-w "$XDG_CONFIG_HOME/brakmoor"
fi
run_game
poll 10 client_size_is 800 600 || fail "with a read-only settings folder the window is not 800x600"
focus_game
xdotool key F11
poll 10 client_size_is 1920 1080 || fail "with a read-only settings folder F11 did nothing"
sleep 1
running "$GAME_PID" || fail "the game ended with a read-only settings folder"
grep -q "settings not saved" "$GAME_DIR/Log.txt" || fail "Log.txt does not say the settings were not saved"
close_game
echo "PASS"
