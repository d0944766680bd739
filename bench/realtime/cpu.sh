#!/usr/bin/env bash
# The processor time of a window run while the scenes play, with sound:
#   bench/realtime/cpu.sh [SECONDS]     (default 90, at least 60)
# Runs the demonstration for SECONDS of demo time under /usr/bin/time on a
# virtual display with SDL's disk audio driver, and prints the share of one
# core it used, with the counts of the front end's statistics.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds="${1:-90}"
need /usr/bin/time xdotool
start_display
make_demo_dir "$work/demo"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" TINSEL_SDL_STATS="$work/stats" \
    /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$tinsel" --dir "$work/demo" --keys y --break-after "$seconds" > /dev/null 2> "$work/err"
read -r elapsed user sys < "$work/time"
read -r wall demo frames presented restarts underruns cut dropped held < <(tail -1 "$work/stats")
python3 - "$elapsed" "$user" "$sys" <<'PY'
import sys
elapsed, user, sys_ = map(float, sys.argv[1:])
print(f"elapsed {elapsed:.2f} s, user {user:.2f} s, system {sys_:.2f} s: "
      f"{100 * (user + sys_) / elapsed:.2f} % of one core")
PY
echo "frames $frames, presented $presented, pacing restarts $restarts," \
     "audio underruns $underruns, silence cut $cut samples, dropped $dropped samples," \
     "held back for the audio device ${held} s"
