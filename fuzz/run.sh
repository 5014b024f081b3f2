#!/bin/sh
# Runs the fuzz targets of a fuzz build, one after another, each for SECONDS (default 60).
#   fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]
# New inputs go to BUILD_DIR/fuzz/corpus/<target>; a crash, leak or timeout stops that target
# and leaves its input as BUILD_DIR/fuzz/<target>-crash-... (keep it under fuzz/regressions/).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS] [TARGET...]}" && pwd)
seconds=${2:-60}
[ $# -ge 2 ] && shift 2 || shift $#
targets=${*:-layer_fuzz picture_fuzz script_fuzz recording_fuzz stages_fuzz}
export LSAN_OPTIONS="suppressions=$here/../tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for t in $targets; do
  scratch="$build/fuzz/corpus/$t"
  mkdir -p "$scratch"
  echo "== $t for ${seconds}s"
  kept="$here/corpus/$t"
  [ -d "$here/regressions/$t" ] && kept="$kept $here/regressions/$t"
  # shellcheck disable=SC2086
  "$build/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/$t-" "$scratch" $kept || status=1
done
exit $status
