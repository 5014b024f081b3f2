#!/bin/bash
# Sound through SDL's disk driver (a file in place of a sound card, written in real time):
# the title music is heard, R silences it, the stage music follows, and the music stands
# still while the window is inactive.
SDL_AUDIODRIVER=disk
. "$(dirname "$0")/lib.sh"
e2e_begin
export SDL_DISKAUDIOFILE=$WORK/sound.raw
BYTES_PER_SECOND=$((44100 * 2 * 2))  # the kit opens 44.1 kHz, 16-bit, stereo

size() { stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0; }
# Peak of what was written in the last $1 seconds.
peak_of_last() {
    local end
    end=$(size)
    "$PROBE" sound "$SDL_DISKAUDIOFILE" $((end > $1 * BYTES_PER_SECOND ? end - $1 * BYTES_PER_SECOND : 0)) "$end"
}
loud() { [ "$(peak_of_last 1)" -gt 300 ]; }

start_game
wait_window
poll 15 title_shown || fail "the title picture is not on the screen (see $WORK/title.png)"
poll 5 loud || fail "the title music does not reach the sound output (peak $(peak_of_last 1))"
e2e_log "title music heard"

focus_game
at_r=$(size)
press r
poll 10 board_shown || fail "no board after R (see $WORK/board.png)"
# The one-second pause and the two-second stage-1 intro are silent.
quiet=$("$PROBE" sound "$SDL_DISKAUDIOFILE" $((at_r + BYTES_PER_SECOND * 3 / 10)) $((at_r + BYTES_PER_SECOND * 27 / 10)))
e2e_log "peak from 0.3 s to 2.7 s after R: $quiet"
[ "$quiet" -le 10 ] || fail "music went on after R (peak $quiet)"
poll 5 loud || fail "no stage music after the board appeared (peak $(peak_of_last 1))"
e2e_log "stage music heard"

exec 5> >("$PROBE" decoy >"$WORK/decoy.id")
poll 5 test -s "$WORK/decoy.id" || fail "the decoy window did not appear"
sleep 0.8
away=$(size)
sleep 1.5
paused=$("$PROBE" sound "$SDL_DISKAUDIOFILE" "$away" "$(size)")
e2e_log "peak while inactive: $paused"
[ "$paused" -le 10 ] || fail "the music plays on while the window is inactive (peak $paused)"
"$PROBE" focus "$WIN"
poll 5 loud || fail "the music did not resume with the focus back"
exec 5>&-

close_game
echo "PASS"
