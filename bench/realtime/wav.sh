#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The cost of --wav over a long headless run:
#   bench/realtime/wav.sh [PASSES]     (default 20 passes of 92.5 s)
# Times the same run with and without --wav (hyperfine), and the peak
# resident memory of both (/usr/bin/time); the WAV goes to /dev/shm, so that
# the figure is the program's and not the disk's. For scale, the time it
# takes just to write a file of the same size there (dd, in 96,000-byte
# writes, a second of sound each): over the file of the run before, as the
# recorder writes it, and into a new one.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
passes="${1:-20}"
need hyperfine /usr/bin/time dd
make_demo_dir "$work/demo"
seconds=$((passes * 925 / 10))
wav=/dev/shm/tinsel-wav-bench-$$.wav
run=("$tinsel" --headless --dir "$work/demo" --keys y --break-after "$seconds")
trap 'rm -f "$wav" "$wav.raw"; cleanup' EXIT

dd=(dd if=/dev/zero "of=$wav.raw" bs=96000 "count=$seconds" status=none)
hyperfine -N -w 1 -r 7 "${run[*]}" "${run[*]} --wav $wav" "${dd[*]} conv=notrunc"
hyperfine -N -r 7 --prepare "rm -f $wav.raw" "${dd[*]}"
for with in "" "--wav $wav"; do
    /usr/bin/time -f "peak resident memory %M KB ${with:+(with $with)}" "${run[@]}" $with
done
ls -l "$wav"
