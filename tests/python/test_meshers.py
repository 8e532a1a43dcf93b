"""The meshers on a generated sphere, their parameters, their failures, a
stop by Ctrl-C, runs on threads and recording."""

import os
import signal
import subprocess
import sys
import threading
import types

import numpy as np
import pytest

import ostrel
import shapes

# Volume meshers with a parameter that keeps the run short, and whether the
# result keeps the input surface as its boundary.
VOLUME_MESHERS = [
    ("tetra", {}, True),
    ("tetra_hpc", {"threads": 1}, True),  # a worker per core costs seconds
    ("hybrid", {}, True),
    ("hexa", {}, False),
]


@pytest.mark.parametrize("name, params, keeps_surface", VOLUME_MESHERS)
def test_volume_meshers_give_valid_meshes(sphere, sphere_mesh, name, params, keeps_surface,
                                          no_engine_leak):
    result = getattr(ostrel, name)(sphere_mesh, **params)
    volume = shapes.assert_valid_volume(result, sphere if keeps_surface else None)
    # A hexahedral mesh approximates the surface it fills.
    assert volume == pytest.approx(shapes.enclosed_volume(*sphere), rel=0.03)
    assert any(m.kind == "info" for m in result.messages)
    del result


def closed_surface_volume(mesh):
    """Checks that a triangle surface is closed and consistently oriented; its volume."""
    triangles = mesh.cells["triangle"]
    edges = np.concatenate([triangles[:, [0, 1]], triangles[:, [1, 2]], triangles[:, [2, 0]]])
    directed = {tuple(e) for e in edges.tolist()}
    assert len(directed) == len(edges), "an edge is used twice in one direction"
    assert all((b, a) in directed for a, b in directed), "the surface has a free edge"
    return shapes.enclosed_volume(mesh.points, triangles)


@pytest.mark.parametrize("name", ["surfopt", "adapt"])
def test_surface_meshers_give_closed_surfaces(sphere, sphere_mesh, name, no_engine_leak):
    result = getattr(ostrel, name)(sphere_mesh)
    assert closed_surface_volume(result) == pytest.approx(shapes.enclosed_volume(*sphere),
                                                          rel=0.02)
    assert np.allclose(np.linalg.norm(result.points, axis=1), 1.0, atol=0.02)


def test_surface_jobs_refuse_what_they_would_lose(sphere_mesh):
    volume = ostrel.tetra(sphere_mesh)
    for job in (ostrel.surfopt, ostrel.adapt, ostrel.clean, ostrel.check):
        with pytest.raises(ValueError, match="works on surfaces: the mesh has tetra cells"):
            job(volume)
    with pytest.raises(ValueError, match="check needs a surface with triangles"):
        ostrel.check(ostrel.Mesh.from_arrays(np.eye(3), lines=[[0, 1]]))


def test_check_and_clean_report_defects(sphere, no_engine_leak):
    points, triangles = sphere
    assert ostrel.check(ostrel.Mesh.from_arrays(points, triangles=triangles)).ready
    # Without one triangle the sphere has a hole: three free edges, not ready.
    holed = ostrel.Mesh.from_arrays(points, triangles=triangles[1:])
    report = ostrel.check(holed)
    assert not report.ready and "FreeEdge" in report.blocking
    assert report.counts["FreeEdge"] == 3
    assert set(report.lists["FreeEdge"]) <= set(range(len(triangles) - 1))
    repaired, left = ostrel.clean(holed)
    assert left.ready, left
    assert closed_surface_volume(repaired) == pytest.approx(shapes.enclosed_volume(*sphere),
                                                            rel=0.01)


@pytest.mark.parametrize("params, error, text", [
    ({"no_such_parameter": 1}, ValueError, 'unknown parameter "no_such_parameter"'),
    ({"max_size": -3}, ValueError, 'parameter "max_size" takes a real number in 0..no limit'),
    ({"max_size": "big"}, ValueError, '"max_size"'),
    ({"verify_result": "perhaps"}, ValueError, '"verify_result"'),
    ({"max_size": [1]}, TypeError, "parameter max_size: expected a number"),
])
def test_bad_parameters_raise(sphere_mesh, params, error, text, no_engine_leak):
    with pytest.raises(error) as raised:
        ostrel.tetra(sphere_mesh, **params)
    assert text in str(raised.value)


def test_parameters_take_python_values(sphere_mesh):
    table = {p.name: p for p in ostrel.parameters("tetra")}
    assert table["verify_result"].type == "bool"
    volume = ostrel.tetra(sphere_mesh, max_size=np.float64(0.3), verify_result=True,
                          optimisation_level=table["optimisation_level"].default)
    assert len(volume.cells["tetra"]) > 574  # more than at the default size
    with pytest.raises(ValueError, match="unknown mesher"):
        ostrel.parameters("no_such_mesher")


def test_failing_run_raises_meshing_error_with_the_engines_message(sphere, injected,
                                                                   no_engine_leak):
    points, triangles = sphere
    with pytest.raises(ostrel.MeshingError) as error:
        ostrel.tetra(ostrel.Mesh.from_arrays(points, triangles=triangles[1:]))
    errors = [m for m in error.value.messages if m.kind == "error"]
    assert errors and str(error.value).startswith("tetra failed: ")
    assert all(str(m) in str(error.value) for m in errors)
    injected("meshgems_hexa_compute_mesh")
    with pytest.raises(ostrel.MeshingError, match="hexa failed: .*inject"):
        ostrel.hexa(ostrel.Mesh.from_arrays(points, triangles=triangles))


def stop_with_sigint(reports):
    """A progress callback that sends SIGINT to this process at its first report."""
    def progress(done, total):
        reports.append((done, total))
        if len(reports) == 1:
            os.kill(os.getpid(), signal.SIGINT)
    return progress


@pytest.mark.parametrize("name, params", [("tetra", {}), ("tetra_hpc", {"threads": 1})])
def test_ctrl_c_stops_the_run(sphere, name, params, no_engine_leak):
    points, triangles = shapes.sphere(1.0, 4)
    surface = ostrel.Mesh.from_arrays(points, triangles=triangles)
    reports = []
    with pytest.raises(KeyboardInterrupt):
        getattr(ostrel, name)(surface, progress=stop_with_sigint(reports), **params)
    assert reports[0] == (0, 100) and reports[-1][0] < 100
    # The surface is still sound for a run that is not stopped.
    assert len(getattr(ostrel, name)(surface, **params).cells["tetra"]) > 0
    del surface


def test_progress_callback_exception_stops_the_run(sphere_mesh, no_engine_leak):
    def progress(done, total):
        raise RuntimeError("stop here")
    with pytest.raises(RuntimeError, match="stop here"):
        ostrel.tetra(sphere_mesh, progress=progress)


def test_meshers_run_on_threads_together(sphere, sphere_mesh):
    results, errors = {}, []

    def run(i):
        try:
            results[i] = ostrel.tetra(sphere_mesh, max_size=0.2 + 0.05 * i)
        except Exception as e:  # noqa: BLE001 - reported by the assertion below
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors and len(results) == 4
    for result in results.values():
        shapes.assert_valid_volume(result, sphere)


def test_record_writes_the_replay_program(sphere, tmp_path):
    points, triangles = sphere
    path = tmp_path / "session.cpp"
    with ostrel.record(path):
        surface = ostrel.Mesh.from_arrays(points, triangles=triangles)
        volume = ostrel.tetra(surface, max_size=0.5)
        ostrel.Mesh.from_arrays(volume.points, tetrahedra=volume.cells["tetra"][:3],
                                tags=[4, 5, 6])
        with pytest.raises(RuntimeError, match="already recording"):
            with ostrel.record(tmp_path / "other.cpp"):
                pass
    text = path.read_text()
    # The engine calls under their names without the engine's prefix.
    for call in ("mesh_set_vertex_coordinates(", "tetra_set_param(", '"max_size"',
                 "tetra_compute_mesh(", "mesh_set_tetrahedron_vertices(", "mesh_set_tetrahedron_tag(",
                 "return 0;"):
        assert call in text, call
    with pytest.raises(OSError):
        with ostrel.record(tmp_path / "no_such_dir" / "session.cpp"):
            pass


@pytest.mark.skipif("OSTREL_REPLAY" not in os.environ, reason="needs ostrel-replay (CTest sets it)")
def test_recorded_session_replays(sphere, tmp_path):
    """The program a recording writes builds and makes the same calls again,
    the engine building calls made for volume cells included."""
    points, triangles = sphere
    with ostrel.record(tmp_path / "session.cpp"):
        surface = ostrel.Mesh.from_arrays(points, triangles=triangles)
        volume = ostrel.tetra(surface, max_size=0.5)
        tets = ostrel.Mesh.from_arrays(volume.points, tetrahedra=volume.cells["tetra"], tags=[4] *
                                       len(volume.cells["tetra"]))
        counts = volume.counts
        del surface, volume, tets
    run = subprocess.run([os.environ["OSTREL_REPLAY"], "run", "session.cpp"], cwd=tmp_path,
                         capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "0 failed engine calls, 0 engine objects still alive" in run.stdout + run.stderr
    (written,) = tmp_path.glob("m*.mesh")  # the tetra result, as the program fetched it
    assert ostrel.read(written).counts == counts


def test_progress_bar_when_tqdm_is_there(sphere_mesh, monkeypatch):
    """Without a callable, a run draws a tqdm bar when tqdm can be imported
    (a stand-in module here), and none with progress=False."""
    bars = []

    class Bar:
        def __init__(self, total, **options):
            self.total, self.n, self.closed = total, 0, False
            bars.append(self)

        def update(self, step):
            self.n += step

        def close(self):
            self.closed = True

    monkeypatch.setitem(sys.modules, "tqdm", types.SimpleNamespace(tqdm=Bar))
    ostrel.tetra(sphere_mesh)
    assert len(bars) == 1 and bars[0].closed and bars[0].n == bars[0].total == 100
    ostrel.tetra(sphere_mesh, progress=False)
    assert len(bars) == 1
