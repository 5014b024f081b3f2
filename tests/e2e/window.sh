#!/bin/bash
# The window as a player meets it: caption, place and size (1x on this small screen), resizable;
# the title picture; R, the one-second pause, the stage-1 message and the board; the arrows move the player;
# Escape does not close; the close box ends the program with 0 and Log.txt counts the frames.
. "$(dirname "$0")/lib.sh"
e2e_begin

started=$(now_ms)
start_game
wait_window

caption=$("$PROBE" caption "$WIN")
[ "$caption" = Brakmoor ] || fail "caption is '$caption', not 'Brakmoor'"

poll 10 client_is_800x600 || fail "client area is not 800 x 600: $("$PROBE" geometry "$WIN")"
read -r x y w h sw sh < <("$PROBE" geometry "$WIN")
e2e_log "window at $x,$y size ${w}x$h on a ${sw}x$sh screen"
dx=$((x - (sw - w) / 2)) dy=$((y - (sh - h) / 2))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "window at $x,$y is not centred on the ${sw}x$sh screen"

hints=$("$PROBE" size-hints "$WIN")
[ "${hints#* * }" = "0 0" ] ||
    fail "size hints (min w h, max w h) are '$hints': the window cannot be resized or maximised"

poll 10 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"
e2e_log "title shown"

# R: the title stays during the one-second pause, then the stage-1 message, then the board.
focus_game
pressed=$(now_ms)
press r
message_shown() {
    "$PROBE" shot "$WIN" "$WORK/message.png" >/dev/null 2>&1 || return 1
    local white
    white=$("$PROBE" count "$WORK/message.png" 255 255 255 0 100 100 500 16) || return 1
    [ "$white" -gt 20 ]
}
poll 10 message_shown || fail "no stage-1 message after R (see $WORK/message.png)"
waited=$(($(now_ms) - pressed))
e2e_log "stage-1 message after $waited ms"
[ "$waited" -ge 900 ] || fail "the stage-1 message came $waited ms after R, before the one-second pause was over"
others=$("$PROBE" count "$WORK/message.png" 0 0 0)
white=$("$PROBE" count "$WORK/message.png" 255 255 255)
[ $((others + white)) = $((800 * 600)) ] || fail "the message does not stand alone on a black screen"

caption_shown() {
    "$PROBE" shot "$WIN" "$WORK/caption.png" >/dev/null 2>&1 || return 1
    local here there
    here=$("$PROBE" count "$WORK/caption.png" 255 255 255 0 350 150 200 16) || return 1
    there=$("$PROBE" count "$WORK/caption.png" 255 255 255 0 100 100 240 16) || return 1
    [ "$here" -gt 10 ] && [ "$there" = 0 ]
}
poll 5 caption_shown || fail "no stage caption after the message (see $WORK/caption.png)"
poll 5 board_shown || fail "no board with its blue frame strips after the caption (see $WORK/board.png)"
e2e_log "board shown"

# Darkness: far from the start cell (0, 16) nothing of the board shows.
dark=$("$PROBE" count "$WORK/board.png" 0 0 0 0 200 20 380 440)
[ "$dark" = $((380 * 440)) ] || fail "the board far from the player is not dark (see $WORK/board.png)"

# The panel: the background picture drawn again with its corner at (589, 0), and the stage
# and clock texts on it.
background="$REPO/graphic/背景(仮）.png"
panel=$("$PROBE" similar "$WORK/board.png" "$background" 8 40,190,40 589 0 211 270 0 0)
awk -v s="$panel" 'BEGIN { exit !(s >= 0.95) }' || fail "the panel does not show its picture (match $panel)"
for text in "160 240 250 280" "10 10 10 324"; do
    set -- $text
    shown=$("$PROBE" count "$WORK/board.png" "$1" "$2" "$3" 0 590 "$4" 210 16)
    drawn=$("$PROBE" count "$background" "$1" "$2" "$3" 0 1 "$4" 210 16)
    [ "$shown" -gt $((drawn + 20)) ] || fail "no text in ($1,$2,$3) at (590,$4) on the panel"
done

# Arrows: step to an open neighbour of the start cell (0, 16); the lit square follows.
read -r right up < <(tr -d '\r' <"$REPO/data/stage1.csv" | awk -F, 'NR == 16 { up = $1 } NR == 17 { right = $2 } END { print right, up }')
open_cell() { [ "$1" = 1 ] || [ "$1" = 7 ]; }
if open_cell "$right"; then key=Right; elif open_cell "$up"; then key=Up; else
    fail "stage 1 has no floor right of or above the start cell; this test needs one"
fi
board_box() { "$PROBE" lit-box "$1" 12 12 576 576; }
read -r bx0 by0 bx1 by1 < <(board_box "$WORK/board.png") || fail "nothing lit on the board"
moved() {
    "$PROBE" shot "$WIN" "$WORK/moved.png" >/dev/null 2>&1 || return 1
    local box
    box=$(board_box "$WORK/moved.png") || return 1
    set -- $box
    if [ "$key" = Right ]; then [ "$3" = $((bx1 + 32)) ]; else [ "$2" = $((by0 - 32)) ]; fi
}
press "$key"
poll 3 moved || fail "$key did not move the lit square by one cell (before $WORK/board.png, after $WORK/moved.png)"
e2e_log "$key moved the player"

press Escape
sleep 0.5
running "$GAME_PID" || fail "Escape ended the program"
[ "$("$PROBE" count-windows Brakmoor)" = 1 ] || fail "the window is gone after Escape"

"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
ran=$(($(now_ms) - started))
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing the window"

log="$GAME_DIR/Log.txt"
[ -f "$log" ] || fail "no Log.txt in the working folder"
frames=$(log_frames "$log")
[ -n "$frames" ] || fail "Log.txt does not record the frames presented: $(cat "$log")"
e2e_log "Log.txt: $frames frames in about $ran ms"
# No more than 60 frames a second (no runaway loop); the low bound leaves room for a loaded
# machine, the pacing test measures the rate itself.
[ "$frames" -ge $(((ran - 1000) * 60 / 1000 / 4)) ] && [ "$frames" -le $((ran * 60 / 1000 + 60)) ] ||
    fail "$frames frames presented in a run of $ran ms"
echo "PASS"
