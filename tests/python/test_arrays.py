"""Meshes from and to numpy arrays, and the engine's own files."""

import numpy as np
import pytest

import ostrel

# A small mesh with one cell of every type, on random points.
CELLS = {
    "line": [[0, 1], [1, 2]],
    "triangle": [[0, 1, 2], [2, 3, 4]],
    "quad": [[0, 1, 2, 3]],
    "tetra": [[0, 1, 2, 3], [4, 5, 6, 7]],
    "pyramid": [[0, 1, 2, 3, 4]],
    "wedge": [[0, 1, 2, 3, 4, 5]],
    "hexahedron": [[0, 1, 2, 3, 4, 5, 6, 7]],
}
KEYWORDS = {"line": "lines", "triangle": "triangles", "quad": "quads", "tetra": "tetrahedra",
            "pyramid": "pyramids", "wedge": "wedges", "hexahedron": "hexahedra"}


@pytest.fixture
def every_type():
    rng = np.random.default_rng(5)
    points = rng.standard_normal((9, 3)) * 1e3
    tags = {kind: np.arange(len(c), dtype=np.int64) * 11 + i for i, (kind, c) in
            enumerate(CELLS.items())}
    arrays = {KEYWORDS[kind]: np.array(c) for kind, c in CELLS.items()}
    return points, arrays, tags


def assert_same(mesh, points, arrays, tags):
    assert np.array_equal(mesh.points, points)
    assert mesh.cells.keys() == CELLS.keys()
    for kind in CELLS:
        assert np.array_equal(mesh.cells[kind], arrays[KEYWORDS[kind]]), kind
        assert np.array_equal(mesh.tags[kind], tags[kind]), kind


def test_arrays_round_trip_exactly(every_type, no_engine_leak):
    points, arrays, tags = every_type
    mesh = ostrel.Mesh.from_arrays(points, tags=tags, **arrays)
    assert_same(mesh, points, arrays, tags)
    assert mesh.counts == {"vertex": 9, **{k: len(c) for k, c in CELLS.items()}}
    assert mesh.cells["tetra"].dtype == np.int32 and mesh.points.dtype == np.float64
    # Read-only copies, read once: a write cannot reach the engine mesh behind them.
    with pytest.raises(ValueError):
        mesh.points[0, 0] = 1.0
    assert mesh.points is mesh.points
    del mesh


@pytest.mark.parametrize("suffix", [".meshb", ".mesh"])
def test_engine_files_round_trip(every_type, tmp_path, suffix, no_engine_leak):
    points, arrays, tags = every_type
    path = tmp_path / ("every_type" + suffix)
    ostrel.Mesh.from_arrays(points, tags=tags, **arrays).write(path)
    back = ostrel.read(path)
    if suffix == ".meshb":
        assert_same(back, points, arrays, tags)
    else:
        # A text file keeps every digit the engine writes, not necessarily all 17.
        assert np.allclose(back.points, points, rtol=1e-12, atol=0)
    del back


@pytest.mark.parametrize("args, text", [
    (dict(points=np.zeros((4, 2))), "points must have shape (n, 3)"),
    (dict(points=[[0, 0, np.nan]]), "points must be finite"),
    (dict(points=np.zeros((3, 3)), triangles=[[0, 1, 3]]), "triangle cell 0 refers to vertex"),
    (dict(points=np.zeros((3, 3)), triangles=[[0, 1, -1]]), "triangle cell 0 refers to vertex"),
    (dict(points=np.zeros((3, 3)), triangles=[[0, 1]]), "must have shape (m, 3)"),
    (dict(points=np.zeros((3, 3)), triangles=[[0.0, 1.0, 2.0]]), "must be integer"),
    (dict(points=np.zeros((3, 3)), triangles=[[0, 1, 2]], tags=[1, 2]), "2 tags for 1 triangle"),
    (dict(points=np.zeros((4, 3)), triangles=[[0, 1, 2]], tags={"tetra": [1]}), "no tetra cells"),
    (dict(points=np.zeros((4, 3)), triangles=[[0, 1, 2]], tetrahedra=[[0, 1, 2, 3]], tags=[1]),
     "as a dict"),
])
def test_bad_arrays_raise_value_error(args, text):
    with pytest.raises(ValueError) as error:
        ostrel.Mesh.from_arrays(**args)
    assert text in str(error.value)


def test_quality_per_cell(sphere_mesh):
    assert len(sphere_mesh.quality("aspect_ratio")) == 320
    assert (sphere_mesh.quality("aspect_ratio") >= 1).all()
    # A regular tetrahedron is the ideal the shape factor measures against.
    s = np.sqrt(8 / 9), np.sqrt(2 / 9), np.sqrt(2 / 3)
    regular = np.array([[0, 0, 1], [s[0], 0, -1 / 3], [-s[1], s[2], -1 / 3],
                        [-s[1], -s[2], -1 / 3]])
    cell = [[0, 2, 1, 3]] if np.linalg.det(np.diff(regular, axis=0)) < 0 else [[0, 1, 2, 3]]
    tet = ostrel.Mesh.from_arrays(regular, tetrahedra=cell)
    assert tet.quality("shape_factor") == pytest.approx([1.0])
    with pytest.raises(ValueError, match="no quality measure 'shape_factor' for triangle"):
        sphere_mesh.quality("shape_factor", "triangle")
    with pytest.raises(ValueError, match="unknown quality measure 'beauty'"):
        sphere_mesh.quality("beauty")
    # A volume mesh is measured by its volume cells unless told otherwise.
    skinny = np.vstack([regular, np.mean(regular[:2], axis=0) + [0, 0, 0.01]])
    both = ostrel.Mesh.from_arrays(skinny, triangles=[[0, 1, 4]], tetrahedra=cell)
    assert both.quality("aspect_ratio") == pytest.approx([1.0])
    assert both.quality("aspect_ratio", "triangle")[0] > 10


def test_unreadable_files(tmp_path):
    with pytest.raises(FileNotFoundError):
        ostrel.read(tmp_path / "missing.mesh")
    bad = tmp_path / "bad.mesh"
    bad.write_text("MeshVersionFormatted 2\nDimension 3\nVertices\n-4\n")
    with pytest.raises(ostrel.MeshingError) as error:
        ostrel.read(bad)
    assert error.value.messages and error.value.messages[-1].kind == "error"
    assert str(error.value).startswith(f"cannot read '{bad}': ")
    assert error.value.messages[-1].description in str(error.value)


def test_write_failure_is_a_meshing_error(sphere_mesh, tmp_path):
    with pytest.raises(ostrel.MeshingError, match="cannot write"):
        sphere_mesh.write(tmp_path / "no_such_dir" / "x.meshb")
