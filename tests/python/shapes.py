"""Closed surfaces built in code, and the checks a volume mesh must pass:
every element positive, faces shared by at most two elements, the boundary a
closed surface (the input surface itself for meshers that keep it), volumes
adding up."""

import numpy as np


def sphere(radius=1.0, levels=2):
    """An icosahedron subdivided `levels` times onto the sphere, outward
    oriented: (points, triangles) with 0-based indices."""
    t = (1 + 5 ** 0.5) / 2
    points = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
              (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    points = [np.array(p, float) / np.linalg.norm(p) for p in points]
    faces = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4),
             (11, 10, 2), (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8),
             (3, 8, 9), (4, 9, 5), (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    for _ in range(levels):
        middle = {}

        def mid(a, b):
            key = (min(a, b), max(a, b))
            if key not in middle:
                p = points[a] + points[b]
                points.append(p / np.linalg.norm(p))
                middle[key] = len(points) - 1
            return middle[key]

        refined = []
        for a, b, c in faces:
            ab, bc, ca = mid(a, b), mid(b, c), mid(c, a)
            refined += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
        faces = refined
    return radius * np.array(points), np.array(faces, dtype=np.int64)


def enclosed_volume(points, triangles):
    """Volume the triangles enclose, by the divergence theorem."""
    p = points[triangles]
    return float(np.einsum("ij,ij->i", p[:, 0], np.cross(p[:, 1], p[:, 2])).sum() / 6)


# Faces of each cell type, outward for a positive cell (medit's numbering,
# which meshio shares: bottom face counter-clockwise seen from the top).
FACES = {
    "tetra": [(0, 2, 1), (0, 1, 3), (1, 2, 3), (0, 3, 2)],
    "pyramid": [(0, 3, 2, 1), (0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 4)],
    "wedge": [(0, 2, 1), (3, 4, 5), (0, 1, 4, 3), (1, 2, 5, 4), (2, 0, 3, 5)],
    "hexahedron": [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6),
                   (3, 0, 4, 7)],
}


def _face_volume(points, face):
    """Divergence-theorem contribution of one polygon, fanned into triangles
    from its lowest vertex, so that the two cells sharing a warped quadrangle
    split it alike and their contributions cancel."""
    start = int(np.argmin(face))
    face = [face[(start + i) % len(face)] for i in range(len(face))]
    total = 0.0
    for i in range(1, len(face) - 1):
        a, b, c = points[face[0]], points[face[i]], points[face[i + 1]]
        total += np.dot(a, np.cross(b, c)) / 6
    return total


def assert_valid_volume(mesh, surface=None):
    """Checks a volume mesh: each cell of positive volume, each face shared by
    one cell (boundary) or two with opposite orientations, the boundary faces a
    closed surface, their enclosed volume the sum of the cells'. With
    `surface` (points, triangles), the boundary must be that surface exactly
    and the volume must be the one it encloses."""
    points = mesh.points
    cells = {k: v for k, v in mesh.cells.items() if k in FACES}
    assert cells, f"no volume cells in {mesh}"
    faces = {}
    total = 0.0
    for kind, array in cells.items():
        for cell in array:
            volume = sum(_face_volume(points, cell[list(f)]) for f in FACES[kind])
            assert volume > 0, f"{kind} {cell.tolist()} has volume {volume}"
            total += volume
            for f in FACES[kind]:
                face = tuple(int(v) for v in cell[list(f)])
                faces.setdefault(tuple(sorted(face)), []).append(face)
    boundary = []
    for key, uses in faces.items():
        assert len(uses) <= 2, f"face {key} is shared by {len(uses)} cells"
        if len(uses) == 1:
            boundary.append(uses[0])
    # Closed: every edge of the boundary faces is used once in each direction.
    edges = {}
    for face in boundary:
        for i in range(len(face)):
            edge = (face[i], face[(i + 1) % len(face)])
            edges[edge] = edges.get(edge, 0) + 1
    for (a, b), n in edges.items():
        assert n == 1 and edges.get((b, a)) == 1, f"boundary edge {(a, b)} is not shared once"
    boundary_volume = sum(_face_volume(points, np.array(f)) for f in boundary)
    assert abs(boundary_volume - total) <= 1e-9 * abs(total)
    if surface is None:
        return total
    surface_points, triangles = surface
    key = lambda tri: frozenset(tuple(p) for p in tri)  # noqa: E731
    expected = {key(surface_points[t]) for t in triangles}
    found = {key(points[list(f)]) for f in boundary}
    assert found == expected, "the boundary of the volume mesh is not the input surface"
    assert abs(total - enclosed_volume(surface_points, triangles)) <= 1e-9 * total
    return total
