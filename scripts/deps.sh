# Installs the Debian packages a build needs when they are missing.
# Usage: . scripts/deps.sh; qor_need_packages pkg...
qor_need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "Cannot install packages without root. Please install: ${missing[*]}" >&2
    return 1
  fi
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"; }; then
    echo "Could not install: ${missing[*]}" >&2
    return 1
  fi
}

QOR_BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libjpeg62-turbo-dev zlib1g-dev fonts-liberation xdg-utils
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev)
# file: CPack's Debian dependency scan, which the install test runs.
# chromium: the published web page is loaded and screenshot headless.
QOR_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3 file chromium)
# Benchmarks only (the tests never need it, so test.sh does not install it):
# view3dscene's tovrmlx3d is the converter the import benchmark compares against.
QOR_BENCH_PACKAGES=(view3dscene)
