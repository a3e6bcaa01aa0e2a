"""A particle sequence imported into Blender: points and attributes per scene frame, the
importer's rules, and frames that are missing or bad."""

import numpy as np
import pytest

import bpy

from conftest import attribute, particle_positions, points


def import_drops(folder, **options):
    result = bpy.ops.hyxel.import_particles(filepath=str(folder / "drop_00003.bin"), **options)
    assert result == {"FINISHED"}
    return bpy.context.active_object


def test_points_and_attributes_follow_the_scene_frame(drops, clean_scene):
    obj = import_drops(drops)
    assert obj.hyxel_cache.kind == "PARTICLES"
    for f in (1, 4, 2, 5):
        clean_scene.frame_set(f)
        n = 10 + f
        assert obj.hyxel_cache.file_frame == f and obj.hyxel_cache.status == ""
        np.testing.assert_array_equal(points(obj), particle_positions(f, n))
        np.testing.assert_array_equal(attribute(obj, "velocity"), np.tile([f, 0, 1], (n, 1)))
        assert obj.data.attributes["velocity"].data_type == "FLOAT_VECTOR"
        np.testing.assert_array_equal(attribute(obj, "density"), np.arange(n))
        np.testing.assert_array_equal(attribute(obj, "id"), np.arange(n))
        # A field named like Blender's own data keeps a prefix.
        assert "hx_normal" in obj.data.attributes
    clean_scene.frame_set(6)  # after the range: nothing
    assert len(obj.data.vertices) == 0 and obj.hyxel_cache.file_frame == -1


@pytest.mark.parametrize(
    "settings, scene_frame, file_frame",
    [
        ({"frame_offset": 1}, 3, 2),
        ({"frame_offset": -2}, 3, 5),
        ({"frame_offset": 1}, 1, None),
        ({"reverse": True}, 2, 4),
        ({"reverse": True}, 5, 1),
        ({"hold_last": True}, 9, 5),
        ({"hold_last": True, "reverse": True}, 9, 1),
        ({}, 9, None),
    ],
)
def test_importer_rules(drops, clean_scene, settings, scene_frame, file_frame):
    obj = import_drops(drops)
    for name, value in settings.items():
        setattr(obj.hyxel_cache, name, value)
    clean_scene.frame_set(scene_frame)
    if file_frame is None:
        assert len(obj.data.vertices) == 0
    else:
        assert len(obj.data.vertices) == 10 + file_frame
        assert points(obj)[0, 1] == file_frame
    assert obj.hyxel_cache.file_frame == (-1 if file_frame is None else file_frame)


def test_freeze_keeps_the_frame_shown(drops, clean_scene):
    obj = import_drops(drops)
    clean_scene.frame_set(2)
    obj.hyxel_cache.freeze = True
    clean_scene.frame_set(4)
    assert len(obj.data.vertices) == 12
    obj.hyxel_cache.freeze = False
    clean_scene.frame_set(4)
    assert len(obj.data.vertices) == 14


def test_load_percentage_by_id_and_scale(drops, clean_scene):
    obj = import_drops(drops, load_percent=50.0, scale=2.0)
    clean_scene.frame_set(4)
    ids = attribute(obj, "id")
    np.testing.assert_array_equal(ids, np.arange(0, 14, 2))
    np.testing.assert_array_equal(points(obj), particle_positions(4, 14)[ids] * 2)
    np.testing.assert_array_equal(attribute(obj, "velocity"), np.tile([4, 0, 1], (7, 1)) * 2)


def test_missing_and_bad_frames_empty_the_points_and_name_the_file(drops, clean_scene):
    obj = import_drops(drops)
    (drops / "drop_00004.bin").unlink()
    (drops / "drop_00002.bin").write_bytes(b"\xda\xba\xfa\x00" + b"\x00" * 100)
    clean_scene.frame_set(4)
    assert len(obj.data.vertices) == 0
    assert str(drops / "drop_00004.bin") in obj.hyxel_cache.status
    assert "does not open" in obj.hyxel_cache.status
    clean_scene.frame_set(2)
    assert len(obj.data.vertices) == 0
    assert obj.hyxel_cache.status.startswith(str(drops / "drop_00002.bin") + ": ")
    clean_scene.frame_set(5)
    assert len(obj.data.vertices) == 15 and obj.hyxel_cache.status == ""


def test_all_frames_are_loaded_at_once(drops, clean_scene):
    obj = import_drops(drops, cache_mode="ALL")
    for f in range(1, 6):
        (drops / ("drop_%05d.bin" % f)).unlink()
    for f in (5, 1, 3):
        clean_scene.frame_set(f)
        assert len(obj.data.vertices) == 10 + f


def test_a_file_that_is_not_a_particle_sequence_is_refused(fixtures, clean_scene):
    folder, _ = fixtures
    with pytest.raises(RuntimeError, match="mesh_bin"):
        bpy.ops.hyxel.import_particles(filepath=str(folder / "mesh.bin"))
    assert not bpy.data.objects
