#!/bin/sh
# Re-renders the game's music from its scores:
#   tools/music/render.sh [path/to/brakmoor-music]      (default: build/brakmoor-music)
# writes music/*.mp3 and records the digests of the rendered PCM in tools/music/pcm.sha256,
# which the tests compare against. Needs lame.
set -eu
cd "$(dirname "$0")/../.."
renderer=${1:-build/brakmoor-music}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$renderer" tools/music/scores "$tmp"
for wav in "$tmp"/*.wav; do
    case "$wav" in *.wrap.wav) continue ;; esac
    name=$(basename "$wav" .wav)
    mp3="music/$name.mp3"
    # VBR around 130 kbit/s. A loop is encoded with its own end and start around it, then its
    # gapless tag is widened to skip them: the seam is encoded like any other moment of the piece.
    if [ -f "$tmp/$name.wrap.wav" ]; then
        lame --quiet -V 5 --noreplaygain "$tmp/$name.wrap.wav" "$mp3"
        "$renderer" --unwrap-mp3 "$mp3"
    else
        lame --quiet -V 5 --noreplaygain "$wav" "$mp3"
    fi
done
(cd "$tmp" && rm -f -- *.wrap.wav && LC_ALL=C sha256sum -- *.wav) > tools/music/pcm.sha256
