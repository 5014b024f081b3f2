# Shared by the window-size tests (sourced after lib.sh and e2e_begin): a screen of a chosen size
# with a real window manager (openbox) on it, the replay runner's title frame to compare the
# window with, and the window's place as the window manager framed it.

export LANG=C LANGUAGE= LC_ALL=  # the game's own texts, as the replay runner draws them

# Replaces the X server with one whose screen is $1 (WxH), with openbox managing it.
screen_with_wm() {
    [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
    wait "${XVFB_PID:-}" 2>/dev/null
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    poll 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    export DISPLAY=:$(head -n1 "$WORK/display")
    command -v openbox >/dev/null || fail "openbox is not installed (setup.sh test installs it)"
    openbox --sm-disable >"$WORK/wm.log" 2>&1 &
    WM_PID=$!
    E2E_PIDS="$E2E_PIDS $WM_PID"
    # A window manager announces itself on the root window.
    poll 10 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
        fail "openbox did not start: $(cat "$WORK/wm.log")"
}

# The title frame as the replay runner draws it: $WORK/title_ref.png.
title_reference() {
    local dir=$WORK/replay_title d
    mkdir -p "$dir"
    for d in data graphic music; do ln -sfn "$REPO/$d" "$dir/$d"; done
    (cd "$dir" && "$REPLAY" --frames 5 --screenshot 5:title.png) >"$dir/out.txt" 2>&1 ||
        fail "the replay runner failed: $(cat "$dir/out.txt")"
    cp "$dir/title.png" "$WORK/title_ref.png"
}

# Client area: sets X Y W H SW SH.
read_geometry() {
    read -r X Y W H SW SH < <("$PROBE" geometry "$WIN") || fail "no geometry for window $WIN"
}

# Decorations the window manager put around the client: sets FL FR FT FB.
read_frame_extents() {
    local v
    v=$(xprop -id "$WIN" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r FL FR FT FB <<<"${v:-0,0,0,0}"
}

client_size_is() {  # W H
    local g
    g=$("$PROBE" geometry "$WIN") || return 1
    set -- $g "$1" "$2"
    [ "$3" = "$7" ] && [ "$4" = "$8" ]
}

# The window, decorations included, centred on the screen (within a pixel). The game places it
# again once the window manager has framed it: a moment after it shows.
is_centred() {
    read_geometry
    read_frame_extents
    local ox=$((X - FL)) oy=$((Y - FT)) ow=$((W + FL + FR)) oh=$((H + FT + FB))
    local dx=$((ox - (SW - ow) / 2)) dy=$((oy - (SH - oh) / 2))
    CENTRING="window ${W}x$H at $X,$Y, decorations $FL,$FR,$FT,$FB (outer ${ow}x$oh at $ox,$oy), screen ${SW}x$SH"
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ]
}
assert_centred() {
    poll 5 is_centred || fail "the window is not centred: $CENTRING"
    e2e_log "$CENTRING"
}

# Shot $WORK/$1.png equals the title reference scaled $2 times, with its corner at ($3, $4).
frame_is_scaled_title() {
    "$PROBE" shot "$WIN" "$WORK/$1.png" >/dev/null 2>&1 || return 1
    LAST_DIFFER=$("$PROBE" differ-scaled "$WORK/$1.png" "$WORK/title_ref.png" "$2" "$3" "$4" 2>&1) || return 1
    [ "$LAST_DIFFER" = 0 ]
}

# Shot $WORK/$1.png of the window with the frame expected $2 times larger at ($3, $4): writes
# $WORK/$1.frame.png, the frame at its own size, and sets AROUND (pixels around the frame that
# are not black) and UNLIKE (pixels of the frame that differ from the rest of their K x K block).
frame_shot() {
    "$PROBE" shot "$WIN" "$WORK/$1.png" >/dev/null 2>&1 || return 1
    local out
    out=$("$PROBE" unscale "$WORK/$1.png" "$2" "$3" "$4" 800 600 "$WORK/$1.frame.png" 2>/dev/null) || return 1
    read -r AROUND UNLIKE <<<"$out"
}

# The board in frame picture $1: its left frame strip wholly in the frame blue.
board_in() {
    [ "$("$PROBE" count "$1" 24 113 177 0 0 0 11 600 2>/dev/null)" = 6600 ]
}

# The board on the screen, in a frame shown $1 times larger at ($2, $3); shot $WORK/board.png.
scaled_board_shown() {
    frame_shot board "$@" && board_in "$WORK/board.frame.png"
}
