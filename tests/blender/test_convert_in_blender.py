"""Mesh frames converted by `hyxel convert` and opened with Blender's own OBJ and glTF
importers give every vertex the UV that the add-on gives it for the same frame."""

import os
import subprocess

import bpy
import numpy as np
import pytest

import hyxel


def write_wave(folder):
    """wave_0001.bin: four vertices at distinct places with distinct texture values."""
    vertices = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0.5]], np.float32)
    faces = np.array([[0, 1, 2], [1, 3, 2]])
    texture = np.array([[0.1, 0.2, 0], [0.9, 0.3, 0], [0.2, 0.7, 0], [0.8, 0.95, 0]], np.float32)
    path = folder / "wave_0001.bin"
    hyxel.write_mesh(str(path), vertices, faces, texture=texture)
    return path, 1


def uv_by_position(obj, from_y_up):
    """Each vertex's UV keyed by its position in the frame file's axes (a Y-up importer,
    ours by default, turned (x, y, z) into Blender's (x, -z, y)); every corner of a vertex
    has one UV."""
    mesh = obj.data
    world = np.array([obj.matrix_world @ v.co for v in mesh.vertices])
    if from_y_up:
        world = np.stack([world[:, 0], world[:, 2], -world[:, 1]], axis=1)
    uvs = {}
    layer = mesh.uv_layers.active
    for loop in mesh.loops:
        key = tuple(np.round(world[loop.vertex_index], 4) + 0.0)
        uv = tuple(np.round(layer.data[loop.index].uv, 5))
        assert uvs.setdefault(key, uv) == uv, (key, uvs[key], uv)
    return uvs


def imported(before):
    (obj,) = [o for o in bpy.data.objects if o.name not in before and o.type == "MESH"]
    return obj


@pytest.mark.parametrize("source", ["mesh_bin", "md"])
@pytest.mark.parametrize("extension", [".obj", ".glb"])
def test_converted_uvs_match_the_addon(tmp_path, fixtures, clean_scene, monkeypatch, source,
                                      extension):
    # The glTF importer of this Blender still asks numpy for the alias it has since dropped.
    monkeypatch.setattr(np, "bool", np.bool_, raising=False)
    if source == "mesh_bin":
        path, frame = write_wave(tmp_path)
    else:
        folder, expected = fixtures
        path, frame = folder / expected["md"]["file"], 0
    converted = tmp_path / ("converted" + extension)
    subprocess.run([os.environ["HYXEL_EXECUTABLE"], "convert", str(path), str(converted)],
                   check=True)

    assert bpy.ops.hyxel.import_mesh(filepath=str(path)) == {"FINISHED"}
    clean_scene.frame_set(frame)
    ours = uv_by_position(bpy.context.active_object, True)  # the add-on turns Y-up files too

    before = set(bpy.data.objects.keys())
    if extension == ".obj":
        assert bpy.ops.wm.obj_import(filepath=str(converted)) == {"FINISHED"}
    else:
        assert bpy.ops.import_scene.gltf(filepath=str(converted)) == {"FINISHED"}
    theirs = uv_by_position(imported(before), True)
    assert len(ours) >= 3
    assert theirs == ours
