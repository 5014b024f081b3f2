#!/bin/bash
# The Debian package: built by cpack from this build, its control data and files checked,
# unpacked into a scratch root, and the program there started from an unrelated folder,
# where it must find its own files and reach the title.
. "$(dirname "$0")/lib.sh"
e2e_begin

cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$WORK/cpack.log")"
deb=$(ls "$WORK"/pkg/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb: $(tail -n 20 "$WORK/cpack.log")"
e2e_log "built $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Package)" = brakmoor ] || fail "the package is not named brakmoor"
depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"
for p in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 fonts-ipafont-gothic; do
    grep -qE "(^|, *)$p( |,|$)" <<<"$depends" || fail "Depends does not name $p: $depends"
done

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$WORK/files.txt"
for f in ./usr/bin/brakmoor ./usr/bin/brakmoor-replay ./usr/bin/brakmoor-stages ./usr/share/applications/brakmoor.desktop \
    ./usr/share/icons/hicolor/64x64/apps/brakmoor.png ./usr/share/icons/hicolor/256x256/apps/brakmoor.png \
    ./usr/share/brakmoor/data/stage1.csv ./usr/share/brakmoor/data/stage12.csv ./usr/share/brakmoor/data/script12.csv \
    "./usr/share/brakmoor/graphic/タイトル.bmp" "./usr/share/brakmoor/graphic/マップ.bmp" \
    "./usr/share/brakmoor/music/タイトル.mp3" ./usr/share/brakmoor/music/Final_Loop.mp3; do
    grep -qxF "$f" "$WORK/files.txt" || fail "the package lacks $f"
done

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
for size in 32 64 128 256; do
    [ "$("$PROBE" size "$root/usr/share/icons/hicolor/${size}x$size/apps/brakmoor.png")" = "$size $size" ] ||
        fail "the ${size}x$size icon is not a ${size}x$size picture"
done
grep -qx 'Exec=brakmoor' "$root/usr/share/applications/brakmoor.desktop" || fail "the desktop entry does not start brakmoor"
grep -qx 'Icon=brakmoor' "$root/usr/share/applications/brakmoor.desktop" || fail "the desktop entry names another icon"

version=$("$root/usr/bin/brakmoor" --version) || fail "the installed brakmoor --version failed"
[ "$version" = "brakmoor $(dpkg-deb -f "$deb" Version)" ] || fail "--version says '$version'"

# Started by its full path from a folder that holds none of the game's files.
elsewhere=$WORK/elsewhere
mkdir "$elsewhere"
BRAKMOOR=$root/usr/bin/brakmoor
start_game "$elsewhere"
wait_window
poll 15 title_shown || fail "the installed game does not reach its title (see $WORK/title.png; $(cat "$WORK/game.out"))"
e2e_log "the installed game shows its title"
"$PROBE" close "$WIN"
wait_exit "$GAME_PID" 10
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing the window"
echo "PASS"
