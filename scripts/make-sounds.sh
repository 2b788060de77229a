#!/usr/bin/env bash
# Synthesises the saver's three looping sounds with sox: short wet, organic
# noises (squelch, gurgle, slow bubbling). Each is PCM, mono, 11025 Hz,
# 8-bit unsigned, with an exact number of samples (= data bytes), because the
# loop length is part of how they sound together with the animation.
# Usage: scripts/make-sounds.sh [output directory]   (default assets/sounds)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/sounds}
mkdir -p "$out"

format=(-R -r 11025 -c 1 -b 8 -e unsigned-integer)

# 701: a short squelch, a falling low tone under filtered brown noise.
sox "${format[@]}" -n "$out/sound701.wav" \
  synth 7408s brownnoise synth 7408s sine amod 18 synth 7408s sine fmod 220-70 \
  lowpass 900 tremolo 11 60 fade q 0.03 7408s 0.12 norm -3 trim 0 7408s

# 702: a gurgle, pink noise in a wobbling band with a slow pulse.
sox "${format[@]}" -n "$out/sound702.wav" \
  synth 19584s pinknoise synth 19584s sine amod 4 \
  bandpass 380 300h tremolo 7 70 chorus 0.6 0.8 40 0.4 0.3 2 -t \
  fade q 0.05 19584s 0.05 norm -4 trim 0 19584s

# 703: slow bubbling, rising tone blips over a soft rumble.
sox "${format[@]}" -n "$out/sound703.wav" \
  synth 19968s sine 140-420 synth 19968s square amod 5 \
  synth 19968s brownnoise mix lowpass 1200 tremolo 3 40 \
  fade q 0.05 19968s 0.05 norm -5 trim 0 19968s

# Check the data chunk sizes exactly.
python3 - "$out" <<'PY'
import struct, sys
want = {"sound701.wav": 7408, "sound702.wav": 19584, "sound703.wav": 19968}
for name, size in want.items():
    raw = open(f"{sys.argv[1]}/{name}", "rb").read()
    assert raw[:4] == b"RIFF" and raw[8:12] == b"WAVE", name
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(raw):
        cid, length = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", raw[pos + 8:pos + 24])
        elif cid == b"data":
            data = length
        pos += 8 + length + (length & 1)
    assert fmt == (1, 1, 11025, 11025, 1, 8), (name, fmt)
    assert data == size, (name, data, size)
    print(f"{name}: PCM mono 11025 Hz 8-bit, {data} data bytes")
PY
