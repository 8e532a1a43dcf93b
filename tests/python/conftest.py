"""Fixtures of the ostrel package's tests: a sphere surface, and a check that
a test leaves no engine object behind."""

import gc

import numpy as np
import pytest

import ostrel
import _ostrel_testing as engine
import shapes

ENGINE_OBJECTS = ("context", "mesh", "session")


def live_objects():
    gc.collect()
    return {kind: engine.live_count(kind) for kind in ENGINE_OBJECTS}


@pytest.fixture
def sphere():
    """(points, triangles) of a closed unit sphere, 320 triangles."""
    return shapes.sphere(1.0, 2)


@pytest.fixture
def sphere_mesh(sphere):
    points, triangles = sphere
    return ostrel.Mesh.from_arrays(points, triangles=triangles,
                                   tags=np.full(len(triangles), 7))


@pytest.fixture
def no_engine_leak():
    """Fails the test if engine objects it made outlive it."""
    before = live_objects()
    yield
    assert live_objects() == before


@pytest.fixture
def injected():
    """Arms engine failures through the test control; disarmed after the test."""
    yield engine.fail_next
    engine.reset()
