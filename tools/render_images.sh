#!/usr/bin/env bash
# Builds tools/render_images.cpp and redraws resources/images/ with it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -fPIC "$root/tools/render_images.cpp" -o "$work/render_images" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/render_images" "$root/resources/images"
