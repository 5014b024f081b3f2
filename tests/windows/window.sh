#!/bin/bash
# The game from the unzipped zip under wine on a private Xvfb, started from another folder as a
# double-click in Explorer might: its title picture is the runner's title frame; R starts, an
# arrow moves; a second copy exits with 255; its settings and its recording land in the Windows
# folders (%APPDATA%, %LOCALAPPDATA%); closing the window exits with 0; the recording made on
# Windows replays on Linux to the same trace as under wine.
. "$(dirname "$0")/lib.sh"
windows_begin
[ -n "${PROBE:-}" ] && [ -n "${REPLAY:-}" ] || fail "PROBE and REPLAY are not set (run through ctest)"

zip=$(ls "$WINDOWS_BUILD"/brakmoor-*-windows-x64.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || fail "no zip in $WINDOWS_BUILD"
mkdir "$WORK/unzipped"
(cd "$WORK/unzipped" && cmake -E tar xf "$zip") || fail "cannot unzip $zip"
game=$(ls -d "$WORK"/unzipped/brakmoor-*/)
game=${game%/}
# The player's folders inside the prefix, emptied: this test is the only one that writes there.
users=$WINEPREFIX/drive_c/users/$(id -un)
roaming=$users/AppData/Roaming/Brakmoor
local_=$users/AppData/Local/Brakmoor
rm -rf "$roaming" "$local_"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
poll 10 test -s "$WORK/display" || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=:$(head -n1 "$WORK/display")

mkdir "$WORK/elsewhere"
start_game() { # output file, options...
    local out=$1
    shift
    (cd "$WORK/elsewhere" && exec wine "$game/brakmoor.exe" "$@") >"$out" 2>&1 &
    GAME_PID=$!
    PIDS="$PIDS $GAME_PID"
}
wait_exit() { # pid seconds
    poll "$2" sh -c "! kill -0 $1 2>/dev/null" || fail "process $1 did not end within $2 s"
    wait "$1"
    EXIT_CODE=$?
}

start_game "$WORK/game.out" --scale 1 --trace 'Z:'"$WORK/window-trace.jsonl"
game_pid=$GAME_PID
WIN=$("$PROBE" wait-window Brakmoor 120) || fail "no window captioned Brakmoor appeared: $(cat "$WORK/game.out")"

# The runner's title frame, and the window's picture once it shows the title.
(cd "$REPO" && "$REPLAY" --frames 2 --screenshot "2:$WORK/title-runner.png") || fail "the runner failed"
title_shown() {
    "$PROBE" shot "$WIN" "$WORK/title-window.png" >/dev/null 2>&1 || return 1
    [ "$("$PROBE" differ "$WORK/title-window.png" "$WORK/title-runner.png" 2>/dev/null)" = 0 ]
}
poll 30 title_shown || fail "the window never showed the runner's title frame ($WORK/title-window.png)"
echo "title: the window's 800 x 600 picture is the runner's title frame, pixel for pixel"

# A second copy while the first runs: refused at once with 255, and it shows no window.
start_game "$WORK/second.out"
second=$GAME_PID
wait_exit "$second" 60
[ "$EXIT_CODE" = 255 ] || fail "the second copy exited with $EXIT_CODE, not 255"
[ "$("$PROBE" count-windows Brakmoor)" = 1 ] || fail "the second copy showed a window"
echo "second copy: exit 255"

press() { xdotool keydown "$1" && sleep 0.15 && xdotool keyup "$1"; }
"$PROBE" focus "$WIN"
press r
frame_with() { grep -c "$1" "$WORK/window-trace.jsonl" 2>/dev/null | grep -qv '^0$'; }
poll 30 frame_with '"scene":3' || fail "R did not start a game (no play frame in the window's trace)"
start_x=$(grep '"scene":3' "$WORK/window-trace.jsonl" | head -n1 | grep -o '"playerX":[0-9]*')
sleep 0.5
"$PROBE" focus "$WIN"
press Right
moved() { tail -n1 "$WORK/window-trace.jsonl" | grep -v -q "$start_x"; }
poll 20 moved || fail "the right arrow did not move the player (still $start_x)"
echo "R started a game and the right arrow moved the player"

"$PROBE" focus "$WIN"
xdotool key alt+F4  # as a player closes a window on Windows
wait_exit "$game_pid" 30
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after closing the window: $(cat "$WORK/game.out")"
echo "closed: exit 0"

[ -f "$roaming/settings.ini" ] || fail "no settings.ini in $roaming"
grep -qx 'scale = 1' "$roaming/settings.ini" || fail "settings.ini does not remember --scale 1"
run=$(ls "$local_"/runs/*.txt 2>/dev/null | head -n1)
[ -n "$run" ] || fail "no recording in $local_/runs"
grep -q ' keys R' "$run" || fail "the recording $run holds no R"
[ -f "$game/Log.txt" ] || fail "no Log.txt beside the program"
echo "settings in %APPDATA%\\Brakmoor, the recording in %LOCALAPPDATA%\\Brakmoor\\runs, the log beside the game"

# The recording made on Windows, replayed on Linux and under wine: the same trace.
frames=$(awk '/^[0-9]/ { f = $1 } END { print f + 30 }' "$run")
mkdir "$WORK/replays"
cp "$run" "$WORK/replays/run.txt"
(cd "$REPO" && "$REPLAY" --input "$WORK/replays/run.txt" --frames "$frames" --trace "$WORK/replays/linux.jsonl") \
    || fail "the Linux runner could not replay $run"
(cd "$REPO" && wine "$WINDOWS_BUILD/brakmoor-replay.exe" --input "Z:$WORK/replays/run.txt" --frames "$frames" \
    --trace "Z:$WORK/replays/windows.jsonl") || fail "the Windows runner could not replay $run"
cmp "$WORK/replays/linux.jsonl" "$WORK/replays/windows.jsonl" || fail "the recording replays otherwise on Linux"
grep -q '"scene":3' "$WORK/replays/linux.jsonl" || fail "the replayed recording never reached play"
echo "the Windows recording replays on Linux to the same trace ($frames frames)"
