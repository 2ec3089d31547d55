#!/bin/sh
# Renders src/app/pictures/src/*.svg into src/app/pictures/*.png at 1x, 2x and 3x.
# Run from anywhere; needs the Qt 6 development packages (already installed for the build).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
c++ -std=c++20 -O1 -fPIC -Wall -Wextra -o "$build/render-pictures" "$root/tools/pictures/RenderPictures.cpp" \
    $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$build/render-pictures" "$root/src/app/pictures" "$root"/src/app/pictures/src/*.svg
