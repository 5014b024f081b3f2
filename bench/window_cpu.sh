#!/bin/bash
# CPU use of the real game in a window: a private Xvfb (no vsync there, so the kit paces by
# its timer), the game in a temp folder with links to data/, graphic/ and music/, the dummy
# sound driver (SDL_mixer still decodes and mixes the music). Reads /proc/PID/stat over some
# seconds on the title, presses R, and reads it again in play (stage 1 lasts 60 s).
#   bench/window_cpu.sh BUILD_DIR [SECONDS]     (run from the repository root)
# With the e2e probe built (brakmoor-e2e-probe in BUILD_DIR) it also checks that the title and
# then the board are really on the screen.
set -eu
build=$(cd "${1:?usage: bench/window_cpu.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-10}
repo=$(pwd)
[ -d data ] && [ -d graphic ] && [ -d music ] || { echo "run from the repository root" >&2; exit 2; }
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "needs Xvfb and xdotool" >&2; exit 2; }
probe=$build/brakmoor-e2e-probe
[ -x "$probe" ] || probe=

work=$(mktemp -d "${TMPDIR:-/tmp}/brakmoor-cpu.XXXXXX")
game_pid= xvfb_pid=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir "$work/game"
for d in data graphic music; do ln -s "$repo/$d" "$work/game/$d"; done
(cd "$work/game" && exec "$build/brakmoor") >"$work/game.out" 2>&1 &
game_pid=$!
win=$(timeout 15 xdotool search --sync --name '^Brakmoor$' | head -n1)
[ -n "$win" ] || { echo "no game window" >&2; exit 1; }

ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$game_pid/stat"; }
# Percent of one core over $seconds of wall time.
measure() {
    local t0 c0 t1 c1
    t0=${EPOCHREALTIME//[.,]/} c0=$(ticks)
    sleep "$seconds"
    t1=${EPOCHREALTIME//[.,]/} c1=$(ticks)
    awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v us=$((t1 - t0)) 'BEGIN { printf "%.1f", c / hz * 1e8 / us }'
}
blue_strip() {  # the board's left frame strip, all in the frame blue
    "$probe" shot "$win" "$work/board.png" >/dev/null 2>&1 &&
        [ "$("$probe" count "$work/board.png" 24 113 177 0 0 0 11 600)" = 6600 ]
}

sleep 3  # past loading and the kit's first judgement of vsync
title=$(measure)
xdotool windowfocus --sync "$win" 2>/dev/null || true
xdotool keydown r && sleep 0.15 && xdotool keyup r
sleep 4  # one-second pause and the two-second stage message
if [ -n "$probe" ] && ! blue_strip; then echo "R did not lead to the board" >&2; exit 1; fi
play=$(measure)
rss=$(awk '/VmHWM/ { print $2 / 1024 }' "/proc/$game_pid/status")
frames_note=$(grep -E 'renderer|vsync|paced' "$work/game/Log.txt" | tail -n2 | sed 's/^\[ *[0-9.]*\] //' | tr '\n' ';')
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); kit: $frames_note"
echo "window CPU, title: $title % of one core over $seconds s"
echo "window CPU, play:  $play % of one core over $seconds s"
echo "window peak RSS so far: $rss MB"
