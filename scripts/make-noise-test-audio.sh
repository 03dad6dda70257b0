#!/usr/bin/env bash
# Makes the fake microphone of the noise-suppression benchmark: mono PCM,
# 48 kHz, 16 bits, white noise at -30 dBFS (rms) with a 440 Hz tone at -20 dBFS
# in the second half of every 4 seconds. The engine loops the file.
#   make-noise-test-audio.sh OUT.wav
set -euo pipefail
command -v sox >/dev/null || { echo "make-noise-test-audio: sox is needed (apt-get install sox)" >&2; exit 1; }
out=${1:?usage: make-noise-test-audio.sh OUT.wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# sox's white noise is uniform over full scale (rms -4.77 dBFS).
sox -D -R -n -r 48000 -c 1 -b 16 "$work/noise.wav" synth 4 whitenoise gain -25.23
sox -D -n -r 48000 -c 1 -b 16 "$work/silence.wav" trim 0 2
sox -D -n -r 48000 -c 1 -b 16 "$work/tone2.wav" synth 2 sine 440 gain -16.99
sox -D "$work/silence.wav" "$work/tone2.wav" "$work/tone.wav"
sox -D -m -v 1 "$work/noise.wav" -v 1 "$work/tone.wav" -b 16 "$out"
