#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The start-up of a headless run against the least a C++ program with
# libpng costs:
#   bench/realtime/start.sh [RUNS]     (default 1000)
# Times `tinsel --headless --break-after 0.01` (a saved store name, the
# music question answered: the run starts the program and stops it) and an
# empty C++ program linked with libpng and libstdc++ whether it uses them
# or not (hyperfine), and prints the ratio of their medians and of their
# means. The program maps the window's and the video writer's libraries
# only when a run asks for them (platform/modules).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${1:-1000}"
need hyperfine python3 "${CXX:-c++}"
make_demo_dir "$work/demo"
echo 'int main() { return 0; }' > "$work/empty.cpp"
"${CXX:-c++}" -O2 "$work/empty.cpp" -o "$work/empty" -Wl,--no-as-needed -lpng -lstdc++

hyperfine -N -w 50 -r "$runs" --export-json "$work/start.json" \
    "$tinsel --headless --dir $work/demo --keys y --break-after 0.01" "$work/empty"
python3 - "$work/start.json" <<'PY'
import json, sys
tinsel, empty = json.load(open(sys.argv[1]))["results"]
for what in ("median", "mean"):
    print(f"{what}: tinsel {1000 * tinsel[what]:.2f} ms, empty program {1000 * empty[what]:.2f} ms:"
          f" {tinsel[what] / empty[what]:.2f} x")
PY
echo "libraries of the program at start: $(ldd "$tinsel" | wc -l)"
