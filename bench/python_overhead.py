#!/usr/bin/env python3
"""What the Python package adds to a tetra run and to reading elements,
against the same work through the C++ library (bench_tetra_library_call).

    PYTHONPATH=build/python/package /usr/bin/python3 bench/python_overhead.py [--build build]

A sphere (icosahedron subdivided --level times) is written to a .meshb file
and meshed at --max-size (the default, 0.05, gives about 500 000 tetrahedra),
the C++ benchmark and this process in turn, --repeat times each; the Python
figure includes reading the result into numpy (points, tetrahedra, tags). Then
10^6 tetrahedra are read into numpy through the package, against the C++
reads one query at a time. Medians of wall time; not run by CI.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import ostrel

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "python"))
import shapes  # noqa: E402


def cpp_medians(build, surface_path, max_size, repeat, read_path, which):
    program = os.path.join(build, "bench", "bench_tetra_library_call")
    env = dict(os.environ, OSTREL_BENCH_TETRA_INPUT=surface_path,
               OSTREL_BENCH_TETRA_MAX_SIZE=repr(max_size), OSTREL_BENCH_READ_INPUT=read_path)
    out = subprocess.run([program, f"--benchmark_filter={which}",
                          f"--benchmark_repetitions={repeat}",
                          "--benchmark_min_time=0.000001", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type", "iteration") == "iteration":
            # Milliseconds per iteration, tetrahedra per run.
            runs.setdefault(b["run_name"].split("/")[0], []).append((b["real_time"],
                                                                     b["tetrahedra"]))
    return {name: (statistics.median(t for t, _ in r) / 1e3, r[0][1]) for name, r in runs.items()}


def python_tetra(surface, max_size):
    start = time.perf_counter()
    volume = ostrel.tetra(surface, max_size=max_size, progress=False)
    ran = time.perf_counter()
    arrays = volume.points, volume.cells["tetra"], volume.tags["tetra"]
    end = time.perf_counter()
    return end - start, volume, arrays, end - ran


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--level", type=int, default=4)
    parser.add_argument("--max-size", type=float, default=0.05)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--reads", type=int, default=10 ** 6)
    args = parser.parse_args()

    points, triangles = shapes.sphere(1.0, args.level)
    surface = ostrel.Mesh.from_arrays(points, triangles=triangles)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "sphere.meshb")
        surface.write(path)
        surface = ostrel.read(path)
        # C++ and Python runs alternate, so that a change of the machine's
        # load falls on both alike.
        runs, cpp_runs = [], []
        for _ in range(args.repeat):
            cpp_runs.append(cpp_medians(args.build, path, args.max_size, 1, "",
                                        "tetra_call")["tetra_call"])
            runs.append(python_tetra(surface, args.max_size))
        volume = runs[0][1]
        # 10^6 elements: the result's tetrahedra repeated, read back into numpy
        # here and by the C++ queries from the same file.
        cells = np.resize(volume.cells["tetra"], (args.reads, 4))
        big = ostrel.Mesh.from_arrays(volume.points, tetrahedra=cells)
        big_path = os.path.join(folder, "big.meshb")
        big.write(big_path)
        big = ostrel.read(big_path)
        cpp = cpp_medians(args.build, path, args.max_size, args.repeat, big_path,
                          "tetrahedron_reads")
    cpp_seconds = statistics.median(t for t, _ in cpp_runs)
    tetrahedra = cpp_runs[0][1]
    py_seconds = statistics.median(r[0] for r in runs)
    assert len(volume.cells["tetra"]) == tetrahedra
    convert = statistics.median(r[3] for r in runs)
    print(f"tetra, {tetrahedra:.0f} tetrahedra: C++ {cpp_seconds:.3f} s, Python with numpy "
          f"{py_seconds:.3f} s, overhead {100 * (py_seconds / cpp_seconds - 1):+.2f} % "
          f"(of which reading the result into numpy {convert * 1e3:.1f} ms, "
          f"{100 * convert / cpp_seconds:.2f} % of the C++ call)")

    times = []
    for _ in range(args.repeat):
        start = time.perf_counter()
        read = big._mesh.cells("tetra")  # what Mesh.cells reads on first use
        times.append(time.perf_counter() - start)
    assert np.array_equal(read, cells)
    py_read = statistics.median(times) / args.reads
    cpp_read = cpp["tetrahedron_reads"][0] / cpp["tetrahedron_reads"][1]
    print(f"reading tetrahedra into numpy, {args.reads} elements: {1e9 * py_read:.1f} ns each "
          f"({statistics.median(times) * 1e3:.1f} ms); C++ queries {1e9 * cpp_read:.1f} ns each; "
          f"overhead {100 * (py_read / cpp_read - 1):+.1f} %")


if __name__ == "__main__":
    main()
