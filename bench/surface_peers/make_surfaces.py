#!/usr/bin/python3
"""Writes the surfaces the surface meshers are compared on, as OFF files:

  scan.off   an open scan-like height field of about 75,000 triangles:
             stretched cells (3:1), diagonals chosen at random, points
             jittered in the plane and noisy along the height, so it holds
             slivers and needles like a raw scanner export;
  torus.off  a closed torus (radii 1 and 0.4) of about 75,000 triangles,
             jittered, with a little normal noise;
  part.off   a CAD export: a closed cylinder (radius 1, height 1) in
             rings of varying heights, each ring's quads split into two long
             triangles, the caps fans of needles around their centres; its
             two rims are sharp edges.

Usage: make_surfaces.py OUTPUT_DIR [TRIANGLES]
"""
import os
import sys

import numpy as np


def write_off(path, xyz, tris):
    with open(path, "w") as f:
        f.write("OFF\n%d %d 0\n" % (len(xyz), len(tris)))
        np.savetxt(f, xyz, fmt="%.9g")
        np.savetxt(f, np.hstack([np.full((len(tris), 1), 3), tris]), fmt="%d")


def scan(triangles, rng):
    # nx * ny cells, two triangles each, cells three times longer in y.
    ny = max(2, int(np.sqrt(triangles / 6.0)))
    nx = max(2, triangles // (2 * ny))
    hx = 1.0 / nx
    hy = 3.0 * hx
    x, y = np.meshgrid(np.arange(nx + 1) * hx, np.arange(ny + 1) * hy, indexing="ij")
    inner = np.ones_like(x, dtype=bool)
    inner[0, :] = inner[-1, :] = inner[:, 0] = inner[:, -1] = False
    x = x + inner * rng.uniform(-0.4, 0.4, x.shape) * hx
    y = y + inner * rng.uniform(-0.4, 0.4, y.shape) * hy
    z = (0.15 * np.sin(3.0 * x) * np.cos(2.0 * y) + 0.05 * np.sin(11.0 * x + 5.0 * y)
         + rng.normal(0.0, 0.15 * hx, x.shape))
    xyz = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    index = np.arange((nx + 1) * (ny + 1)).reshape(nx + 1, ny + 1)
    a, b = index[:-1, :-1].ravel(), index[1:, :-1].ravel()
    c, d = index[1:, 1:].ravel(), index[:-1, 1:].ravel()
    flip = rng.random(a.shape) < 0.5
    t1 = np.where(flip[:, None], np.stack([a, b, c], 1), np.stack([a, b, d], 1))
    t2 = np.where(flip[:, None], np.stack([a, c, d], 1), np.stack([b, c, d], 1))
    return xyz, np.vstack([t1, t2])


def torus(triangles, rng):
    nv = max(3, int(np.sqrt(triangles / 5.0)))
    nu = max(3, triangles // (2 * nv))
    u, v = np.meshgrid(np.arange(nu), np.arange(nv), indexing="ij")
    u = (u + rng.uniform(-0.45, 0.45, u.shape)) * 2 * np.pi / nu
    v = (v + rng.uniform(-0.45, 0.45, v.shape)) * 2 * np.pi / nv
    r = 0.4 * (1.0 + rng.uniform(-0.02, 0.02, u.shape))
    xyz = np.stack([((1 + r * np.cos(v)) * np.cos(u)).ravel(),
                    ((1 + r * np.cos(v)) * np.sin(u)).ravel(), (r * np.sin(v)).ravel()], 1)
    i, j = np.meshgrid(np.arange(nu), np.arange(nv), indexing="ij")
    a = (i * nv + j).ravel()
    b = (((i + 1) % nu) * nv + j).ravel()
    c = (((i + 1) % nu) * nv + (j + 1) % nv).ravel()
    d = (i * nv + (j + 1) % nv).ravel()
    return xyz, np.vstack([np.stack([a, b, c], 1), np.stack([a, c, d], 1)])


def part(triangles):
    # n segments around, rings of heights growing geometrically from each
    # rim, as an exporter refines near edges; caps fanned from the centre.
    n = max(8, triangles // 20)
    heights = np.array([0, 0.01, 0.03, 0.1, 0.3, 0.7, 0.9, 0.97, 0.99, 1.0])
    angle = 2 * np.pi * np.arange(n) / n
    rings = [np.stack([np.cos(angle), np.sin(angle), np.full(n, h)], 1) for h in heights]
    xyz = np.vstack(rings + [[[0, 0, 0]], [[0, 0, 1]]])
    bottom, top = len(heights) * n, len(heights) * n + 1
    i = np.arange(n)
    j = (i + 1) % n
    tris = []
    for r in range(len(heights) - 1):
        a, b, c, d = r * n + i, r * n + j, (r + 1) * n + j, (r + 1) * n + i
        tris += [np.stack([a, b, c], 1), np.stack([a, c, d], 1)]
    tris.append(np.stack([np.full(n, bottom), j, i], 1))
    last = (len(heights) - 1) * n
    tris.append(np.stack([np.full(n, top), last + i, last + j], 1))
    return xyz, np.vstack(tris)


def main():
    out = sys.argv[1]
    triangles = int(sys.argv[2]) if len(sys.argv) > 2 else 75000
    os.makedirs(out, exist_ok=True)
    rng = np.random.default_rng(7)
    write_off(os.path.join(out, "scan.off"), *scan(triangles, rng))
    write_off(os.path.join(out, "torus.off"), *torus(triangles, rng))
    write_off(os.path.join(out, "part.off"), *part(triangles))


if __name__ == "__main__":
    main()
