#!/bin/bash
# Start-up time, headless: from process start to the first title frame presented (frame 2;
# frame 1 loads the pictures). Each run is the whole process, exit included, so the figure is
# an upper bound. The first runs warm the page cache and are not counted.
#   bench/startup.sh BUILD_DIR [RUNS]      (run from the repository root)
set -eu
replay=$(cd "${1:?usage: bench/startup.sh BUILD_DIR [RUNS]}" && pwd)/brakmoor-replay
runs=${2:-30}
[ -d data ] && [ -d graphic ] || { echo "run from the repository root" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_NUMERIC=C

for _ in 1 2 3; do "$replay" --frames 2 >/dev/null; done
for _ in $(seq "$runs"); do
    t0=${EPOCHREALTIME//[.,]/}
    "$replay" --frames 2 >/dev/null
    t1=${EPOCHREALTIME//[.,]/}
    echo $((t1 - t0))
done | sort -n >"$work/us"
awk -v runs="$runs" '{ t[NR] = $1 / 1000; sum += t[NR] }
    END { printf "start to first title frame (headless, %d runs): min %.1f ms, median %.1f ms, mean %.1f ms, max %.1f ms\n",
                 runs, t[1], t[int((NR + 1) / 2)], sum / NR, t[NR] }' "$work/us"
