#!/usr/bin/env python3
"""Writes samples/music.wav: a short piece of background music for movies.

Everything is synthesised here, so the sound is ours: 16 bars of a calm tune in
C major over a chord pad and a bass line, in eighth notes at 112 beats a
minute, about 18.6 s, 22050 Hz mono 16-bit PCM. Deterministic: the same bytes on every run.
Run: python3 scripts/make_music.py  (from anywhere; paths are relative to the repository)
"""
import math
import os
import struct
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 22050
BEAT = 60.0 / 224.0  # an eighth note at 112 beats a minute

# MIDI note numbers; 60 = middle C.
CHORDS = [  # one chord per bar: C, Am, F, G, twice, then a turn and home
    (48, 60, 64, 67), (45, 57, 60, 64), (41, 57, 60, 65), (43, 55, 59, 62),
    (48, 60, 64, 67), (45, 57, 60, 64), (41, 57, 60, 65), (43, 55, 59, 62),
    (41, 57, 60, 65), (43, 55, 59, 62), (40, 55, 59, 64), (45, 57, 60, 64),
    (41, 57, 60, 65), (43, 55, 59, 62), (43, 55, 59, 65), (48, 60, 64, 67),
]
# The tune: (note, beats) per bar, four beats a bar; 0 = rest.
TUNE = [
    [(72, 1), (74, 1), (76, 2)], [(76, 1), (74, 1), (72, 2)],
    [(69, 1.5), (72, 0.5), (77, 2)], [(74, 3), (0, 1)],
    [(76, 1), (79, 1), (84, 2)], [(81, 1), (79, 1), (76, 2)],
    [(77, 1), (76, 1), (74, 1), (72, 1)], [(74, 3), (0, 1)],
    [(77, 2), (81, 2)], [(79, 2), (74, 2)],
    [(76, 1), (79, 1), (83, 2)], [(81, 3), (0, 1)],
    [(77, 1), (76, 1), (74, 1), (72, 1)], [(74, 2), (71, 2)],
    [(74, 1), (77, 1), (74, 1), (71, 1)], [(72, 4)],
]


def freq(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def add_note(buf, start, seconds, note, level, harmonics, attack, release):
    """Adds one note: a few harmonics under an attack / decay / release envelope."""
    f = freq(note)
    n = int(seconds * RATE)
    first = int(start * RATE)
    for i in range(n + int(release * RATE)):
        t = i / RATE
        if t < attack:
            env = t / attack
        elif i < n:
            env = 0.6 + 0.4 * math.exp(-(t - attack) * 3.0)
        else:
            env = (0.6 + 0.4 * math.exp(-(seconds - attack) * 3.0)) * max(0.0, 1.0 - (i - n) / (release * RATE))
        s = sum(a * math.sin(2 * math.pi * f * k * t) for k, a in harmonics)
        j = first + i
        if j < len(buf):
            buf[j] += level * env * s


def main():
    bars = len(CHORDS)
    total = bars * 4 * BEAT + 1.5  # the last chord rings out
    buf = [0.0] * int(total * RATE)
    for bar, chord in enumerate(CHORDS):
        t0 = bar * 4 * BEAT
        bass, *pad = chord
        for beat in (0, 2):  # bass on beats 1 and 3, an octave jump on 3
            add_note(buf, t0 + beat * BEAT, 1.8 * BEAT, bass + (12 if beat == 2 else 0), 0.22,
                     [(1, 1.0), (2, 0.3)], 0.01, 0.08)
        for note in pad:
            add_note(buf, t0, 4 * BEAT, note, 0.07, [(1, 1.0), (2, 0.15), (3, 0.05)], 0.3, 0.4)
        t = t0
        for note, beats in TUNE[bar]:
            if note:
                add_note(buf, t, beats * BEAT * 0.92, note, 0.18, [(1, 1.0), (2, 0.4), (3, 0.2), (4, 0.1)], 0.015, 0.12)
            t += beats * BEAT
    peak = max(abs(s) for s in buf) or 1.0
    fade = int(1.0 * RATE)
    frames = bytearray()
    for i, s in enumerate(buf):
        g = min(1.0, (len(buf) - i) / fade)
        frames += struct.pack('<h', int(round(s / peak * 0.8 * g * 32767)))
    path = os.path.join(ROOT, 'samples', 'music.wav')
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    print(path)


if __name__ == '__main__':
    main()
