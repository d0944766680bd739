#!/bin/sh
# Refreshes the contact sheets (docs/sheets) and the scene screenshots
# (docs/images) from a build: tools/artgen/make_docs.sh BUILD_DIR
set -e
build=${1:?usage: make_docs.sh BUILD_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
ninja -C "$build" tinsel pltool tinsel_default_files
mkdir -p "$root/docs/sheets" "$root/docs/images"
for lib in chappic jypic dollpic bpic skpic; do
    "$build/tools/pltool/pltool" sheet "$build/data/default/$lib.pl" "$root/docs/sheets/$lib.png"
done
demo=$(mktemp -d)
img="$root/docs/images"
# A fresh demo directory: the default store name, then music.
"$build/app/tinsel" --headless --dir "$demo" --keys yyy --break-after 91 \
    --screenshot 0.6="$img/setup.png" --screenshot 1.5="$img/title.png" --screenshot 3.65="$img/opening.png" \
    --screenshot 9="$img/tree.png" --screenshot 14="$img/toys.png" \
    --screenshot 19.2="$img/doll-box.png" --screenshot 24="$img/doll-walk.png" \
    --screenshot 30="$img/doll-sleigh.png" --screenshot 36.9="$img/doll-shop.png" \
    --screenshot 55="$img/board.png" --screenshot 61.6="$img/board-name.png" \
    --screenshot 69.2="$img/pond.png" --screenshot 71.5="$img/skater.png" \
    --screenshot 73.6="$img/skater-exit.png" --screenshot 84="$img/closing.png"
rm -rf "$demo"
