#!/bin/bash
# Makes the run's own wine prefix afresh (WINEPREFIX), so no earlier run or user setting counts.
. "$(dirname "$0")/lib.sh"
[ -n "${WINEPREFIX:-}" ] || fail "WINEPREFIX is not set"
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
unset DISPLAY
wineboot -i >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; fail "wineboot failed"; }
wineserver -w
[ -d "$WINEPREFIX/drive_c/windows" ] || fail "wineboot made no prefix"
echo "wine prefix made in $WINEPREFIX"
