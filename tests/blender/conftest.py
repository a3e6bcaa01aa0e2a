"""The add-on registered once in this Blender, a clean scene for every test, and the files
the tests import."""

import json
import os
import subprocess
import sys

import bpy
import numpy as np
import pytest

import hyxel

ADDON_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "blender")


@pytest.fixture(scope="session", autouse=True)
def addon():
    sys.path.insert(0, os.path.abspath(ADDON_FOLDER))
    import hyxel_caches
    hyxel_caches.register()
    yield hyxel_caches
    hyxel_caches.unregister()


@pytest.fixture(autouse=True)
def clean_scene():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)
    scene = bpy.context.scene
    scene.frame_set(1)
    yield scene


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory):
    folder = tmp_path_factory.mktemp("fixtures")
    writer = os.environ.get("HYXEL_PYTHON_FIXTURES")
    if not writer:
        pytest.fail("HYXEL_PYTHON_FIXTURES is not set: run the tests through ctest")
    subprocess.run([writer, str(folder)], check=True)
    with open(folder / "expected.json", encoding="utf-8") as handle:
        return folder, json.load(handle)


def particle_positions(f, n):
    positions = np.zeros((n, 3), np.float32)
    positions[:, 0] = np.arange(n)
    positions[:, 1] = f
    return positions


@pytest.fixture
def drops(tmp_path):
    """drop_00001.bin to drop_00005.bin: frame f holds 10 + f particles, particle i at
    (i, f, 0) with velocity (f, 0, 1), force (1, 2, 3) and density i, ids 0 to n - 1."""
    for f in range(1, 6):
        n = 10 + f
        velocity = np.tile(np.array([f, 0, 1], np.float32), (n, 1))
        hyxel.write_particles(str(tmp_path / ("drop_%05d.bin" % f)),
                              {"position": particle_positions(f, n), "velocity": velocity,
                               "force": np.tile(np.array([1, 2, 3], np.float32), (n, 1)),
                               "density": np.arange(n, dtype=np.float32)},
                              {"frame": f, "fps": 24})
    return tmp_path


def points(obj):
    mesh = obj.data
    values = np.empty(len(mesh.vertices) * 3, np.float32)
    mesh.vertices.foreach_get("co", values)
    return values.reshape(-1, 3)


def attribute(obj, name):
    data = obj.data.attributes[name]
    width = {"FLOAT_VECTOR": 3, "FLOAT2": 2}.get(data.data_type, 1)
    dtype = {"INT": np.int32, "BOOLEAN": np.bool_}.get(data.data_type, np.float32)
    values = np.empty(len(data.data) * width, dtype)
    data.data.foreach_get("vector" if width > 1 else "value", values)
    return values.reshape(-1, width) if width > 1 else values
