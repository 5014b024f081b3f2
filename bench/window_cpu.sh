#!/bin/bash
# CPU use of the real game in a window: a private Xvfb (no vsync there, and no GPU: the kit
# scales on the CPU and sends only what changed), the game in a temp folder with links to data/,
# graphic/ and music/, the dummy sound driver (SDL_mixer still decodes and mixes the music).
# Reads /proc/PID/stat over some seconds on the title, presses R, and reads it again in play
# (stage 1 lasts 60 s). With the e2e probe and the replay runner built, it also checks that the
# title and then the board are really on the screen and measures the play frame rate from the
# panel clock (two screenshots SECONDS apart).
#   bench/window_cpu.sh BUILD_DIR [SECONDS] [--screen WxH] [--scale N] [--fullscreen] [--scaling MODE]
#                       [--moving]
# (run from the repository root). Default: a 1024x768 screen, where the window opens at 1x.
# --moving holds the arrow keys in turn (up, right, down, left; 0.7 s each) through the play
# measurement, so the player walks and the light moves, instead of standing still.
# openbox, when installed, manages the windows (fullscreen needs a window manager).
# Examples: --screen 2560x1440 (2x), --screen 3840x2160 --fullscreen (3x, centred on black).
set -eu
usage="usage: bench/window_cpu.sh BUILD_DIR [SECONDS] [--screen WxH] [--scale N] [--fullscreen] [--scaling MODE] [--moving]"
build=$(cd "${1:?$usage}" && pwd)
shift
seconds=10
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    seconds=$1
    shift
fi
screen=1024x768
game_args=()
moving=
while [ $# -gt 0 ]; do
    case "$1" in
    --screen) screen=${2:?$usage} && shift 2 ;;
    --scale | --scaling) game_args+=("$1" "${2:?$usage}") && shift 2 ;;
    --fullscreen) game_args+=(--fullscreen) && shift ;;
    --moving) moving=1 && shift ;;
    *) echo "$usage" >&2 && exit 2 ;;
    esac
done
repo=$(pwd)
# The end-to-end tests' helpers: CPU ticks and the panel clock's glyphs.
. "$repo/tests/e2e/lib.sh"
[ -d data ] && [ -d graphic ] && [ -d music ] || { echo "run from the repository root" >&2; exit 2; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 2; }
probe=$build/brakmoor-e2e-probe
[ -x "$probe" ] || probe=

work=$(mktemp -d "${TMPDIR:-/tmp}/brakmoor-cpu.XXXXXX")
game_pid= xvfb_pid= wm_pid= walk_pid=
cleanup() {
    [ -n "$walk_pid" ] && kill "$walk_pid" 2>/dev/null
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LANG=C LANGUAGE= LC_ALL=
unset WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
wm=none
if command -v openbox >/dev/null; then
    openbox --sm-disable >"$work/wm.log" 2>&1 &
    wm_pid=$!
    wm=openbox
    for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
fi

mkdir "$work/game"
for d in data graphic music; do ln -s "$repo/$d" "$work/game/$d"; done
(cd "$work/game" && exec "$build/brakmoor" "${game_args[@]}") >"$work/game.out" 2>&1 &
game_pid=$!
win=$(timeout 15 xdotool search --sync --name '^Brakmoor$' | head -n1)
[ -n "$win" ] || { echo "no game window" >&2; exit 1; }

ticks() { cpu_ticks "$game_pid"; }
# Percent of one core over $seconds of wall time; calls $1 (if given) at both ends.
measure() {
    local t0 c0 t1 c1
    ${1:-true} begin
    t0=${EPOCHREALTIME//[.,]/} c0=$(ticks)
    sleep "$seconds"
    t1=${EPOCHREALTIME//[.,]/} c1=$(ticks)
    ${1:-true} end
    awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v us=$((t1 - t0)) 'BEGIN { printf "%.1f", c / hz * 1e8 / us }'
}

# Where the frame is: its scale and corner in the window, as the game's integer rule puts it.
frame_place() {
    local g w h k
    g=$("$probe" geometry "$win") && set -- $g
    w=$3 h=$4
    k=$((w / 800 < h / 600 ? w / 800 : h / 600))
    [ "$k" -ge 1 ] || k=1
    echo "$k $(((w - 800 * k) / 2)) $(((h - 600 * k) / 2))"
}
# The frame at its own size: $work/$1.png.
frame_shot() {
    "$probe" shot "$win" "$work/$1.shot.png" >"$work/$1.time" 2>/dev/null || return 1
    "$probe" unscale "$work/$1.shot.png" $place 800 600 "$work/$1.png" >/dev/null 2>&1
}
blue_strip() {  # the board's left frame strip, all in the frame blue
    frame_shot board && [ "$("$probe" count "$work/board.png" 24 113 177 0 0 0 11 600)" = 6600 ]
}

# The panel clock, read with the e2e tests' own glyphs, gives the play frame rate.
clock_rate=
if [ -n "$probe" ] && [ -x "$build/brakmoor-replay" ]; then
    WORK=$work REPO=$repo REPLAY=$build/brakmoor-replay PROBE=$probe
    make_clock_glyphs >/dev/null
    clock_rate=1
fi
# The player walking: each arrow held in turn until the measurement ends.
walk() {
    while :; do
        for key in Up Right Down Left; do
            xdotool keydown "$key"
            sleep 0.7
            xdotool keyup "$key"
        done
    done
}
play_clock() {
    if [ -n "$moving" ] && [ "$1" = begin ]; then
        walk &
        walk_pid=$!
    fi
    if [ -n "$walk_pid" ] && [ "$1" = end ]; then
        kill "$walk_pid"
        wait "$walk_pid" 2>/dev/null || true
        walk_pid=
        for key in Up Right Down Left; do xdotool keyup "$key"; done
    fi
    [ -n "$clock_rate" ] || return 0
    frame_shot "clock_$1" || return 0
    read_clock "$work/clock_$1.png" >"$work/clock_$1.frames" 2>/dev/null || echo "" >"$work/clock_$1.frames"
}

sleep 3  # past loading and the kit's first judgement of vsync
[ -n "$probe" ] && place=$(frame_place)
title=$(measure)
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool keydown r && sleep 0.15 && xdotool keyup r
sleep 4  # one-second pause and the two-second stage message
if [ -n "$probe" ] && ! blue_strip; then echo "R did not lead to the board" >&2; exit 1; fi
play=$(measure play_clock)
rss=$(awk '/VmHWM/ { print $2 / 1024 }' "/proc/$game_pid/status")
frames_note=$(grep -E 'window|renderer|vsync|paced' "$work/game/Log.txt" | head -n4 | sed 's/^\[ *[0-9.]*\] //' | tr '\n' ';')
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); screen $screen, window manager $wm; options: ${game_args[*]:-none}${moving:+; player walking}"
echo "kit: $frames_note"
echo "window CPU, title: $title % of one core over $seconds s"
echo "window CPU, play:  $play % of one core over $seconds s"
if [ -n "$clock_rate" ] && [ -s "$work/clock_begin.frames" ] && [ -s "$work/clock_end.frames" ]; then
    f0=$(cat "$work/clock_begin.frames") f1=$(cat "$work/clock_end.frames")
    s0=$(cat "$work/clock_begin.time") s1=$(cat "$work/clock_end.time")
    awk -v f=$((f1 - f0)) -v ms=$((s1 - s0)) 'BEGIN { printf "play frame rate: %d frames in %d ms = %.2f per second\n", f, ms, f * 1000 / ms }'
fi
echo "window peak RSS so far: $rss MB"
