#!/usr/bin/env bash
# Builds QOR (Release) and starts it. Without a display it runs offscreen, plays
# the tour batch files and prints the paths of a snapshot of the last screen and
# of the video exported from the movie the tour made.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qor_need_packages "${QOR_BUILD_PACKAGES[@]}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
cmake --build build/release --target qor qortool qor_demo_data

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec build/release/bin/qor "$@"
fi

# The tour opens the sample car, saves its view, opens the dusk picture behind
# it, and leaves; it works on copies so the samples stay as they are.
export QT_QPA_PLATFORM=offscreen
root="$PWD"
work="$root/build/release/tour"
snapshot="$root/build/release/qor-snapshot.png"
rm -rf "$work" "$snapshot"
mkdir -p "$work"
cp samples/car.tri samples/backgrounds/dusk.bmp "$work"/
(cd "$work" && "$root/build/release/bin/qor" --tour --snapshot "$snapshot" "$@")

# The movie tour: a path for the car over the dusk picture, a movie of two cars
# on it with the sample music, played; then the movie is exported as a video.
video="$root/build/release/tour.mp4"
rm -f "$video"
cp samples/music.wav "$work"/
(cd "$work" && "$root/build/release/bin/qor" --play "$root/data/qormovie.txt" --batch-delay 0)
"$root/build/release/bin/qortool" render "$work/dusk.mv" --entry 1 --out "$video"
echo "$snapshot"
echo "$video"
