#!/usr/bin/env python3
"""Writes data/qormovie.txt, the batch file of the movie tour that ./run.sh plays.

In a folder holding car.tri, dusk.bmp and music.wav it draws a path for the car
over the dusk picture and saves it as the motion "walk" (24 frames), makes the
movie "tour" of two cars on that path with the music, saves it into dusk.mv,
plays it through Play Motions and leaves. The inputs are laid out as a recorded
batch holds them: menu choices as one byte, clicks as "x y button", typed
values ended by CR, names ended by a zero byte.
"""
import os


def choose(item):
    return " 0 0 " + chr(item) + " "


def click(x, y, button=1):
    return f" {x} {y} {button} "


def name(text):
    return text + "\0"


b = "<"
# Models > Open Model car.tri, Open Background dusk.bmp, back to the main menu.
b += choose(1) + choose(1) + name("car.tri") + choose(10) + name("dusk.bmp") + choose(12)
# Animations > Model Motion > Create Motion > Create Path > points, right click to end.
b += choose(4) + choose(1) + choose(2) + choose(1) + choose(2) + choose(1)
for x, y in [(120, 250), (220, 180), (330, 220), (430, 150)]:
    b += click(x, y)
b += click(430, 150, 2) + choose(11) + name("walk") + choose(12)
# Frame count 24, save, back to the Animations menu.
b += choose(5) + "24\r" + choose(8) + choose(9) + choose(5)
# Create/Edit Movies > Create Movie without textures: the car on "walk" from frame 1,
# the same path again from frame 10, the music from frame 1 for 40 frames, saved as "tour".
b += choose(2) + choose(1) + choose(1) + name("car.tri")
b += choose(2) + click(60, 80) + "1\r"
b += choose(2) + click(60, 80) + "10\r"
b += choose(3) + name("music.wav") + "1 40\r"
b += choose(5) + name("tour") + choose(7) + choose(5)
# Play Movie/Frames > Open MV File dusk.mv > Show Movie (a click on the first movie of the
# picker), back, exit.
b += choose(3) + choose(1) + name("dusk.mv") + choose(2) + click(60, 80) + choose(4)
b += choose(4) + choose(7) + ">\r"

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "qormovie.txt")
with open(out, "wb") as f:
    f.write(b.encode("latin-1"))
