"""The CAD surface mesher on descriptions written in Python."""

import numpy as np
import pytest

import ostrel

CORNERS = [np.array(p, float) for p in [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]]


def unit_square(surface=None):
    """The unit square of the plane z = 0 as one face bounded by four line edges."""
    cad = ostrel.Cad()
    for i, p in enumerate(CORNERS, 1):
        cad.add_vertex(i, p)
    uses = []
    for i in range(4):
        a, b = CORNERS[i], CORNERS[(i + 1) % 4]
        cad.add_edge(i + 1, (0, 1), i + 1, (i + 1) % 4 + 1,
                     lambda t, a=a, b=b: (a + (b - a) * t, b - a), tag=10 + i)
        uses.append((i + 1, 1, lambda t, a=a[:2], b=b[:2]: (a + (b - a) * t, b - a)))
    cad.add_face(1, (0, 1, 0, 1),
                 surface or (lambda u, v: ((u, v, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0))), tag=5)
    cad.add_loop(1, uses)
    return cad


def test_cadsurf_meshes_the_face(no_engine_leak):
    cad = unit_square()
    assert cad.counts == {"face": 1, "edge": 4, "vertex": 4}
    mesh = ostrel.cadsurf(cad, size=0.1)
    del cad  # the mesh keeps what it needs
    points, triangles = mesh.points, mesh.cells["triangle"]
    a, b, c = (points[triangles[:, i]] for i in range(3))
    normals = np.cross(b - a, c - a)
    assert np.abs(points[:, 2]).max() == 0
    assert (normals[:, 2] > 0).all(), "triangles follow the face's orientation"
    assert 0.5 * normals[:, 2].sum() == pytest.approx(1.0, rel=1e-12)
    assert set(mesh.tags["triangle"]) == {5}
    assert set(mesh.tags["line"]) == {10, 11, 12, 13}
    assert len(mesh.cells["line"]) == 40  # 1 / 0.1 per side
    del mesh


def test_callable_errors_stop_the_run(no_engine_leak):
    def broken(u, v):
        raise ZeroDivisionError("no surface here")
    with pytest.raises(ZeroDivisionError, match="no surface here"):
        ostrel.cadsurf(unit_square(broken), size=0.2)
    with pytest.raises(TypeError, match="surface of face 1: returned"):
        ostrel.cadsurf(unit_square(lambda u, v: (u, v)), size=0.2)


def test_unsound_descriptions_are_refused():
    cad = unit_square()
    with pytest.raises(ostrel.MeshingError, match="cannot add vertex 1: .+"):
        cad.add_vertex(1, (2, 2, 2))  # the id is taken
    # A loop that ends away from where it starts.
    open_loop = ostrel.Cad()
    for i, p in enumerate(CORNERS[:3], 1):
        open_loop.add_vertex(i, p)
    for i in range(2):
        a, b = CORNERS[i], CORNERS[i + 1]
        open_loop.add_edge(i + 1, (0, 1), i + 1, i + 2, lambda t, a=a, b=b: (a + (b - a) * t, b - a))
    open_loop.add_face(1, (0, 1, 0, 1), lambda u, v: ((u, v, 0), (1, 0, 0), (0, 1, 0)))
    open_loop.add_loop(1, [(i + 1, 1, lambda t, a=CORNERS[i][:2], b=CORNERS[i + 1][:2]:
                            (a + (b - a) * t, b - a)) for i in range(2)])
    with pytest.raises(ostrel.MeshingError) as error:
        open_loop.check()
    assert error.value.messages and str(error.value.messages[0]) in str(error.value)
    with pytest.raises(ostrel.MeshingError, match="cadsurf failed"):
        ostrel.cadsurf(open_loop)
    with pytest.raises(ValueError, match='unknown parameter "no_such"'):
        ostrel.cadsurf(unit_square(), no_such=1)
    with pytest.raises(TypeError, match="expected an ostrel.Cad"):
        ostrel.cadsurf("part.step")
