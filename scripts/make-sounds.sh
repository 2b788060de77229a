#!/usr/bin/env bash
# Synthesises the saver's three looping sounds with sox: short wet, organic
# noises (squelch, gurgle, slow bubbling). Their format and exact number of
# samples (= data bytes: the loop length is part of how they sound together
# with the animation) come from assets/sounds/sounds.json, which the tests
# of both front ends read too.
# Usage: scripts/make-sounds.sh [output directory]   (default assets/sounds)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/sounds}
facts=assets/sounds/sounds.json
mkdir -p "$out"

read -r rate channels bits n701 n702 n703 < <(python3 - "$facts" <<'PY'
import json, sys
facts = json.load(open(sys.argv[1]))
f = facts["format"]
assert f["encoding"] == "PCM" and f["bits_per_sample"] == 8, f
samples = {s["number"]: s["samples"] for s in facts["sounds"]}
print(f["sample_rate"], f["channels"], f["bits_per_sample"], samples[701], samples[702], samples[703])
PY
)
format=(-R -r "$rate" -c "$channels" -b "$bits" -e unsigned-integer)

# 701: a short squelch, a falling low tone under filtered brown noise.
sox "${format[@]}" -n "$out/sound701.wav" \
  synth ${n701}s brownnoise synth ${n701}s sine amod 18 synth ${n701}s sine fmod 220-70 \
  lowpass 900 tremolo 11 60 fade q 0.03 ${n701}s 0.12 norm -3 trim 0 ${n701}s

# 702: a gurgle, pink noise in a wobbling band with a slow pulse.
sox "${format[@]}" -n "$out/sound702.wav" \
  synth ${n702}s pinknoise synth ${n702}s sine amod 4 \
  bandpass 380 300h tremolo 7 70 chorus 0.6 0.8 40 0.4 0.3 2 -t \
  fade q 0.05 ${n702}s 0.05 norm -4 trim 0 ${n702}s

# 703: slow bubbling, rising tone blips over a soft rumble.
sox "${format[@]}" -n "$out/sound703.wav" \
  synth ${n703}s sine 140-420 synth ${n703}s square amod 5 \
  synth ${n703}s brownnoise mix lowpass 1200 tremolo 3 40 \
  fade q 0.05 ${n703}s 0.05 norm -5 trim 0 ${n703}s

# Check the format and the data chunk sizes exactly.
python3 - "$out" "$facts" <<'PY'
import json, struct, sys
facts = json.load(open(sys.argv[2]))
f = facts["format"]
frame = f["channels"] * f["bits_per_sample"] // 8
want_fmt = (1, f["channels"], f["sample_rate"], f["sample_rate"] * frame, frame, f["bits_per_sample"])
for sound in facts["sounds"]:
    name, size = sound["file"], sound["samples"] * frame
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
    assert fmt == want_fmt, (name, fmt, want_fmt)
    assert data == size, (name, data, size)
    print(f"{name}: {fmt}, {data} data bytes")
PY
