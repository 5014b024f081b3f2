#!/bin/bash
# Peak resident memory over a whole game, headless: brakmoor-bench writes an input script that
# plays all twelve stages along the stage checker's shortest routes, watches the ending, goes
# back to the title, loses a second game to the water and returns to the title again; the
# replay runner plays it, and /usr/bin/time reports the process's peak (getrusage ru_maxrss).
#   bench/peak_rss.sh BUILD_DIR      (run from the repository root)
set -eu
build=$(cd "${1:?usage: bench/peak_rss.sh BUILD_DIR}" && pwd)
[ -d data ] && [ -d graphic ] && [ -d music ] || { echo "run from the repository root" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/brakmoor-bench" --whole-game-script "$work/game.txt"
last=$(grep -oE '^[0-9]+ close' "$work/game.txt" | cut -d' ' -f1)
/usr/bin/time -f '%M %e %U %S' -o "$work/time" \
    "$build/brakmoor-replay" --input "$work/game.txt" --frames $((last + 100)) --state "$((last - 1)):$work/end.json"
grep -qE '"scene": ?1[,}]' "$work/end.json" || { echo "the game did not end on the title" >&2; exit 1; }
read -r kb wall user sys <"$work/time"
echo "whole game: $((last - 1)) frames (twelve stages, ending, a lost game, game over; $(((last - 1) / 60)) s of play time)"
echo "peak resident memory: $((kb / 1024)) MB ($kb kB); run took ${wall} s wall, ${user} s user, ${sys} s system"
