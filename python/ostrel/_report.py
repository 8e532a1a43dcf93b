"""What the surface cleaner found: its defect lists and the verdict on them."""

from typing import Dict, List

import numpy as np

# The lists, what their entries are, and whether a volume mesher refuses a
# surface while the list is not empty.
_LISTS = (
    ("FreeEdge", "triangles with a free edge, once per edge", True),
    ("Inter", "intersecting triangles, in pairs", True),
    ("Overlap", "overlapping triangles, in pairs", True),
    ("SmallTri", "small triangles", True),
    ("PointFixable", "duplicate vertices", True),
    ("Inter_1d", "crossing edges, in pairs", True),
    ("NearTri", "too near triangles, in pairs", False),
    ("BadShape", "badly shaped triangles", False),
)


class CheckReport:
    """The cleaner's defect lists after a check or a clean.

    ``lists`` maps each list name (``FreeEdge``, ``Inter``, ``Overlap``,
    ``SmallTri``, ``PointFixable``, ``Inter_1d``, ``NearTri``, ``BadShape``)
    to a read-only int32 array of 0-based indices: triangles for most lists,
    vertices for ``PointFixable``, pairs of edges (shape (n, 2)) for
    ``Inter_1d``. ``ready`` is true when no list that a volume mesher refuses
    is left; ``NearTri`` and ``BadShape`` are warnings only.
    """

    __slots__ = ("lists",)

    def __init__(self, engine_lists: Dict[str, np.ndarray]):
        lists = {}
        for name, _, _ in _LISTS:
            entries = np.asarray(engine_lists[name], dtype=np.int32) - 1  # the engine counts from 1
            entries.setflags(write=False)
            lists[name] = entries
        self.lists = lists

    @property
    def counts(self) -> Dict[str, int]:
        """Entries per list (pairs count once for ``Inter_1d``)."""
        return {name: len(entries) for name, entries in self.lists.items()}

    @property
    def blocking(self) -> List[str]:
        """The non-empty lists that stop volume meshing."""
        return [name for name, _, blocks in _LISTS if blocks and len(self.lists[name])]

    @property
    def warnings(self) -> List[str]:
        """The non-empty lists that volume meshing accepts."""
        return [name for name, _, blocks in _LISTS if not blocks and len(self.lists[name])]

    @property
    def ready(self) -> bool:
        """Whether the surface can be volume meshed as it is."""
        return not self.blocking

    def __repr__(self) -> str:
        found = ", ".join(f"{name}={n}" for name, n in self.counts.items() if n)
        verdict = "ready for volume meshing" if self.ready else "not ready"
        return f"<CheckReport {verdict}{': ' + found if found else ''}>"
