#!/usr/bin/env python3
"""Checks a surface, fills it with tetrahedra and prints the quality of the
result: the Python version of a first Ostrel program.

    python3 mesh_a_part.py [surface.mesh|.meshb|.stl|...] [output.meshb]

Without arguments it meshes the bundled part_with_hole.mesh next to this
script's examples/data folder and writes part_with_hole_volume.meshb into the
current folder.
"""

import os
import sys

import numpy as np

import ostrel


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    source = argv[1] if len(argv) > 1 else os.path.join(here, "..", "data", "part_with_hole.mesh")
    target = argv[2] if len(argv) > 2 else "part_with_hole_volume.meshb"

    surface = ostrel.read(source)
    print(f"{source}: {surface}")
    report = ostrel.check(surface)
    if not report.ready:
        # Seams, holes, crossings: the cleaner repairs what it can.
        print(f"  {report}; cleaning")
        surface, report = ostrel.clean(surface)
        if not report.ready:
            print(f"  still not ready for volume meshing: {', '.join(report.blocking)}")
            return 1

    def progress(done, total):
        print(f"\r  tetra {100 * done // max(total, 1):3d}%", end="", flush=True)

    try:
        volume = ostrel.tetra(surface, progress=progress, max_size=5.0)
    except ostrel.MeshingError as e:
        print(f"\n{e}")
        for m in e.messages:
            print(f"  {m.kind}: {m}")
        return 1
    except KeyboardInterrupt:
        print("\n  stopped")
        return 130
    print()

    shape = volume.quality("shape_factor")
    print(f"  result: {volume}")
    print(f"  shape factor: worst {shape.min():.3f}, mean {shape.mean():.3f}, "
          f"{np.count_nonzero(shape < 0.2)} below 0.2")
    volume.write(target)
    print(f"  written to {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
