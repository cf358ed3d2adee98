#!/usr/bin/env bash
# Regenerates the generated files of data/ (the welcome picture and sound, the
# kick game's goal posts and sounds).
# The results are committed; the build only copies data/ into the program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -o "$work/make_welcome" scripts/make_welcome.cpp -ljpeg
"$work/make_welcome" data
c++ -std=c++20 -O2 -Wall -Wextra -o "$work/make_game_media" scripts/make_game_media.cpp -ljpeg
"$work/make_game_media" data
scripts/make_pub_template.sh
