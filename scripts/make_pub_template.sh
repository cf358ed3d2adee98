#!/usr/bin/env bash
# Writes data/qorpub.htm, the web page template of a publish file. The publish
# writer fills in the window size after the words WIDTH and HEIGHT (written over
# the characters that follow them, so each is followed by "=1" and spaces: room
# for any number text) and puts the video's file name in place of QORPUB_VIDEO
# (in the address) and QORPUB_TITLE (as text). Nothing before the video element
# may hold either upper-case word. The result is committed; the build copies it
# into the program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
pad=$(printf '%16s' '')
cat > data/qorpub.htm <<HTML
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>QORPUB_TITLE</title>
<style>
  html, body { margin: 0; padding: 0; background: #ffffff; }
  video { display: block; background: #000000; }
</style>
</head>
<body>
<video WIDTH=1${pad}HEIGHT=1${pad}controls autoplay muted playsinline preload="auto" src="QORPUB_VIDEO">
<a href="QORPUB_VIDEO">QORPUB_TITLE</a>
</video>
</body>
</html>
HTML
