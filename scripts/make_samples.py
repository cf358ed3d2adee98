#!/usr/bin/env python3
"""Writes the sample models of samples/ and the placeholder model data/NT.tri.

Everything is generated here from simple shapes, so the files are ours:
  samples/car.tri, samples/ball.tri, samples/chair.tri   version-1 model files
  samples/house.wrl                                      VRML 2.0, plain colours
  samples/crate.wrl + samples/crate.bmp                  VRML 2.0 with an image texture
  data/NT.tri                                            the placeholder model

Model files (little-endian): float32 NV, NX (0), NT, version 1.0; NV x (x, y, z)
float32; 3 x NT uint16 vertex indices, 0-based.
Run: python3 scripts/make_samples.py  (from anywhere; paths are relative to the repository)
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class Mesh:
    def __init__(self):
        self.v = []
        self.t = []

    def vertex(self, x, y, z):
        self.v.append((x, y, z))
        return len(self.v) - 1

    def box(self, x0, y0, z0, x1, y1, z1):
        """An axis-aligned box with outward-facing triangles."""
        b = len(self.v)
        for z in (z0, z1):
            for y in (y0, y1):
                for x in (x0, x1):
                    self.vertex(x, y, z)
        quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
        for a, c, d, e in quads:
            self.t.append((b + a, b + c, b + d))
            self.t.append((b + a, b + d, b + e))

    def sphere(self, cx, cy, cz, r, rings, segments):
        """A UV sphere: rings of vertices between two poles."""
        top = self.vertex(cx, cy, cz + r)
        rows = []
        for i in range(1, rings):
            phi = math.pi * i / rings
            row = []
            for j in range(segments):
                th = 2 * math.pi * j / segments
                row.append(self.vertex(cx + r * math.sin(phi) * math.cos(th),
                                       cy + r * math.sin(phi) * math.sin(th),
                                       cz + r * math.cos(phi)))
            rows.append(row)
        bottom = self.vertex(cx, cy, cz - r)
        for j in range(segments):
            k = (j + 1) % segments
            self.t.append((top, rows[0][j], rows[0][k]))
            self.t.append((bottom, rows[-1][k], rows[-1][j]))
        for a, b in zip(rows, rows[1:]):
            for j in range(segments):
                k = (j + 1) % segments
                self.t.append((a[j], b[j], b[k]))
                self.t.append((a[j], b[k], a[k]))

    def tri_bytes(self):
        out = struct.pack("<4f", len(self.v), 0.0, len(self.t), 1.0)
        for p in self.v:
            out += struct.pack("<3f", *p)
        for tri in self.t:
            out += struct.pack("<3H", *tri)
        return out


def car():
    m = Mesh()
    m.box(-2.5, -1.0, 0.4, 2.5, 1.0, 1.2)   # body
    m.box(-1.2, -0.9, 1.2, 1.0, 0.9, 1.9)   # cabin
    for x in (-1.6, 1.6):
        for y in (-1.05, 1.05):
            m.sphere(x, y, 0.45, 0.45, 6, 10)  # wheels
    return m


def ball():
    m = Mesh()
    m.sphere(0, 0, 0, 2.5, 12, 20)
    return m


def chair():
    m = Mesh()
    m.box(-1.0, -1.0, 1.0, 1.0, 1.0, 1.2)   # seat
    m.box(-1.0, 0.8, 1.2, 1.0, 1.0, 3.0)    # back
    for x in (-0.9, 0.7):
        for y in (-0.9, 0.7):
            m.box(x, y, 0.0, x + 0.2, y + 0.2, 1.0)  # legs
    return m


def placeholder():
    """A small marker: a flat plate with a post, clearly not a user's model."""
    m = Mesh()
    m.box(-2.5, -2.5, 0.0, 2.5, 2.5, 0.2)
    m.box(-0.3, -0.3, 0.2, 0.3, 0.3, 2.5)
    return m


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def bmp24(width, height, pixel):
    """A 24-bit BMP; pixel(x, y) gives (r, g, b); rows bottom-up, padded to 4 bytes."""
    pad = (4 - width * 3 % 4) % 4
    rows = b""
    for y in range(height):
        for x in range(width):
            r, g, b = pixel(x, y)
            rows += bytes((b, g, r))
        rows += b"\0" * pad
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 54)
    return head + info + rows


# Every face is wound counter-clockwise seen from outside (VRML's default ccw),
# so its normal points out of the house and the lit side faces the viewer.
HOUSE_WRL = """#VRML V2.0 utf8
# A small house: walls and a roof, two materials.
Transform {
  children [
    Shape {
      appearance Appearance { material Material { diffuseColor 0.9 0.8 0.6 } }
      geometry IndexedFaceSet {
        coord Coordinate { point [ -2 0 -2, 2 0 -2, 2 0 2, -2 0 2, -2 2 -2, 2 2 -2, 2 2 2, -2 2 2 ] }
        coordIndex [ 0 4 5 1 -1, 1 5 6 2 -1, 2 6 7 3 -1, 3 7 4 0 -1, 0 1 2 3 -1 ]
      }
    }
    Shape {
      appearance Appearance { material Material { diffuseColor 0.7 0.2 0.1 } }
      geometry IndexedFaceSet {
        coord Coordinate { point [ -2.2 2 -2.2, 2.2 2 -2.2, 2.2 2 2.2, -2.2 2 2.2, 0 3.5 -2.2, 0 3.5 2.2 ] }
        coordIndex [ 0 4 1 -1, 2 5 3 -1, 1 4 5 2 -1, 3 5 4 0 -1 ]
      }
    }
  ]
}
"""

CRATE_WRL = """#VRML V2.0 utf8
# A crate with a picture on every face.
Shape {
  appearance Appearance { texture ImageTexture { url "crate.bmp" } }
  geometry IndexedFaceSet {
    coord Coordinate { point [ -1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1, -1 -1 1, 1 -1 1, 1 1 1, -1 1 1 ] }
    coordIndex [ 0 3 2 1 -1, 4 5 6 7 -1, 0 1 5 4 -1, 1 2 6 5 -1, 2 3 7 6 -1, 3 0 4 7 -1 ]
    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] }
    texCoordIndex [ 0 1 2 3 -1, 0 1 2 3 -1, 0 1 2 3 -1, 0 1 2 3 -1, 0 1 2 3 -1, 0 1 2 3 -1 ]
  }
}
"""


def crate_pixel(x, y):
    edge = x < 3 or y < 3 or x > 28 or y > 28 or abs(x - y) < 2 or abs(x + y - 31) < 2
    return (120, 72, 30) if edge else (205, 160, 95)


def main():
    samples = os.path.join(ROOT, "samples")
    write(os.path.join(samples, "car.tri"), car().tri_bytes())
    write(os.path.join(samples, "ball.tri"), ball().tri_bytes())
    write(os.path.join(samples, "chair.tri"), chair().tri_bytes())
    write(os.path.join(samples, "house.wrl"), HOUSE_WRL.encode())
    write(os.path.join(samples, "crate.wrl"), CRATE_WRL.encode())
    write(os.path.join(samples, "crate.bmp"), bmp24(32, 32, crate_pixel))
    write(os.path.join(ROOT, "data", "NT.tri"), placeholder().tri_bytes())


if __name__ == "__main__":
    main()
