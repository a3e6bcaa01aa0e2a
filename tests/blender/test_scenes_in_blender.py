"""An SD scene imported into Blender: objects with geometry, UVs and a texture material,
their motion baked or followed, vertex-animated objects, and the camera."""

import math

import numpy as np
import pytest

import bpy

from conftest import points


def object_matrix(stored):
    m = np.eye(4)
    m[:3, :] = np.array(stored).reshape(4, 3).T
    return m


def camera_matrix(stored):
    rows = np.array(stored).reshape(4, 4)
    m = np.eye(4)
    m[:3, :3] = rows[:3, :3].T
    m[:3, 3] = rows[:3, 3]
    return m


@pytest.mark.parametrize("motion", ["BAKE", "FOLLOW"])
def test_objects_and_camera_move_with_the_scene(fixtures, clean_scene, motion):
    folder, expected = fixtures
    want = expected["motion"]
    result = bpy.ops.hyxel.import_scene(filepath=str(folder / want["file"]), motion=motion,
                                        convert_axes=False)
    assert result == {"FINISHED"}
    box, wave = bpy.data.objects["Box"], bpy.data.objects["Wave"]
    camera = next(obj for obj in bpy.data.objects if obj.type == "CAMERA")
    assert len(box.data.polygons) == 1 and len(box.data.vertices) == 3
    np.testing.assert_allclose(
        [d.uv[:] for d in box.data.uv_layers["UVMap"].data], [[0, 0], [1, 0], [0, 1]])
    image = box.data.materials[0].node_tree.nodes["Image Texture"].image
    assert image.filepath == str(folder / "box.png")
    # Horizontal field of view 0.8 radians on the camera's sensor.
    assert 2 * math.atan(camera.data.sensor_width / (2 * camera.data.lens)) == pytest.approx(0.8)
    assert camera.data.clip_end == pytest.approx(500.0)
    for k in (3, 1, 4, 2):
        clean_scene.frame_set(k)
        frame = want["frames"][k - 1]
        np.testing.assert_allclose(np.array(box.matrix_world), object_matrix(frame["boxMatrix"]),
                                   atol=1e-5)
        np.testing.assert_allclose(np.array(camera.matrix_world), camera_matrix(frame["cameraMatrix"]),
                                   atol=1e-5)
        depsgraph = bpy.context.evaluated_depsgraph_get()
        evaluated = wave.evaluated_get(depsgraph).to_mesh()
        moved = np.array([v.co[:] for v in evaluated.vertices])
        wave.evaluated_get(depsgraph).to_mesh_clear()
        np.testing.assert_allclose(moved, np.array(frame["waveVertices"]).reshape(-1, 3), atol=1e-6)


@pytest.mark.parametrize("motion", ["BAKE", "FOLLOW"])
def test_frame_offset_shifts_the_scene(fixtures, clean_scene, motion):
    folder, expected = fixtures
    want = expected["motion"]
    bpy.ops.hyxel.import_scene(filepath=str(folder / want["file"]), motion=motion, frame_offset=2,
                               convert_axes=False)
    box = bpy.data.objects["Box"]
    assert (clean_scene.frame_start, clean_scene.frame_end) == (3, 4)  # file frames 1 and 2
    clean_scene.frame_set(4)  # the scene's frames 1 to 4 show file frames from 4 - 2
    np.testing.assert_allclose(np.array(box.matrix_world),
                               object_matrix(want["frames"][1]["boxMatrix"]), atol=1e-5)


def test_a_bad_scene_is_reported(tmp_path, clean_scene):
    path = tmp_path / "cut.sd"
    path.write_bytes(b"scene" + b"\x00" * 40)
    with pytest.raises(RuntimeError, match=str(path)):
        bpy.ops.hyxel.import_scene(filepath=str(path))
    assert not bpy.data.objects
