#!/usr/bin/env bash
# Makes the voice engine's join and leave sounds with sox: two soft notes each,
# rising for a join and falling for a leave. Stereo PCM, 48 kHz, 16 bits, with
# exact lengths (join 26,308 frames, leave 20,538). The WAVs are committed; run
# this only to change them. Dither is off, so the output is the same every time.
set -euo pipefail
command -v sox >/dev/null || { echo "make-voice-sounds: sox is needed (apt-get install sox)" >&2; exit 1; }
out="$(cd "$(dirname "$0")/.." && pwd)/web/assets/public/sounds/voice"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# note FILE FREQUENCY FRAMES: a sine with a short attack and a long release.
note() {
  sox -D -n -r 48000 -c 1 -b 16 "$1" synth "$3"s sine "$2" fade h 240s "$3"s "$(( $3 * 2 / 3 ))"s
}

# two FILE FIRST SECOND TOTAL_FRAMES: the first note is 160 ms, the second fills the rest.
two() {
  note "$work/a.wav" "$2" 7680
  note "$work/b.wav" "$3" $(( $4 - 7680 ))
  sox -D "$work/a.wav" "$work/b.wav" -r 48000 -c 2 -b 16 -e signed-integer "$1" vol 0.35
}

two "$out/join.wav" 659.25 987.77 26308
two "$out/out.wav" 880.00 587.33 20538
for file in "$out/join.wav" "$out/out.wav"; do soxi "$file" | grep -E 'Channels|Sample Rate|Precision|Duration'; done
