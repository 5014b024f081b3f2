#!/bin/sh
# Retakes the screenshots in docs/ with the replay runner, from the committed pictures and stages.
#   tools/pictures/screenshots.sh BUILD_DIR    (BUILD_DIR holds brakmoor-replay)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
replay=$(cd "$1" && pwd)/brakmoor-replay
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/play" "$work/ending/data"
cp -r "$root/data" "$root/graphic" "$work/play/"
cp -r "$root/graphic" "$work/ending/"

# Stage 1: start, walk right six cells and up two; then wait for the water.
cat > "$work/play/input.txt" <<'INPUT'
10 keys R
12 keys
140 keys Right
241 keys
250 keys Up
291 keys
1900 keys Right
1961 keys
1970 keys Up
2011 keys
INPUT
(cd "$work/play" && "$replay" --frames 3780 --input input.txt \
  --screenshot 5:title.png --screenshot 300:play.png --screenshot 2990:flood.png \
  --screenshot 3780:timeout.png)

# Twelve stages of nothing but exits: each clears on arrival, and the ending follows.
row="6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,6,"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
  for y in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18; do printf '%s\r\n' "$row"; done \
    > "$work/ending/data/stage$i.csv"
done
printf '10 keys R\n12 keys\n' > "$work/ending/input.txt"
(cd "$work/ending" && "$replay" --frames 1850 --input input.txt --screenshot 1850:ending.png)

for f in title play flood timeout; do cp "$work/play/$f.png" "$root/docs/$f.png"; done
cp "$work/ending/ending.png" "$root/docs/ending.png"
