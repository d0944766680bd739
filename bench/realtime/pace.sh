#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The pace of a window run at --speed 1: the demo time of one full pass of
# the scene cycle against the wall time it took.
#   bench/realtime/pace.sh [SPEED]
# The passes' demo times come from a headless trace of the same keys (a run
# is the same in demo time whatever the front end); the wall time at those
# demo times from the window front end's statistics, read each second.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
speed="${1:-1}"
need python3
start_display
make_demo_dir "$work/demo"
cp -r "$work/demo" "$work/demo-headless"
"$tinsel" --headless --dir "$work/demo-headless" --keys y --break-after 200 \
    --trace "$work/trace" > /dev/null
# A pass starts where the cycle opens its first scene's library.
mapfile -t starts < <(awk '$2 == "dos" && $3 == "3d" && $4 == "jypic.pl" {print $1}' "$work/trace" | head -2)
end_s="$(python3 -c "print(${starts[1]} + 3)")"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null TINSEL_SDL_STATS="$work/stats" \
    "$tinsel" --dir "$work/demo" --keys y --speed "$speed" \
    --break-after "$(python3 -c "print($end_s * 1)")" > /dev/null 2> "$work/err"
python3 - "$work/stats" "${starts[0]}" "${starts[1]}" "$speed" <<'PY'
import sys
stats, first, second, speed = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
points = [tuple(map(float, line.split()[:2])) for line in open(stats)]
def wall_at(demo):
    for (w0, d0), (w1, d1) in zip(points, points[1:]):
        if d0 <= demo <= d1:
            return w0 + (w1 - w0) * (demo - d0) / (d1 - d0)
    raise SystemExit(f"demo time {demo} not in the statistics")
demo = second - first
wall = wall_at(second) - wall_at(first)
restarts = points and open(stats).read().split("\n")[-2].split()[4]
print(f"pass: {demo:.3f} s of demo time in {wall:.3f} s of wall time at speed {speed:g}: "
      f"{100 * (wall * speed - demo) / demo:+.3f} %  (pacing restarts in the run: {restarts})")
PY
