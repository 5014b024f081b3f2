#!/bin/bash
# The window on large screens, under a window manager: it opens at the largest whole multiple of
# 800 x 600 within 90 % of the screen, centred, resizable; what it shows is the replay runner's
# title frame scaled by pixel replication, exactly.
. "$(dirname "$0")/lib.sh"
e2e_begin
. "$(dirname "$0")/screens_lib.sh"
title_reference

for case in "2560x1440 2" "3840x2160 3"; do
    set -- $case
    screen=$1 k=$2
    screen_with_wm "$screen"
    start_game
    wait_window
    poll 10 client_size_is $((800 * k)) $((600 * k)) ||
        fail "on a $screen screen the client area is not $((800 * k))x$((600 * k)): $("$PROBE" geometry "$WIN")"
    assert_centred
    hints=$("$PROBE" size-hints "$WIN")
    [ "${hints#* * }" = "0 0" ] || fail "size hints (min w h, max w h) '$hints' keep the window from growing"
    poll 15 frame_is_scaled_title shot$k $k 0 0 ||
        fail "on $screen the window does not show the title scaled ${k}x ($LAST_DIFFER pixels differ, see $WORK/shot$k.png)"
    e2e_log "$screen: title at ${k}x, pixel for pixel"
    grep -q "scale $k" "$GAME_DIR/Log.txt" || fail "Log.txt does not give the scale: $(cat "$GAME_DIR/Log.txt")"
    close_game
done
echo "PASS"
