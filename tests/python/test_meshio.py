"""The meshio interop: counts, coordinates and tags survive both ways, and
files in meshio's formats read and write through it."""

import meshio
import numpy as np
import pytest

import ostrel


@pytest.fixture
def volume(sphere_mesh):
    return ostrel.tetra(sphere_mesh, max_size=0.4)


def test_to_and_from_meshio_keep_counts_coordinates_and_tags(volume):
    m = volume.to_meshio()
    assert isinstance(m, meshio.Mesh)
    assert np.array_equal(m.points, volume.points)
    assert [b.type for b in m.cells] == list(volume.cells)
    for block, tags in zip(m.cells, m.cell_data["medit:ref"]):
        assert np.array_equal(block.data, volume.cells[block.type])
        assert np.array_equal(tags, volume.tags[block.type])
    assert set(m.cell_data["medit:ref"][0]) == {7}  # the sphere's triangle tag
    back = ostrel.from_meshio(m)
    assert back.counts == volume.counts
    assert np.array_equal(back.points, volume.points)
    for kind in volume.cells:
        assert np.array_equal(back.cells[kind], volume.cells[kind])
        assert np.array_equal(back.tags[kind], volume.tags[kind])


def test_from_meshio_joins_blocks_and_reads_gmsh_tags():
    points = np.eye(4, 3)
    m = meshio.Mesh(points, [("vertex", [[0]]), ("triangle", [[0, 1, 2]]),
                             ("triangle", [[0, 1, 3]])],
                    cell_data={"gmsh:physical": [[9], [3], [4]]})
    mesh = ostrel.from_meshio(m)
    assert mesh.counts == {"vertex": 4, "triangle": 2}
    assert mesh.tags["triangle"].tolist() == [3, 4]
    with pytest.raises(ValueError, match="'triangle6' have no engine equivalent"):
        ostrel.from_meshio(meshio.Mesh(np.zeros((6, 3)), [("triangle6", [list(range(6))])]))


@pytest.mark.parametrize("suffix", [".vtu", ".msh"])
def test_files_in_other_formats(volume, tmp_path, suffix):
    path = tmp_path / ("volume" + suffix)
    volume.write(path)  # .msh by the engine's writer, .vtu through meshio
    m = meshio.read(path)
    assert len(m.points) == len(volume.points)
    assert sum(len(b.data) for b in m.cells if b.type == "tetra") == len(volume.cells["tetra"])
    back = ostrel.read(path)
    assert back.counts == volume.counts
    assert np.allclose(back.points, volume.points, rtol=1e-12, atol=1e-15)
    assert np.array_equal(back.tags["tetra"], volume.tags["tetra"])


def test_stl_through_meshio_merges_the_soup(sphere, tmp_path):
    points, triangles = sphere
    path = tmp_path / "sphere.stl"
    meshio.Mesh(points, [("triangle", triangles)]).write(path)
    surface = ostrel.read(path)
    assert surface.counts == {"vertex": len(points), "triangle": len(triangles)}
    assert ostrel.check(surface).ready
