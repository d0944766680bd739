#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each thread's processor time in a window run, with sound:
#   bench/realtime/threads.sh [SECONDS]     (default 40)
# The same run as cpu.sh; the times are read from /proc while the run goes
# on, twice a second, and the last reading before its end is printed, so
# that the front end's thread and the audio device's are seen apart.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds="${1:-40}"
need python3
start_display
make_demo_dir "$work/demo"
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="${AUDIO_FILE:-/dev/null}" \
    "$tinsel" --dir "$work/demo" --keys y --break-after "$seconds" > /dev/null 2> "$work/err" &
pid=$!
start="$(date +%s.%N)"
while kill -0 "$pid" 2> /dev/null; do
    cat /proc/"$pid"/task/*/stat > "$work/reading" 2> /dev/null || true
    [ -s "$work/reading" ] && cp "$work/reading" "$work/last"
    sleep 0.5
done
wait "$pid"
python3 - "$work/last" "$start" "$(date +%s.%N)" <<'PY'
import os, sys
tick = os.sysconf("SC_CLK_TCK")
elapsed = float(sys.argv[3]) - float(sys.argv[2])
total = 0
for line in open(sys.argv[1]):
    name, fields = line[line.index("(") + 1:line.rindex(")")], line[line.rindex(")") + 2:].split()
    user, system = int(fields[11]) / tick, int(fields[12]) / tick
    total += user + system
    print(f"{name:16} user {user:.2f} s, system {system:.2f} s")
print(f"all threads {total:.2f} s over {elapsed:.1f} s elapsed: {100 * total / elapsed:.2f} % of one core")
PY
