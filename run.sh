#!/usr/bin/env bash
# Builds QOR (Release) and starts it. Without a display it runs offscreen, plays
# the tour batch file and prints the path of a snapshot of the last screen.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
qor_need_packages "${QOR_BUILD_PACKAGES[@]}"

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=OFF >/dev/null
cmake --build build/release --target qor qortool

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  exec build/release/bin/qor "$@"
fi

export QT_QPA_PLATFORM=offscreen
snapshot="$PWD/build/release/qor-snapshot.png"
rm -f "$snapshot"
build/release/bin/qor --tour --snapshot "$snapshot" "$@"
echo "$snapshot"
