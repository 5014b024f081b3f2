#!/bin/bash
# The Debian package: built by cpack from this build and judged by Debian's and freedesktop's
# own checkers (lintian, appstreamcli, desktop-file-validate); then unpacked into a scratch
# root, where the game started from an unrelated folder must find its own files and reach the
# title, and the tools and manual pages must work.
. "$(dirname "$0")/lib.sh"
e2e_begin

for tool in lintian appstreamcli desktop-file-validate man; do
    command -v "$tool" >/dev/null || fail "$tool is missing (./setup.sh test installs it)"
done

cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$WORK/cpack.log")"
deb=$(ls "$WORK"/pkg/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb: $(tail -n 20 "$WORK/cpack.log")"
e2e_log "built $(basename "$deb")"
version=$(dpkg-deb -f "$deb" Version)

# --- Built again, bit for bit ---
# The same sources built in another folder (two levels deeper, the build folder outside the
# sources), minutes later, by another user, give the same .deb byte for byte. The umask stays
# 022, as dpkg-buildpackage sets it: cpack gives its own files and folders the umask's modes.
# The first package is this build's own when it was built plainly (as setup.sh and CI build);
# a build through a compiler launcher or with sanitizers gets a plain one of its own first.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
epoch=$(sed -n 's/.*SOURCE_DATE_EPOCH} \([0-9][0-9]*\)).*/\1/p' "$BUILD_DIR/packaging/cpack_options.cmake")
[ -n "$epoch" ] || fail "no SOURCE_DATE_EPOCH in $BUILD_DIR/packaging/cpack_options.cmake"
copy_sources() {
    mkdir -p "$1"
    if git -C "$REPO" rev-parse --git-dir >/dev/null 2>&1; then
        (cd "$REPO" && git ls-files -z --cached --others --exclude-standard |
            tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$1" -xf -
    else
        tar -C "$REPO" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
    fi
}
# The first build's compilers and flags, for the others.
build_type=$(cache_value CMAKE_BUILD_TYPE) cc=$(cache_value CMAKE_C_COMPILER) cxx=$(cache_value CMAKE_CXX_COMPILER)
cflags=$(cache_value CMAKE_C_FLAGS) cxxflags=$(cache_value CMAKE_CXX_FLAGS) ldflags=$(cache_value CMAKE_EXE_LINKER_FLAGS)
maintainer=$(cache_value BRAKMOOR_MAINTAINER) url=$(cache_value BRAKMOOR_SCREENSHOT_URL)
# Configures and builds what the package holds from sources $1 in $2, and packs it into $3.
build_package() {
    SOURCE_DATE_EPOCH=$epoch cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE="$build_type" \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_FLAGS="$cflags" \
        -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
        -DBRAKMOOR_MAINTAINER="$maintainer" -DBRAKMOOR_SCREENSHOT_URL="$url" \
        -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON &&
        cmake --build "$2" -j2 --target brakmoor-package-files &&
        (cd "$2" && cpack -G DEB -B "$3")
}
first=$deb
if [ -n "$(cache_value CMAKE_CXX_COMPILER_LAUNCHER)" ] || [ "$(cache_value BRAKMOOR_SANITIZE)" = ON ]; then
    copy_sources "$WORK/first/src"
    build_package "$WORK/first/src" "$WORK/first/src/build" "$WORK/first/pkg" >"$WORK/first.log" 2>&1 ||
        fail "the plain build for comparison failed: $(tail -n 20 "$WORK/first.log")"
    first=$(ls "$WORK"/first/pkg/*.deb)
fi
again=$WORK/again
copy_sources "$again/one/two/brakmoor"
mkdir -p "$again/build" "$again/pkg"
as_other=()
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    chmod 711 "$WORK"
    chown -R nobody: "$again"
    as_other=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$again")
fi
export -f build_package
export epoch build_type cc cxx cflags cxxflags ldflags maintainer url
"${as_other[@]}" bash -c 'umask 022; build_package "$@"' bash "$again/one/two/brakmoor" "$again/build" "$again/pkg" \
    >"$WORK/again.log" 2>&1 || fail "the second build failed: $(tail -n 20 "$WORK/again.log")"
second=$(ls "$again"/pkg/*.deb)
if ! cmp -s "$first" "$second"; then
    # What differs: the members, the files' modes, owners and times, and the files' contents.
    for n in 1 2; do
        d=$([ $n = 1 ] && echo "$first" || echo "$second")
        mkdir -p "$WORK/cmp$n"
        ar tv "$d" >"$WORK/cmp$n.members"
        for member in control data; do ar p "$d" $member.tar.gz | tar tvzf - >>"$WORK/cmp$n.members"; done
        dpkg-deb -R "$d" "$WORK/cmp$n/root" >/dev/null 2>&1
    done
    command -v diffoscope >/dev/null && diffoscope "$first" "$second" >"$WORK/diffoscope.txt" 2>&1
    fail "two builds of the same sources give different packages ($first, $second): \
$(diff "$WORK/cmp1.members" "$WORK/cmp2.members" | head -n 10) $(diff -rq "$WORK/cmp1/root" "$WORK/cmp2/root" | head -n 10)"
fi
e2e_log "built again in another folder by ${as_other:+another user, }later: the same $(wc -c <"$second") bytes"

# --- Control data ---
[ "$(dpkg-deb -f "$deb" Package)" = brakmoor ] || fail "the package is not named brakmoor"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in section games"
maintainer=$(sed -n 's/^BRAKMOOR_MAINTAINER:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$maintainer" ] || fail "BRAKMOOR_MAINTAINER is not in the build's cache"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)', the build set '$maintainer'"
depends=$(dpkg-deb -f "$deb" Depends)
e2e_log "Depends: $depends"
for p in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 fonts-ipafont-gothic; do
    grep -qE "(^|, *)$p( |,|$)" <<<"$depends" || fail "Depends does not name $p: $depends"
done

# --- Files ---
id=io.github.brakmoor.brakmoor
dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$WORK/files.txt"
for f in ./usr/games/brakmoor ./usr/games/brakmoor-replay ./usr/games/brakmoor-stages ./usr/games/brakmoor-edit \
    ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
    ./usr/share/icons/hicolor/64x64/apps/$id.png ./usr/share/icons/hicolor/256x256/apps/$id.png \
    ./usr/share/man/man6/brakmoor.6.gz ./usr/share/man/man6/brakmoor-replay.6.gz \
    ./usr/share/man/man6/brakmoor-stages.6.gz ./usr/share/man/man6/brakmoor-edit.6.gz \
    ./usr/share/doc/brakmoor/copyright ./usr/share/doc/brakmoor/changelog.gz \
    ./usr/share/brakmoor/data/stage1.csv ./usr/share/brakmoor/data/stage12.csv ./usr/share/brakmoor/data/script12.csv \
    "./usr/share/brakmoor/graphic/タイトル.bmp" "./usr/share/brakmoor/graphic/マップ.bmp" \
    "./usr/share/brakmoor/music/タイトル.mp3" ./usr/share/brakmoor/music/Final_Loop.mp3; do
    grep -qxF "$f" "$WORK/files.txt" || fail "the package lacks $f"
done
! grep -E '^\./usr/(local|bin|sbin)/' "$WORK/files.txt" || fail "programs outside /usr/games (listed above)"

# --- lintian: no error and no warning (info and pedantic notes are kept in the log) ---
lintian --fail-on error,warning "$deb" >"$WORK/lintian.txt" 2>&1 ||
    fail "lintian rejects the package: $(grep -E '^[EWX]:' "$WORK/lintian.txt" || cat "$WORK/lintian.txt")"
lintian --display-info --pedantic "$deb" 2>/dev/null | sed 's/^/  lintian /'
e2e_log "lintian: no error, no warning"

root=$WORK/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
# No path of the building machine in anything packaged: the checkout and the build folder.
for folder in "$REPO" "$BUILD_DIR"; do
    leaks=$(grep -rlaF "$folder" "$root" || true)
    [ -z "$leaks" ] || fail "the package holds the build's path $folder in: $leaks"
done
[ ! -e "$root/usr/games/brakmoor-checkout.txt" ] || fail "the package holds the build tree's brakmoor-checkout.txt"

# --- The desktop entry and the AppStream data ---
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" >"$WORK/desktop.txt" 2>&1 || fail "desktop-file-validate: $(cat "$WORK/desktop.txt")"
[ ! -s "$WORK/desktop.txt" ] || fail "desktop-file-validate has remarks: $(cat "$WORK/desktop.txt")"
# --no-net: the screenshots' URLs are a placeholder until they are published, and the test
# needs no network; everything else about them is checked.
appstreamcli validate --pedantic --no-net "$metainfo" >"$WORK/appstream.txt" 2>&1 ||
    fail "appstreamcli validate: $(cat "$WORK/appstream.txt")"
# Its info and pedantic remarks (none today) are shown: AppStream's newer releases add some for
# what older ones require, so only its own verdict decides.
sed 's/^/  appstreamcli /' "$WORK/appstream.txt"
# The same across the installed tree: the desktop entry and icons the metadata names.
appstreamcli validate-tree --pedantic --no-net "$root" >"$WORK/appstream-tree.txt" 2>&1 ||
    fail "appstreamcli validate-tree: $(cat "$WORK/appstream-tree.txt")"
e2e_log "desktop-file-validate and appstreamcli validate --pedantic: passed"

grep -qxF "<id>$id</id>" <(sed 's/^ *//' "$metainfo") || fail "the metadata's id is not $id"
grep -qxF "<launchable type=\"desktop-id\">$id.desktop</launchable>" <(sed 's/^ *//' "$metainfo") ||
    fail "the metadata launches another desktop entry"
grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
    fail "the metadata has no release $version"
# Each screenshot is one of the game's pictures in docs/, under the configured web folder.
url=$(sed -n 's/^BRAKMOOR_SCREENSHOT_URL:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt" | sed 's:/*$::')
shots=$(grep -oE '<image[^>]*>[^<]*</image>' "$metainfo" | sed -E 's/<[^>]*>//g')
[ -n "$shots" ] || fail "the metadata has no screenshots"
for shot in $shots; do
    [ "${shot%/*}" = "$url" ] || fail "screenshot $shot is not under BRAKMOOR_SCREENSHOT_URL ($url)"
    [ -f "$REPO/docs/${shot##*/}" ] || fail "screenshot $shot is not a picture in docs/"
done
[ "$(grep -c '<caption>' "$metainfo")" = "$(wc -w <<<"$shots")" ] || fail "a screenshot lacks its caption"
grep -q '<content_rating type="oars-' "$metainfo" || fail "the metadata has no content rating"
for control in keyboard gamepad; do
    grep -q "<control>$control</control>" "$metainfo" || fail "the metadata does not name the $control"
done

exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = /usr/games/brakmoor ] || fail "the desktop entry starts '$exec_line', not /usr/games/brakmoor"
[ "$(sed -n 's/^TryExec=//p' "$desktop")" = /usr/games/brakmoor ] || fail "TryExec is not /usr/games/brakmoor"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry names another icon"
for size in 32 64 128 256; do
    [ "$("$PROBE" size "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png")" = "$size $size" ] ||
        fail "the ${size}x$size icon is not a ${size}x$size picture"
done

# --- The documents ---
zcat "$root/usr/share/doc/brakmoor/changelog.gz" | head -n1 | grep -qxF "brakmoor ($version) unstable; urgency=medium" ||
    fail "the changelog does not start with version $version"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/brakmoor/copyright" || fail "the copyright file is not in the machine-readable format"

# --- The installed programs ---
game=$root/usr/games/brakmoor
[ "$("$game" --version)" = "brakmoor $version" ] || fail "--version says '$("$game" --version)'"
# The help names where the installed game looks for its files, as the desktop entry starts it.
"$game" --help >"$WORK/help.txt" || fail "brakmoor --help failed"
grep -qF "$exec_line" "$WORK/help.txt" || fail "brakmoor --help does not mention $exec_line: $(cat "$WORK/help.txt")"
grep -qF /usr/share/brakmoor "$WORK/help.txt" || fail "brakmoor --help does not mention /usr/share/brakmoor"

# Every option a program's --help lists is on its manual page, and the page renders without
# a warning from groff.
for prog in brakmoor brakmoor-replay brakmoor-stages brakmoor-edit; do
    page=$root/usr/share/man/man6/$prog.6.gz
    "$root/usr/games/$prog" --help >"$WORK/$prog.help" || fail "$prog --help failed"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$WORK/$prog.man" 2>"$WORK/$prog.manerr" ||
        fail "man -l $prog.6.gz failed: $(cat "$WORK/$prog.manerr")"
    [ ! -s "$WORK/$prog.manerr" ] || fail "$prog.6 has groff warnings: $(cat "$WORK/$prog.manerr")"
    for section in NAME SYNOPSIS OPTIONS "EXIT STATUS" EXAMPLE; do
        grep -qx "$section" "$WORK/$prog.man" || fail "$prog.6 has no $section section"
    done
    for option in $(grep -oE -- '--[a-z][a-z-]*' "$WORK/$prog.help" | sort -u); do
        grep -qF -- "$option" "$WORK/$prog.man" || fail "$prog --help lists $option, its manual page does not"
    done
done

# The tools on the installed files: the checker reads all twelve stages (whatever its verdict),
# and the replay runner plays a copy of the installed game folder.
stages=$root/usr/games/brakmoor-stages
"$stages" "$root/usr/share/brakmoor" >"$WORK/stages.txt" 2>&1
code=$?
[ "$code" -le 1 ] && grep -q '^Stage 12 ' "$WORK/stages.txt" ||
    fail "brakmoor-stages on the installed stages: exit $code: $(tail -n 5 "$WORK/stages.txt")"
cp -r "$root/usr/share/brakmoor" "$WORK/copy"
printf '10 keys R\n11 keys\n' >"$WORK/copy/input.txt"
(cd "$WORK/copy" && "$root/usr/games/brakmoor-replay" --input input.txt --frames 120 --screenshot 120:shot.png) \
    >"$WORK/replay.txt" 2>&1 || fail "brakmoor-replay in a copy of the installed files: $(cat "$WORK/replay.txt")"
[ "$("$PROBE" size "$WORK/copy/shot.png")" = "800 600" ] || fail "brakmoor-replay wrote no 800x600 screenshot"

# Started by its full path from a folder that holds none of the game's files.
elsewhere=$WORK/elsewhere
mkdir "$elsewhere"
BRAKMOOR=$game
start_game "$elsewhere"
wait_window
poll 15 title_shown || fail "the installed game does not reach its title (see $WORK/title.png; $(cat "$WORK/game.out"))"
# Its files came from the installed copy beside it, not from the checkout it was built in.
[ "$(readlink "/proc/$GAME_PID/cwd")" = "$root/usr/share/brakmoor" ] ||
    fail "the installed game reads its files from $(readlink "/proc/$GAME_PID/cwd"), not $root/usr/share/brakmoor"
e2e_log "the installed game shows its title"
close_game
echo "PASS"
