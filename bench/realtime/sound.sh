#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's sound against the headless WAV of the same run:
#   bench/realtime/sound.sh [SECONDS]     (default 60)
# SDL's disk audio driver writes what the device was given. The front end
# starts the sound after a short queue and keeps its latency by cutting out
# silence, so the two are compared on their sounding samples (outside
# +-8): they must be the same samples in the same order.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds="${1:-60}"
need python3
start_display
make_demo_dir "$work/demo"
cp -r "$work/demo" "$work/demo-headless"
"$tinsel" --headless --dir "$work/demo-headless" --keys y --break-after "$seconds" \
    --wav "$work/headless.wav" > /dev/null
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/window.raw" TINSEL_SDL_STATS="$work/stats" \
    "$tinsel" --dir "$work/demo" --keys y --break-after "$seconds" > /dev/null 2> "$work/err"
python3 - "$work/headless.wav" "$work/window.raw" "$work/stats" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    assert w.getframerate() == 48000 and w.getnchannels() == 1 and w.getsampwidth() == 2
    headless = array.array("h", w.readframes(w.getnframes()))
window = array.array("h", open(sys.argv[2], "rb").read())
if sys.byteorder == "big":
    window.byteswap()
sounding = lambda samples: [s for s in samples if abs(s) > 8]
a, b = sounding(headless), sounding(window)
n = min(len(a), len(b))
same = sum(1 for i in range(n) if a[i] == b[i])
first_bad = next((i for i in range(n) if a[i] != b[i]), None)
last = open(sys.argv[3]).read().split("\n")[-2].split()
print(f"headless {len(headless)} samples, window {len(window)}; sounding {len(a)} and {len(b)}: "
      f"the first {n} compared, {same} the same" +
      ("" if first_bad is None else f", first difference at sounding sample {first_bad}"))
print(f"window: audio underruns {last[5]}, silence cut {last[6]} samples, dropped {last[7]} samples")
sys.exit(0 if same == n and n > 0.9 * len(a) else 1)
PY
