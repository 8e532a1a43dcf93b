"""Ostrel for Python: meshes as numpy arrays, and the engine's meshers as
functions.

    import ostrel
    surface = ostrel.read("part.mesh")
    volume = ostrel.tetra(surface, max_size=2.5)
    print(volume.cells["tetra"].shape, volume.quality("shape_factor").min())
    volume.write("part.meshb")

Arrays are copies of the engine's mesh (the engine lends no memory), read
once and kept read-only. Vertex indices are 0-based, as numpy and meshio
count; the engine's own 1-based numbering never shows. Cell types have
meshio's names: line, triangle, quad, tetra, pyramid, wedge, hexahedron.

Meshers take the engine's parameters as keywords; a name the engine does not
know or a value it refuses raises ValueError with the engine's words, a failed
run raises MeshingError with the engine's messages. The GIL is released while
a mesher runs; Ctrl-C stops the run and raises KeyboardInterrupt.
"""

import contextlib
import os
from typing import Any, Callable, Dict, Iterator, List, NamedTuple, Optional, Tuple, Union

import numpy as np

from ._errors import MeshingError, Message
from ._report import CheckReport
from . import _ostrel

__all__ = [
    "CELL_TYPES", "Cad", "CheckReport", "Mesh", "MeshingError", "Message", "Parameter", "adapt",
    "cadsurf", "check", "clean", "from_meshio", "hexa", "hybrid", "parameters", "read", "record",
    "surfopt", "tetra", "tetra_hpc",
]

#: Cell types, by their meshio names, in the order a mesh lists them.
CELL_TYPES = ("line", "triangle", "quad", "tetra", "pyramid", "wedge", "hexahedron")
_VERTICES = {"line": 2, "triangle": 3, "quad": 4, "tetra": 4, "pyramid": 5, "wedge": 6,
             "hexahedron": 8}
# The file formats the engine reads and writes itself; the others go through meshio.
_ENGINE_READS = (".mesh", ".meshb")
_ENGINE_WRITERS = {".mesh": "mesh", ".meshb": "mesh", ".bdf": "bdf",
                   ".msh": "msh2"}
_VOLUME_CELLS = ("tetra", "pyramid", "wedge", "hexahedron")
# The cell types each quality measure applies to.
_MEASURED = {"aspect_ratio": ("triangle", "quad", "tetra", "hexahedron"),
             "inverse_aspect_ratio": ("triangle", "quad", "tetra", "hexahedron"),
             "shape_factor": ("tetra", "pyramid", "wedge", "hexahedron")}
# cell_data names that hold element tags, in the order from_meshio looks for them.
_TAG_KEYS = ("medit:ref", "gmsh:physical", "cell_tags", "tag")

PathLike = Union[str, "os.PathLike[str]"]
Progress = Union[None, bool, Callable[[int, int], Any]]


def _frozen(array: np.ndarray) -> np.ndarray:
    array.setflags(write=False)
    return array


class Mesh:
    """A mesh held by the engine: vertices, cells of each type and their tags.

    Make one with :meth:`Mesh.from_arrays`, :func:`read`, :func:`from_meshio`
    or a mesher. A mesh cannot be changed; its arrays are read on first use
    and then kept (read-only copies).
    """

    __slots__ = ("_mesh", "_counts", "_points", "_cells", "_tags")

    def __init__(self, _handle: "_ostrel._Mesh"):
        if not isinstance(_handle, _ostrel._Mesh):
            raise TypeError("make a Mesh with Mesh.from_arrays, ostrel.read or a mesher")
        self._mesh = _handle
        # Asked once: each count is an engine call, and a recording would hold every one.
        self._counts = {k: _handle.count(k) for k in ("vertex",) + CELL_TYPES}
        self._points: Optional[np.ndarray] = None
        self._cells: Dict[str, np.ndarray] = {}
        self._tags: Dict[str, np.ndarray] = {}

    @classmethod
    def from_arrays(cls, points, triangles=None, tetrahedra=None, tags=None, *, lines=None,
                    quads=None, pyramids=None, wedges=None, hexahedra=None) -> "Mesh":
        """A mesh from arrays: ``points`` (n, 3), each cell array (m, k) of
        0-based vertex indices. ``tags`` is a dict from cell type ("triangle",
        "tetra", ...) to m integers, or one array when one cell type is given.
        Raises ValueError for a bad shape, an index out of range or tags that
        match no cells."""
        xyz = np.ascontiguousarray(points, dtype=np.float64)
        if xyz.ndim != 2 or xyz.shape[1] != 3:
            raise ValueError(f"points must have shape (n, 3), not {xyz.shape}")
        if not np.isfinite(xyz).all():
            raise ValueError("points must be finite")
        if len(xyz) >= 2 ** 31 - 1:
            raise ValueError(f"{len(xyz)} points: the engine numbers at most 2**31 - 2")
        given = {"line": lines, "triangle": triangles, "quad": quads, "tetra": tetrahedra,
                 "pyramid": pyramids, "wedge": wedges, "hexahedron": hexahedra}
        cells = {kind: _cell_array(kind, a, len(xyz)) for kind, a in given.items() if a is not None}
        return cls(_ostrel._Mesh.build(xyz, _blocks(cells, tags)))

    @property
    def points(self) -> np.ndarray:
        """Vertex coordinates, (n, 3) float64, read-only."""
        if self._points is None:
            self._points = _frozen(self._mesh.points())
        return self._points

    @property
    def cells(self) -> Dict[str, np.ndarray]:
        """Cells by type, each (m, k) int32 0-based vertex indices, read-only;
        only the types the mesh has."""
        return {kind: self._cells_of(kind) for kind in CELL_TYPES if self._counts[kind] > 0}

    @property
    def tags(self) -> Dict[str, np.ndarray]:
        """Cell tags by type, each m int32, read-only; the types of :attr:`cells`."""
        out = {}
        for kind in CELL_TYPES:
            if self._counts[kind] == 0:
                continue
            if kind not in self._tags:
                self._tags[kind] = _frozen(self._mesh.tags(kind))
            out[kind] = self._tags[kind]
        return out

    @property
    def counts(self) -> Dict[str, int]:
        """Number of vertices ("vertex") and of cells of each type the mesh has."""
        return {k: n for k, n in self._counts.items() if n > 0 or k == "vertex"}

    @property
    def messages(self) -> List[Message]:
        """The engine's messages of the operation that made this mesh."""
        return [Message(*m) for m in self._mesh.messages()]

    def _cells_of(self, kind: str) -> np.ndarray:
        if kind not in self._cells:
            self._cells[kind] = _frozen(self._mesh.cells(kind))
        return self._cells[kind]

    def quality(self, measure: str = "shape_factor", cell_type: Optional[str] = None) -> np.ndarray:
        """One value per cell of ``cell_type``, as the engine measures it:
        "aspect_ratio" or "inverse_aspect_ratio" (triangle, quad, tetra,
        hexahedron), "shape_factor" (tetra, hexahedron, pyramid, wedge). Without
        ``cell_type``, the one type of the mesh the measure applies to."""
        if measure not in _MEASURED:
            raise ValueError(f"unknown quality measure {measure!r} (known: "
                             f"{', '.join(_MEASURED)})")
        if cell_type is None:
            present = [k for k in _MEASURED[measure] if self._counts[k] > 0]
            # A volume mesh is measured by its volume cells, not its boundary.
            present = [k for k in present if k in _VOLUME_CELLS] or present
            if len(present) != 1:
                raise ValueError(f"say which cell type to measure: the mesh has "
                                 f"{', '.join(present) or 'no cells'} for {measure!r}")
            cell_type = present[0]
        return _frozen(self._mesh.quality(measure, cell_type))

    def write(self, path: PathLike) -> None:
        """Writes the mesh, the format chosen by the extension: .mesh, .meshb,
        .bdf and .msh (MSH 2) by the engine's writers, every other format meshio
        writes through meshio. Raises MeshingError when the engine cannot write."""
        path = os.fspath(path)
        writer = _ENGINE_WRITERS.get(os.path.splitext(path)[1].lower())
        if writer is not None:
            self._mesh.write(path, writer)
            return
        self.to_meshio().write(path)

    def to_meshio(self):
        """The mesh as a ``meshio.Mesh``, tags in cell_data "medit:ref"."""
        meshio = _meshio()
        cells = self.cells
        tags = self.tags
        return meshio.Mesh(np.array(self.points), [(k, np.array(a)) for k, a in cells.items()],
                           cell_data={"medit:ref": [np.array(tags[k]) for k in cells]})

    def __repr__(self) -> str:
        return "<ostrel.Mesh " + ", ".join(f"{n} {k}" for k, n in self.counts.items()) + ">"


def _cell_array(kind: str, cells, point_count: int) -> np.ndarray:
    a = np.asarray(cells)
    if a.size == 0:
        a = a.reshape(0, _VERTICES[kind])
    if a.ndim != 2 or a.shape[1] != _VERTICES[kind]:
        raise ValueError(f"{kind} cells must have shape (m, {_VERTICES[kind]}), not {a.shape}")
    if len(a) >= 2 ** 31 - 1:
        raise ValueError(f"{len(a)} {kind} cells: the engine numbers at most 2**31 - 2")
    if not np.issubdtype(a.dtype, np.integer):
        raise ValueError(f"{kind} cells must be integer vertex indices, not {a.dtype}")
    if a.size and (a.min() < 0 or a.max() >= point_count):
        bad = int(np.argmax((a < 0).any(axis=1) | (a >= point_count).any(axis=1)))
        raise ValueError(f"{kind} cell {bad} refers to vertex {a[bad].tolist()}, but there are "
                         f"{point_count} points (indices are 0-based)")
    return np.ascontiguousarray(a, dtype=np.int32)


def _blocks(cells: Dict[str, np.ndarray], tags) -> list:
    if tags is None:
        tags = {}
    elif not isinstance(tags, dict):
        if len(cells) != 1:
            raise ValueError("give tags as a dict by cell type when there are several cell types")
        tags = {next(iter(cells)): tags}
    for kind in tags:
        if kind not in cells:
            raise ValueError(f"tags for {kind!r} cells, but no {kind} cells are given")
    blocks = []
    for kind in CELL_TYPES:
        if kind not in cells:
            continue
        t = tags.get(kind)
        if t is not None:
            t = np.asarray(t)
            if not np.issubdtype(t.dtype, np.integer) and t.size:
                raise ValueError(f"{kind} tags must be integers, not {t.dtype}")
            t = np.ascontiguousarray(t, dtype=np.int32).reshape(-1)
            if len(t) != len(cells[kind]):
                raise ValueError(f"{len(t)} tags for {len(cells[kind])} {kind} cells")
        blocks.append((kind, cells[kind], t))
    return blocks


def _meshio():
    try:
        import meshio
    except ImportError as e:
        raise ImportError("this needs meshio (pip install meshio, or Debian's python3-meshio)") \
            from e
    return meshio


def read(path: PathLike) -> Mesh:
    """Reads a mesh file: .mesh and .meshb by the engine, every other format
    meshio reads (STL, OBJ, OFF, PLY, MSH, VTU, ...) through meshio. Raises
    FileNotFoundError for a missing file, MeshingError when the engine cannot
    read it; meshio's own errors for the files it reads."""
    path = os.fspath(path)
    if not os.path.isfile(path):
        raise FileNotFoundError(2, "no such file", path)
    if os.path.splitext(path)[1].lower() in _ENGINE_READS:
        return Mesh(_ostrel._Mesh.read(path))
    return from_meshio(_meshio().read(path))


def from_meshio(m) -> Mesh:
    """A mesh from a ``meshio.Mesh``: its points, its cells of the types above
    (blocks of one type joined, "vertex" blocks left out) and their tags from
    the first of the cell_data "medit:ref", "gmsh:physical", "cell_tags", "tag"."""
    key = next((k for k in _TAG_KEYS if k in m.cell_data), None)
    cells: Dict[str, list] = {}
    tags: Dict[str, list] = {}
    for i, block in enumerate(m.cells):
        if block.type == "vertex":
            continue
        if block.type not in _VERTICES:
            raise ValueError(f"cells of type {block.type!r} have no engine equivalent "
                             f"(supported: {', '.join(CELL_TYPES)})")
        cells.setdefault(block.type, []).append(np.asarray(block.data))
        if key is not None:
            tags.setdefault(block.type, []).append(np.asarray(m.cell_data[key][i]).reshape(-1))
    points = np.asarray(m.points, dtype=np.float64)
    if points.ndim == 2 and points.shape[1] == 2:
        points = np.column_stack([points, np.zeros(len(points))])
    joined = {k: np.concatenate(v) for k, v in cells.items()}
    names = {"line": "lines", "triangle": "triangles", "quad": "quads", "tetra": "tetrahedra",
             "pyramid": "pyramids", "wedge": "wedges", "hexahedron": "hexahedra"}
    return Mesh.from_arrays(points, tags={k: np.concatenate(v) for k, v in tags.items()} or None,
                            **{names[k]: a for k, a in joined.items()})


class Parameter(NamedTuple):
    """One parameter of a mesher, as the engine's table describes it."""

    name: str
    type: str  # "int", "real", "bool", "choice" or "text"
    default: str
    range: str  # "min..max", "a|b|c" for a choice, or ""
    help: str


def parameters(mesher: str) -> List[Parameter]:
    """The parameters a mesher takes ("tetra", "tetra_hpc", "hexa", "hybrid",
    "surfopt", "adapt", "cleaner"), from the engine's table."""
    return [Parameter(*p) for p in _ostrel.parameter_table(mesher)]


def _parameter_text(name: str, value: Any) -> str:
    if isinstance(value, np.generic):
        value = value.item()
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, str):
        return value
    raise TypeError(f"parameter {name}: expected a number, a bool or a text, not "
                    f"{type(value).__name__}")


def _params(params: Dict[str, Any]) -> List[Tuple[str, str]]:
    return [(name, _parameter_text(name, value)) for name, value in params.items()]


@contextlib.contextmanager
def _progress_for(label: str, progress: Progress) -> Iterator[Optional[Callable[[int, int], Any]]]:
    """The callable a run reports to: the caller's, a tqdm bar (progress None
    or True, when tqdm can be imported), or none."""
    if callable(progress) or progress is False:
        yield progress or None
        return
    try:
        from tqdm import tqdm
    except ImportError:
        yield None
        return
    bar = tqdm(total=100, desc=label, unit="%", leave=False)

    def report(done: int, total: int) -> None:
        if total > 0:
            bar.update(max(0, min(100, round(100 * done / total)) - bar.n))

    try:
        yield report
    finally:
        bar.close()


def _surface_of(mesh: Mesh, job: Optional[str] = None) -> "_ostrel._Mesh":
    """The mesh's handle; for a job on surfaces (``job`` names it), only a
    surface with triangles: a result would lose the volume cells, and an
    empty surface would pass a check."""
    if not isinstance(mesh, Mesh):
        raise TypeError(f"expected an ostrel.Mesh, not {type(mesh).__name__}")
    if job is not None:
        volume = [k for k in _VOLUME_CELLS if mesh._counts[k] > 0]
        if volume:
            raise ValueError(f"{job} works on surfaces: the mesh has {', '.join(volume)} cells "
                             f"(give it the surface alone)")
        if mesh._counts["triangle"] == 0:
            raise ValueError(f"{job} needs a surface with triangles: the mesh has none")
    return mesh._mesh


def _run(mesher: str, surface: Mesh, progress: Progress, params: Dict[str, Any]) -> Mesh:
    handle = _surface_of(surface, mesher if mesher in ("surfopt", "adapt") else None)
    pairs = _params(params)
    with _progress_for(mesher, progress) as report:
        return Mesh(_ostrel.run_mesher(mesher, handle, pairs, report))


def tetra(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Fills the volume a closed surface bounds with tetrahedra."""
    return _run("tetra", surface, progress, params)


def tetra_hpc(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Fills the volume a closed surface bounds with tetrahedra, in parallel."""
    return _run("tetra_hpc", surface, progress, params)


def hexa(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Meshes the volume a closed surface bounds with hexahedra."""
    return _run("hexa", surface, progress, params)


def hybrid(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Meshes the volume a closed surface bounds with prism layers and tetrahedra."""
    return _run("hybrid", surface, progress, params)


def surfopt(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Optimises a surface mesh."""
    return _run("surfopt", surface, progress, params)


def adapt(surface: Mesh, *, progress: Progress = None, **params: Any) -> Mesh:
    """Remeshes a surface to the sizes its parameters ask for."""
    return _run("adapt", surface, progress, params)


def check(surface: Mesh, *, progress: Progress = None, **params: Any) -> CheckReport:
    """The defects the cleaner finds on a surface."""
    handle = _surface_of(surface, "check")
    pairs = _params(params)
    with _progress_for("check", progress) as report:
        return CheckReport(_ostrel.run_check(handle, pairs, report))


def clean(surface: Mesh, *, progress: Progress = None, **params: Any) -> Tuple[Mesh, CheckReport]:
    """Repairs a surface: the repaired surface and the defects left on it."""
    handle = _surface_of(surface, "clean")
    pairs = _params(params)
    with _progress_for("clean", progress) as report:
        result, lists = _ostrel.run_clean(handle, pairs, report)
    return Mesh(result), CheckReport(lists)


class Cad:
    """A boundary representation for :func:`cadsurf`, its geometry given by
    Python callables that the engine calls while it meshes:

    - ``surface(u, v) -> (xyz, du, dv)``: a face's point and first derivatives;
    - ``curve(t) -> (xyz, dxyz)``: an edge's 3D curve and its derivative;
    - ``pcurve(t) -> (uv, duv)``: an edge's curve in a face's (u, v) domain,
      parameterised by the edge's own t.

    Entities are named by positive ids of your choice; a face's orientation
    is +1 when du x dv points out of the solid it bounds. An exception a
    callable raises stops the run and is raised again by :func:`cadsurf`.
    Each call raises MeshingError with the engine's reason when the engine
    refuses it. Use a description from one thread at a time, and change it
    only while no mesher runs on it.
    """

    __slots__ = ("_cad", "_loops")

    def __init__(self, *, unit: Optional[float] = None, tolerance: Optional[float] = None):
        self._cad = _ostrel._Cad()
        self._loops: Dict[int, int] = {}
        if unit is not None:
            self._cad.set_unit(float(unit))  # metres per unit of the description
        if tolerance is not None:
            self._cad.set_tolerance(float(tolerance))

    def add_vertex(self, id: int, xyz, tolerance: float = 0.0) -> None:
        """Vertex ``id`` at xyz; ``tolerance`` 0 takes the description's."""
        self._cad.add_vertex(id, [float(c) for c in xyz], float(tolerance))

    def add_edge(self, id: int, t_range, start: int, end: int, curve, *,
                 tag: Optional[int] = None) -> None:
        """Edge ``id`` on ``t_range`` = (t0, t1) from vertex ``start`` to
        ``end``; ``curve`` None for a degenerate edge (a pole, start == end)."""
        t0, t1 = t_range
        self._cad.add_edge(id, float(t0), float(t1), start, end, curve)
        if curve is None:
            self._cad.set_edge_degenerate(id, True)
        if tag is not None:
            self._cad.set_edge_tag(id, tag)

    def add_face(self, id: int, uv_box, surface, *, orientation: int = 1,
                 tag: Optional[int] = None) -> None:
        """Face ``id`` over uv_box = (umin, umax, vmin, vmax)."""
        self._cad.add_face(id, [float(c) for c in uv_box], orientation, surface)
        if tag is not None:
            self._cad.set_face_tag(id, tag)

    def add_loop(self, face: int, uses, *, outer: bool = True) -> int:
        """A loop of ``face`` made of edge uses ``(edge, sense, pcurve)`` in
        order, sense +1 from t0 to t1 and -1 back; its number in the face."""
        loop = self._loops.get(face, 0) + 1
        self._cad.add_loop(face, loop, outer)
        self._loops[face] = loop
        for edge, sense, pcurve in uses:
            self._cad.add_edge_use(face, loop, edge, sense, pcurve)
        return loop

    def check(self) -> None:
        """Checks the whole description as the mesher will; raises
        MeshingError naming the first faults."""
        self._cad.check()

    @property
    def counts(self) -> Dict[str, int]:
        """Faces, edges and vertices of the description."""
        faces, edges, vertices = self._cad.counts()
        return {"face": faces, "edge": edges, "vertex": vertices}


def cadsurf(cad: Cad, *, progress: Progress = None, **params: Any) -> Mesh:
    """Meshes the faces of a CAD description with triangles (``size=`` the
    target edge length in the description's unit); one mesh, conforming
    along shared edges, triangles tagged by face."""
    if not isinstance(cad, Cad):
        raise TypeError(f"expected an ostrel.Cad, not {type(cad).__name__} (CAD files are read "
                        f"by ostrel-mesh cadsurf, not by this package)")
    pairs = _params(params)
    with _progress_for("cadsurf", progress) as report:
        return Mesh(cad._cad.mesh(pairs, report))


_recording: Optional[str] = None


@contextlib.contextmanager
def record(path: PathLike) -> Iterator[str]:
    """Records every engine call made inside the block as a replay program
    (C++ source) at ``path``; the file is complete when the block ends. One
    recording at a time, of the calls of every thread; while it is on, runs
    keep the GIL, so threads take turns and the program holds their calls in
    the order they were made. Raises OSError when the file cannot be opened."""
    global _recording
    path = os.fspath(path)
    if _recording is not None:
        raise RuntimeError(f"already recording to {_recording!r}")
    _ostrel.set_recording(True, path)
    _recording = path
    try:
        yield path
    finally:
        _recording = None
        _ostrel.set_recording(False, "")
