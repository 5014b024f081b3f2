#!/bin/bash
# Start-up time, headless, files in the page cache: from process start to the first title frame
# presented (frame 2; frame 1 loads the pictures), with the CPU the process used until then.
# Also the whole run of `brakmoor-replay --frames 2`, exit included, as a cross-check.
# The first runs warm the page cache and are not counted.
#   bench/startup.sh BUILD_DIR [RUNS]      (run from the repository root)
set -eu
build=$(cd "${1:?usage: bench/startup.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-30}
[ -d data ] && [ -d graphic ] || { echo "run from the repository root" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_NUMERIC=C

for _ in 1 2 3; do
    "$build/brakmoor-bench" --startup "${EPOCHREALTIME//[.,]/}" >/dev/null
    "$build/brakmoor-replay" --frames 2 >/dev/null
done
for _ in $(seq "$runs"); do
    "$build/brakmoor-bench" --startup "${EPOCHREALTIME//[.,]/}" >>"$work/first"
    t0=${EPOCHREALTIME//[.,]/}
    "$build/brakmoor-replay" --frames 2 >/dev/null
    t1=${EPOCHREALTIME//[.,]/}
    echo "$(((t1 - t0) / 1000))" >>"$work/whole"
done

stats() {  # column of numbers -> min median mean max
    sort -n | awk '{ t[NR] = $1; s += $1 }
        END { printf "min %.1f ms, median %.1f ms, mean %.1f ms, max %.1f ms", t[1], t[int((NR + 1) / 2)], s / NR, t[NR] }'
}
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $runs runs"
echo "start to first title frame, wall: $(cut -d' ' -f1 "$work/first" | stats)"
echo "start to first title frame, CPU:  $(cut -d' ' -f2 "$work/first" | stats)"
echo "brakmoor-replay --frames 2, whole process with exit: $(stats <"$work/whole")"
