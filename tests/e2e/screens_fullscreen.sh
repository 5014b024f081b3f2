#!/bin/bash
# Fullscreen and back, under a window manager, in play: F11 and then Alt+Enter make the window
# cover the screen with the frame at the largest whole multiple, centred on black; pressed again,
# they bring back the window's earlier size and place. The game goes on through all of it: the
# panel clock keeps counting and the board stays.
. "$(dirname "$0")/lib.sh"
e2e_begin
. "$(dirname "$0")/screens_lib.sh"
make_clock_glyphs
# A screen that holds the window at 1x and, fullscreen, the frame at 2x with borders all round.
screen_with_wm 1800x1300

start_game
wait_window
poll 10 client_size_is 800 600 || fail "the window is not 800x600: $("$PROBE" geometry "$WIN")"
assert_centred
wx=$X wy=$Y
focus_game
press r
poll 15 scaled_board_shown 1 0 0 || fail "no board after R (see $WORK/board.png)"
last=$(read_clock "$WORK/board.frame.png") || fail "cannot read the clock in $WORK/board.frame.png"

# The frame at $2 times at ($3, $4), pixel for pixel, black around it, the board on, the clock further.
check_frame() {  # what, k, x, y
    poll 10 scaled_board_shown "$2" "$3" "$4" || fail "$1: no board at ${2}x at $3,$4 (see $WORK/board.png)"
    [ "$AROUND" = 0 ] || fail "$1: $AROUND pixels around the frame are not black (see $WORK/board.png)"
    [ "$UNLIKE" = 0 ] || fail "$1: $UNLIKE pixels break the frame's $2 x $2 blocks (see $WORK/board.png)"
    local now
    now=$(read_clock "$WORK/board.frame.png") || fail "$1: cannot read the clock ($WORK/board.png)"
    [ "$now" -gt "$last" ] || fail "$1: the clock went from $last to $now"
    e2e_log "$1: frame at ${2}x at $3,$4, clock $last -> $now"
    last=$now
}

toggle() {  # $1: the keys, as xdotool names them
    focus_game
    xdotool key --clearmodifiers "$1"
}

for keys in F11 alt+Return; do
    toggle "$keys"
    poll 10 client_size_is 1800 1300 || fail "$keys: the window does not cover the screen: $("$PROBE" geometry "$WIN")"
    read_geometry
    [ "$X" = 0 ] && [ "$Y" = 0 ] || fail "$keys: the fullscreen window is at $X,$Y"
    # 1800 x 1300 holds the frame twice over: 1600 x 1200, centred.
    check_frame "$keys, fullscreen" 2 100 50
    toggle "$keys"
    poll 10 client_size_is 800 600 || fail "$keys again: not back to 800x600: $("$PROBE" geometry "$WIN")"
    read_geometry
    [ "$X" = "$wx" ] && [ "$Y" = "$wy" ] || fail "$keys again: the window came back at $X,$Y, not $wx,$wy"
    check_frame "$keys again, windowed" 1 0 0
done

grep -q "fullscreen" "$GAME_DIR/Log.txt" || fail "Log.txt does not mention fullscreen"
close_game
echo "PASS"
