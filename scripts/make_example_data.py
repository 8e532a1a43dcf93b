#!/usr/bin/python3
"""Writes the bundled example surfaces under examples/data/.

Every surface is a closed, manifold, outward-oriented triangulation, checked
here before it is written:

  part_with_hole.mesh  a 40 x 30 x 10 block with a cylindrical through hole
                       (radius 6); faces tagged 1 bottom, 2 top, 3 to 6 the
                       sides (+x, +y, -x, -y), 7 the hole's wall
  two_shells.mesh      two disjoint closed shells: a 10 mm cube (tags 1 to 6)
                       and a sphere of radius 4 beside it (tag 7)
  sphere.stl           a binary STL sphere of radius 10 (1280 facets)

Run from anywhere: /usr/bin/python3 scripts/make_example_data.py
"""

import math
import os
import struct
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "data")


class Surface:
    def __init__(self):
        self.points = []      # (x, y, z)
        self.triangles = []   # (a, b, c, tag), 0-based here, 1-based in files
        self._index = {}

    def vertex(self, key, xyz):
        """The index of the vertex named key, made at xyz the first time."""
        if key not in self._index:
            self._index[key] = len(self.points)
            self.points.append(tuple(float(c) for c in xyz))
        return self._index[key]

    def quad(self, a, b, c, d, tag):
        """Two triangles for the quadrangle a b c d, given counter-clockwise
        as seen from outside."""
        self.triangles.append((a, b, c, tag))
        self.triangles.append((a, c, d, tag))

    def append(self, other):
        offset = len(self.points)
        self.points.extend(other.points)
        self.triangles.extend((a + offset, b + offset, c + offset, t)
                              for a, b, c, t in other.triangles)


def sub(p, q):
    return (p[0] - q[0], p[1] - q[1], p[2] - q[2])


def cross(u, v):
    return (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])


def check_closed_oriented(surface, name, shells, genus):
    """Every edge is used by exactly two triangles, once in each direction;
    no triangle is degenerate; each connected shell encloses a positive
    volume (normals point out); V - E + F matches the expected genus."""
    directed = {}
    for i, (a, b, c, _) in enumerate(surface.triangles):
        if len({a, b, c}) < 3:
            sys.exit(f"{name}: triangle {i + 1} repeats a vertex")
        n = cross(sub(surface.points[b], surface.points[a]),
                  sub(surface.points[c], surface.points[a]))
        if n[0] ** 2 + n[1] ** 2 + n[2] ** 2 < 1e-20:
            sys.exit(f"{name}: triangle {i + 1} is degenerate")
        for e in ((a, b), (b, c), (c, a)):
            if e in directed:
                sys.exit(f"{name}: edge {e} is used twice in the same direction")
            directed[e] = i
    for (a, b) in directed:
        if (b, a) not in directed:
            sys.exit(f"{name}: edge {(a, b)} is on the border: the surface is open")
    # Connected shells through shared edges.
    parent = list(range(len(surface.triangles)))

    def find(x):
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    for (a, b), i in directed.items():
        parent[find(i)] = find(directed[(b, a)])
    volume = {}
    for i, (a, b, c, _) in enumerate(surface.triangles):
        p, q, r = surface.points[a], surface.points[b], surface.points[c]
        v = (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0])
             + p[2] * (q[0] * r[1] - q[1] * r[0])) / 6.0
        volume[find(i)] = volume.get(find(i), 0.0) + v
    if len(volume) != shells:
        sys.exit(f"{name}: {len(volume)} shells, expected {shells}")
    if min(volume.values()) <= 0:
        sys.exit(f"{name}: a shell is oriented inwards")
    v, e, f = len(surface.points), len(directed) // 2, len(surface.triangles)
    if v - e + f != 2 * shells - 2 * genus:
        sys.exit(f"{name}: Euler characteristic {v - e + f}, expected {2 * shells - 2 * genus}")
    return sum(volume.values())


def part_with_hole():
    """The block [-20, 20] x [-15, 15] x [0, 10] with the hole x^2 + y^2 < 36.
    The rectangle's outline and the hole's circle get the same number of
    points, matched along rays from the axis; the top and bottom are filled
    by rings between them, the walls by layers."""
    half_x, half_y, height, radius = 20.0, 15.0, 10.0, 6.0
    segments_x, segments_y, rings, layers = 8, 6, 4, 3
    outline = []  # (x, y, side tag), counter-clockwise from the +x side's start
    corners = [(half_x, -half_y), (half_x, half_y), (-half_x, half_y), (-half_x, -half_y)]
    for side in range(4):
        (x0, y0), (x1, y1) = corners[side], corners[(side + 1) % 4]
        n = segments_y if side % 2 == 0 else segments_x
        for k in range(n):
            t = k / n
            outline.append((x0 + t * (x1 - x0), y0 + t * (y1 - y0), 3 + side))
    count = len(outline)
    s = Surface()

    def ring_point(i, ring, z):
        bx, by, _ = outline[i % count]
        angle = math.atan2(by, bx)
        cx, cy = radius * math.cos(angle), radius * math.sin(angle)
        t = ring / rings
        return (cx + t * (bx - cx), cy + t * (by - cy), z)

    def v(i, ring, level):
        z = height * level / layers
        return s.vertex(("ring", i % count, ring, level), ring_point(i, ring, z))

    for i in range(count):
        for ring in range(rings):
            # Top, normal +z: inner, outer, next outer, next inner is counter-clockwise from above.
            s.quad(v(i, ring, layers), v(i, ring + 1, layers), v(i + 1, ring + 1, layers),
                   v(i + 1, ring, layers), 2)
            s.quad(v(i, ring, 0), v(i + 1, ring, 0), v(i + 1, ring + 1, 0), v(i, ring + 1, 0), 1)
        side_tag = outline[i][2]
        for level in range(layers):
            s.quad(v(i, rings, level), v(i + 1, rings, level), v(i + 1, rings, level + 1),
                   v(i, rings, level + 1), side_tag)
            # The hole's wall faces the axis, out of the material.
            s.quad(v(i, 0, level), v(i, 0, level + 1), v(i + 1, 0, level + 1),
                   v(i + 1, 0, level), 7)
    volume = check_closed_oriented(s, "part_with_hole", shells=1, genus=1)
    expected = 2 * half_x * 2 * half_y * height - math.pi * radius ** 2 * height
    if abs(volume - expected) > 0.02 * expected:  # the hole is a polygon, a little smaller
        sys.exit(f"part_with_hole: volume {volume}, expected about {expected}")
    return s


def box(origin, size, divisions, first_tag):
    """An axis-aligned cube, each face a grid of divisions x divisions quads,
    faces tagged first_tag .. first_tag + 5 (-x, +x, -y, +y, -z, +z)."""
    s = Surface()

    def v(i, j, k):
        return s.vertex((i, j, k), (origin[0] + size * i / divisions,
                                    origin[1] + size * j / divisions,
                                    origin[2] + size * k / divisions))

    n = divisions
    for a in range(n):
        for b in range(n):
            s.quad(v(0, a, b), v(0, a, b + 1), v(0, a + 1, b + 1), v(0, a + 1, b), first_tag)
            s.quad(v(n, a, b), v(n, a + 1, b), v(n, a + 1, b + 1), v(n, a, b + 1), first_tag + 1)
            s.quad(v(a, 0, b), v(a + 1, 0, b), v(a + 1, 0, b + 1), v(a, 0, b + 1), first_tag + 2)
            s.quad(v(a, n, b), v(a, n, b + 1), v(a + 1, n, b + 1), v(a + 1, n, b), first_tag + 3)
            s.quad(v(a, b, 0), v(a, b + 1, 0), v(a + 1, b + 1, 0), v(a + 1, b, 0), first_tag + 4)
            s.quad(v(a, b, n), v(a + 1, b, n), v(a + 1, b + 1, n), v(a, b + 1, n), first_tag + 5)
    return s


def icosphere(center, radius, subdivisions, tag):
    """A sphere from an icosahedron whose triangles are split in four
    subdivisions times, every new vertex pushed out to the sphere."""
    t = (1.0 + math.sqrt(5.0)) / 2.0
    unit = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
            (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    points = [tuple(c / math.sqrt(sum(x * x for x in p)) for c in p) for p in unit]
    for _ in range(subdivisions):
        midpoint = {}

        def middle(a, b):
            key = (min(a, b), max(a, b))
            if key not in midpoint:
                m = tuple((points[a][k] + points[b][k]) / 2 for k in range(3))
                norm = math.sqrt(sum(c * c for c in m))
                points.append(tuple(c / norm for c in m))
                midpoint[key] = len(points) - 1
            return midpoint[key]

        split = []
        for a, b, c in faces:
            ab, bc, ca = middle(a, b), middle(b, c), middle(c, a)
            split += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = split
    s = Surface()
    s.points = [tuple(center[k] + radius * p[k] for k in range(3)) for p in points]
    s.triangles = [(a, b, c, tag) for a, b, c in faces]
    return s


def write_medit(surface, path, comment):
    with open(path, "w") as f:
        f.write(f"# {comment}\n# Made by scripts/make_example_data.py.\n")
        f.write("MeshVersionFormatted 2\n\nDimension 3\n\n")
        f.write(f"Vertices\n{len(surface.points)}\n")
        for p in surface.points:
            f.write(f"{p[0]:.12g} {p[1]:.12g} {p[2]:.12g} 0\n")
        f.write(f"\nTriangles\n{len(surface.triangles)}\n")
        for a, b, c, tag in surface.triangles:
            f.write(f"{a + 1} {b + 1} {c + 1} {tag}\n")
        f.write("\nEnd\n")


def write_binary_stl(surface, path, header):
    with open(path, "wb") as f:
        f.write(header.encode("ascii").ljust(80, b" ")[:80])
        f.write(struct.pack("<I", len(surface.triangles)))
        for a, b, c, _ in surface.triangles:
            p, q, r = surface.points[a], surface.points[b], surface.points[c]
            n = cross(sub(q, p), sub(r, p))
            length = math.sqrt(sum(x * x for x in n))
            f.write(struct.pack("<3f", *(x / length for x in n)))
            for point in (p, q, r):
                f.write(struct.pack("<3f", *point))
            f.write(struct.pack("<H", 0))


def main():
    os.makedirs(OUT, exist_ok=True)
    part = part_with_hole()
    write_medit(part, os.path.join(OUT, "part_with_hole.mesh"),
                "A 40 x 30 x 10 block with a through hole of radius 6. Tags: 1 bottom, "
                "2 top, 3..6 sides +x +y -x -y, 7 hole.")

    shells = box((0.0, 0.0, 0.0), 10.0, 4, 1)
    shells.append(icosphere((20.0, 5.0, 5.0), 4.0, 2, 7))
    check_closed_oriented(shells, "two_shells", shells=2, genus=0)
    write_medit(shells, os.path.join(OUT, "two_shells.mesh"),
                "Two disjoint shells: a 10 mm cube (tags 1..6) and a sphere of radius 4 (tag 7).")

    sphere = icosphere((0.0, 0.0, 0.0), 10.0, 3, 1)
    check_closed_oriented(sphere, "sphere", shells=1, genus=0)
    write_binary_stl(sphere, os.path.join(OUT, "sphere.stl"),
                     "ostrel example: sphere of radius 10")
    for name, s in (("part_with_hole.mesh", part), ("two_shells.mesh", shells),
                    ("sphere.stl", sphere)):
        print(f"{name}: {len(s.points)} vertices, {len(s.triangles)} triangles")


if __name__ == "__main__":
    main()
