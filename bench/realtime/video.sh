#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast --video records a television's MP4, and in how much memory:
#   bench/realtime/video.sh [PASSES ...]     (default: 1, then 3)
# For each count, the README's command (1440 x 1080, 60 frames a second,
# H.264 and AAC) run headless from a new demo directory, with the file in
# /dev/shm so that the figure is the program's and not the disk's. Prints
# the command, the demo time recorded against the wall time (the real-time
# factor: the goal is at least 20 for one pass) and the peak resident
# memory by /usr/bin/time, which should be the same for any count. Other
# work on the machine slows it: the load average is printed beside it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need /usr/bin/time
[ $# -gt 0 ] || set -- 1 3
video=/dev/shm/tinsel-video-bench-$$.mp4
trap 'rm -f "$video"; cleanup' EXIT

for passes in "$@"; do
    demo="$work/demo-$passes"
    run=("$tinsel" --headless --dir "$demo" --keys yyy --music yes --passes "$passes"
        --video "$video")
    echo "${run[*]}"
    /usr/bin/time -f "%e %M" -o "$work/time" "${run[@]}" 2> "$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    read -r wall_s peak_kb < "$work/time"
    # The last progress line: "video: 92.4 s of demo time of 92.4 s, ...".
    demo_s="$(grep -o 'video: [0-9.]* s of demo time' "$work/stderr" | tail -1 | cut -d' ' -f2)"
    awk -v demo="$demo_s" -v wall="$wall_s" -v peak="$peak_kb" -v passes="$passes" \
        -v load="$(cut -d' ' -f1 /proc/loadavg)" -v bytes="$(stat -c %s "$video")" 'BEGIN {
        printf "%d pass(es): %.1f s of demo time in %.2f s: %.1f x real time; " \
               "peak resident memory %.0f MB; file %.1f MB; load average %s\n",
               passes, demo, wall, demo / wall, peak / 1024, bytes / 1e6, load
    }'
    rm -f "$video"
done
