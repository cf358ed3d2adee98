#!/usr/bin/env bash
# Regenerates the sample background pictures of samples/backgrounds/ (a JPEG
# and a BMP). The results are committed.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$work/make_backgrounds" scripts/make_backgrounds.cpp -ljpeg
mkdir -p samples/backgrounds
"$work/make_backgrounds" samples/backgrounds
