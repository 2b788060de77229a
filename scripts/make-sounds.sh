#!/usr/bin/env bash
# Synthesises the saver's three looping sounds with sox: short wet, organic
# noises (squelch, gurgle, slow bubbling). Which sounds, their files, their
# format and exact number of samples (= data bytes: the loop length is part
# of how they sound together with the animation) come from
# assets/sounds/sounds.json, the list the builds and the tests of both front
# ends read too.
# Usage: scripts/make-sounds.sh [output directory]   (default assets/sounds)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-assets/sounds}
facts=assets/sounds/sounds.json
mkdir -p "$out"

# The format, then one line per listed sound: its number, file and samples.
{
read -r rate channels bits
format=(-R -r "$rate" -c "$channels" -b "$bits" -e unsigned-integer)
while read -r number file n; do
  case $number in
    # A short squelch, a falling low tone under filtered brown noise.
    701) sox "${format[@]}" -n "$out/$file" \
           synth ${n}s brownnoise synth ${n}s sine amod 18 synth ${n}s sine fmod 220-70 \
           lowpass 900 tremolo 11 60 fade q 0.03 ${n}s 0.12 norm -3 trim 0 ${n}s ;;
    # A gurgle, pink noise in a wobbling band with a slow pulse.
    702) sox "${format[@]}" -n "$out/$file" \
           synth ${n}s pinknoise synth ${n}s sine amod 4 \
           bandpass 380 300h tremolo 7 70 chorus 0.6 0.8 40 0.4 0.3 2 -t \
           fade q 0.05 ${n}s 0.05 norm -4 trim 0 ${n}s ;;
    # Slow bubbling, rising tone blips over a soft rumble.
    703) sox "${format[@]}" -n "$out/$file" \
           synth ${n}s sine 140-420 synth ${n}s square amod 5 \
           synth ${n}s brownnoise mix lowpass 1200 tremolo 3 40 \
           fade q 0.05 ${n}s 0.05 norm -5 trim 0 ${n}s ;;
    *) echo "make-sounds.sh: no recipe for sound $number in $facts" >&2; exit 1 ;;
  esac
done
} < <(python3 - "$facts" <<'PY'
import json, sys
facts = json.load(open(sys.argv[1]))
f = facts["format"]
assert f["encoding"] == "PCM" and f["bits_per_sample"] == 8, f
print(f["sample_rate"], f["channels"], f["bits_per_sample"])
for s in facts["sounds"]:
    print(s["number"], s["file"], s["samples"])
PY
)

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
