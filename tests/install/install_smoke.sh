#!/usr/bin/env bash
# Usage: install_smoke.sh CMAKE CPACK BUILD_DIR STAGE_DIR
# Installs the build into STAGE_DIR/usr (DESTDIR), then from a folder of its own
# plays the shipped tour with the installed qor on the installed samples, and
# inspects a sample with the installed qortool; then makes the Debian package and
# plays the tour from its unpacked contents. Fails on the first fault.
set -euo pipefail
cmake_exe=$1 cpack_exe=$2 build=$3 stage=$4
fail() { echo "install_smoke: $*" >&2; exit 1; }

rm -rf "$stage"
DESTDIR="$stage" "$cmake_exe" --install "$build" --prefix /usr >/dev/null
root="$stage/usr"
for f in bin/qor bin/qortool libexec/qor/qormodel libexec/qor/qorback libexec/qor/qormovie libexec/qor/qorexec \
         share/qor/qorwelcome.jpg share/qor/qorwelcome.wav share/qor/qortour.txt share/qor/NT.tri \
         share/qor/samples/car.tri share/qor/samples/backgrounds/dusk.bmp \
         share/qor/qordemo1.mv share/qor/qordemo1.jpg share/qor/qordemo11.wav share/qor/qordemo2.pub \
         share/qor/qordemo2.jpg share/qor/qordemo3.mv share/qor/qordemo4.mv share/qor/qordemo41.wav \
         share/applications/qor.desktop share/icons/hicolor/scalable/apps/qor.svg share/mime/packages/qor.xml; do
  [ -e "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/bin/qor" ] || fail "bin/qor is not executable"
# The program folder holds data only.
[ ! -e "$root/share/qor/desktop" ] || fail "share/qor holds the desktop folder"

desktop="$root/share/applications/qor.desktop"
grep -qx 'Exec=qor %f' "$desktop" || fail "the desktop entry does not start qor with the file"
grep -qx 'Icon=qor' "$desktop" || fail "the desktop entry does not name the icon"
for t in application/x-qor-model application/x-qor-movie application/x-qor-publish; do
  grep -q "MimeType=.*$t;" "$desktop" || fail "the desktop entry does not open $t"
done
# The file types are a valid shared-mime-info package that gives the three globs.
if command -v update-mime-database >/dev/null; then
  update-mime-database "$root/share/mime" >/dev/null 2>&1 || fail "update-mime-database rejects qor.xml"
  for g in 'application/x-qor-model:\*\.tri' 'application/x-qor-movie:\*\.mv' 'application/x-qor-publish:\*\.pub'; do
    grep -q "$g" "$root/share/mime/globs2" || fail "the MIME database lacks $g"
  done
fi

# Plays the shipped tour with the qor installed under $1 from a folder of its own
# (as the desktop menu starts it, from the home folder): the tour comes from
# share/qor, the car and picture are copies of the installed samples.
play_tour() {
  local root=$1 work=$2
  mkdir -p "$work"
  cp "$root/share/qor/samples/car.tri" "$root/share/qor/samples/backgrounds/dusk.bmp" "$work/"
  local listing_before code
  listing_before=$(cd "$root/share/qor" && find . | sort)
  set +e
  (cd "$work" && "$root/bin/qor" --tour --snapshot "$work/tour.png") 2>"$work/qor.log"
  code=$?
  set -e
  [ $code -eq 0 ] || { cat "$work/qor.log" >&2; fail "the qor in $root ended the tour with $code"; }
  [ -s "$work/tour.png" ] || fail "no snapshot"
  [ -e "$work/car.gea" ] || fail "the tour did not save the car's view beside it"
  # Nothing is written into the program folder.
  [ "$listing_before" = "$(cd "$root/share/qor" && find . | sort)" ] || fail "the run wrote into share/qor"
}

work="$stage/work"
play_tour "$root" "$work"

# The four demos play from the fresh install: Demo > Set Frame Rate 30, Demo 1,
# Demo 2 > Display Only, Demo 3, Demo 4, back, exit.
printf '< 0 0 \x09  0 0 \x05 30\r 0 0 \x01  0 0 \x02  0 0 \x01  0 0 \x03  0 0 \x04  0 0 \x06  0 0 \x07 >\r' >"$work/demo.txt"
set +e
(cd "$work" && "$root/bin/qor" --play "$work/demo.txt" --batch-delay 0) 2>"$work/demo.log"
code=$?
set -e
[ $code -eq 0 ] || { cat "$work/demo.log" >&2; fail "the installed qor ended the demos with $code"; }
if grep -E "message (14|40|68)|playback ended" "$work/demo.log" >&2; then fail "a demo did not play from the install"; fi

# The installed qortool reads the installed sample.
"$root/bin/qortool" info "$root/share/qor/samples/car.tri" >"$work/car.json" || fail "qortool info failed"
python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding="utf-8"))' "$work/car.json" ||
  fail "qortool info printed no valid JSON"

# The Debian package holds the same layout and runs the same way once unpacked.
# (CPack's dependency scan needs dpkg-shlibdeps and file.)
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null && command -v file >/dev/null; then
  (cd "$build" && "$cpack_exe" -G DEB -B "$stage/deb" >/dev/null) || fail "cpack -G DEB failed"
  deb=$(ls "$stage"/deb/qor_*.deb)
  dpkg-deb -f "$deb" Depends | grep -q fonts-liberation || fail "the package does not depend on the font"
  dpkg-deb -x "$deb" "$stage/deb/root"
  play_tour "$stage/deb/root/usr" "$stage/deb/work"
fi
echo "install_smoke: ok"
