#!/bin/bash
# A window manager resizes the window: the frame is fitted again by the rule of the setting,
# centred on black. Integer: the largest whole multiple, pixel for pixel; fit: as large as the
# window allows.
. "$(dirname "$0")/lib.sh"
e2e_begin
. "$(dirname "$0")/screens_lib.sh"
title_reference
screen_with_wm 2560x1440

resize_to() {  # W H
    xdotool windowsize "$WIN" "$1" "$2"
    poll 10 client_size_is "$1" "$2" || fail "the window did not take the size $1x$2: $("$PROBE" geometry "$WIN")"
}

start_game
wait_window
poll 15 frame_is_scaled_title open 2 0 0 || fail "no title at 2x ($LAST_DIFFER pixels differ)"
# Integer: 1700 x 1250 still holds 2x, with 50 and 25 pixels of black on each side.
resize_to 1700 1250
poll 5 frame_is_scaled_title bigger 2 50 25 ||
    fail "1700x1250: the frame is not at 2x centred ($LAST_DIFFER pixels differ, see $WORK/bigger.png)"
frame_shot bigger 2 50 25 || fail "cannot take the window's picture"
[ "$AROUND" = 0 ] || fail "1700x1250: $AROUND pixels around the frame are not black"
# 1599 x 1199 no longer does: 1x, centred.
resize_to 1599 1199
poll 5 frame_is_scaled_title smaller 1 399 299 ||
    fail "1599x1199: the frame is not at 1x centred ($LAST_DIFFER pixels differ, see $WORK/smaller.png)"
e2e_log "integer: 2x at 1700x1250, 1x at 1599x1199"
close_game

# Fit: the frame fills the height of a 1200 x 600 window, 800 wide, centred; then, at 1000 x 900,
# the width: 1000 x 750 from y = 75.
start_game "$GAME_DIR" --scaling fit
wait_window
resize_to 1200 600
poll 10 frame_is_scaled_title fit1 1 200 0 ||
    fail "fit, 1200x600: the frame is not 800x600 at 200,0 ($LAST_DIFFER pixels differ, see $WORK/fit1.png)"
resize_to 1000 900
fit_fills() {
    # Black above and below the 1000 x 750 frame; its first and last rows are the title's.
    "$PROBE" shot "$WIN" "$WORK/fit2.png" >/dev/null 2>&1 || return 1
    [ "$("$PROBE" count "$WORK/fit2.png" 0 0 0 0 0 0 1000 75)" = 75000 ] &&
        [ "$("$PROBE" count "$WORK/fit2.png" 0 0 0 0 0 825 1000 75)" = 75000 ] &&
        [ "$("$PROBE" count "$WORK/fit2.png" 0 0 0 0 0 75 1000 1)" -lt 1000 ] &&
        [ "$("$PROBE" count "$WORK/fit2.png" 0 0 0 0 0 824 1000 1)" -lt 1000 ]
}
poll 10 fit_fills || fail "fit, 1000x900: the frame does not fill 1000x750 at 0,75 (see $WORK/fit2.png)"
e2e_log "fit: 800x600 in 1200x600, 1000x750 in 1000x900"
close_game
echo "PASS"
