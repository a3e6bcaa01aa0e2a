"""A particle sequence imported into Blender: points and attributes per scene frame, the
importer's rules, and frames that are missing or bad."""

import numpy as np
import pytest

import bpy
import hyxel

from conftest import attribute, particle_positions, points


def import_drops(folder, **options):
    """The drops as stored, every field loaded, unless the options say otherwise."""
    options = {"convert_axes": False, "all_fields": True, **options}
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


def test_default_fields_are_position_velocity_and_id(drops, clean_scene):
    obj = import_drops(drops, all_fields=False)
    clean_scene.frame_set(2)
    names = {a.name for a in obj.data.attributes if not a.name.startswith(".")}
    assert names == {"velocity", "id"}
    np.testing.assert_array_equal(attribute(obj, "velocity"), np.tile([2, 0, 1], (12, 1)))
    obj.hyxel_cache.fields = {"density"}
    names = {a.name for a in obj.data.attributes if not a.name.startswith(".")}
    assert names == {"density"}
    np.testing.assert_array_equal(attribute(obj, "density"), np.arange(12))


def test_undo_and_redo_bring_back_what_the_settings_say(drops):
    obj = import_drops(drops)
    name = obj.name
    bpy.ops.ed.undo_push(message="imported")
    obj.hyxel_cache.load_percent = 25.0
    bpy.ops.ed.undo_push(message="load percentage")
    assert len(obj.data.vertices) == 3  # ids 0, 4, 8 of frame 1
    bpy.ops.ed.undo()
    obj, scene = bpy.data.objects[name], bpy.context.scene  # undo gives new data blocks
    assert obj.hyxel_cache.load_percent == 100.0
    for f in (2, 3):
        scene.frame_set(f)
        assert len(obj.data.vertices) == 10 + f
    bpy.ops.ed.redo()
    obj, scene = bpy.data.objects[name], bpy.context.scene
    assert obj.hyxel_cache.load_percent == 25.0
    scene.frame_set(4)
    np.testing.assert_array_equal(attribute(obj, "id"), [0, 4, 8, 12])


def test_a_frame_that_shows_nothing_says_why(drops, clean_scene):
    # A gap after frame 4: frame 7 is on disk but not part of the sequence.
    (drops / "drop_00004.bin").rename(drops / "drop_00007.bin")
    obj = import_drops(drops)
    clean_scene.frame_set(7)
    assert len(obj.data.vertices) == 0 and obj.hyxel_cache.file_frame == -1
    assert obj.hyxel_cache.status == ("frame 7 is after the sequence drop_00001.bin to "
                                      "drop_00003.bin (%s is missing)" % (drops / "drop_00004.bin"))
    clean_scene.frame_set(0)
    assert obj.hyxel_cache.status == ("frame 0 is before the sequence drop_00001.bin to "
                                      "drop_00003.bin (%s is missing)" % (drops / "drop_00000.bin"))
    clean_scene.frame_set(2)
    assert obj.hyxel_cache.status == "" and len(obj.data.vertices) == 12


def test_a_file_without_a_frame_number_is_shown_at_every_frame(tmp_path, clean_scene):
    hyxel.write_particles(str(tmp_path / "still.bin"),
                          {"position": particle_positions(9, 4)}, {"frame": 9})
    clean_scene.frame_start, clean_scene.frame_end = 1, 250
    bpy.ops.hyxel.import_particles(filepath=str(tmp_path / "still.bin"), convert_axes=False)
    obj = bpy.context.active_object
    assert (clean_scene.frame_start, clean_scene.frame_end) == (1, 250)  # a still sets no range
    for f in (1, 0, 120):
        clean_scene.frame_set(f)
        np.testing.assert_array_equal(points(obj), particle_positions(9, 4))
        assert obj.hyxel_cache.status == ""


@pytest.mark.parametrize("options, start, end", [
    ({}, 1, 5), ({"frame_offset": 2}, 3, 5), ({"frame_offset": -1}, 1, 4),
    ({"set_frame_range": False}, 100, 200)])
def test_import_sets_the_scene_frame_range(drops, clean_scene, options, start, end):
    clean_scene.frame_start, clean_scene.frame_end = 100, 200
    import_drops(drops, **options)
    assert (clean_scene.frame_start, clean_scene.frame_end) == (start, end)


@pytest.mark.parametrize("options, turn", [
    ({}, [[1, 0, 0], [0, 0, -1], [0, 1, 0]]),  # Y-up files stand up in Blender's Z-up
    ({"axis_forward": "Y", "axis_up": "Z"}, np.eye(3)),
    ({"convert_axes": False, "axis_forward": "X"}, np.eye(3)),
    ({"axis_forward": "X", "axis_up": "Y"}, [[0, 0, 1], [1, 0, 0], [0, 1, 0]]),
])
def test_axes_turn_positions_and_vector_fields(drops, clean_scene, options, turn):
    obj = import_drops(drops, scale=2.0, **{"convert_axes": True, **options})
    clean_scene.frame_set(3)
    turn = np.array(turn, np.float32)
    np.testing.assert_array_equal(points(obj), particle_positions(3, 13) @ turn.T * 2)
    np.testing.assert_array_equal(attribute(obj, "velocity"),
                                  np.tile(np.array([3, 0, 1], np.float32) @ turn.T * 2, (13, 1)))
    np.testing.assert_array_equal(attribute(obj, "force"),
                                  np.tile(np.array([1, 2, 3], np.float32) @ turn.T, (13, 1)))
    np.testing.assert_array_equal(attribute(obj, "density"), np.arange(13))  # not turned


def test_reading_ahead_shows_each_frame_it_is_asked_for(drops, clean_scene, monkeypatch):
    from hyxel_caches import playback
    monkeypatch.setattr(playback, "READ_AHEAD_FROM", 0)  # read ahead whatever the size
    (drops / "drop_00004.bin").write_bytes(b"\xda\xba\xfa\x00" + b"\x00" * 100)
    obj = import_drops(drops, all_fields=False)
    assert obj.hyxel_cache.read_ahead
    for f in (1, 2, 3, 4, 5, 4, 3, 2, 1, 3, 5):
        clean_scene.frame_set(f)
        if f == 4:
            assert len(obj.data.vertices) == 0
            assert obj.hyxel_cache.status.startswith(str(drops / "drop_00004.bin") + ": ")
        else:
            assert obj.hyxel_cache.status == "" and obj.hyxel_cache.file_frame == f
            np.testing.assert_array_equal(points(obj), particle_positions(f, 10 + f))
            np.testing.assert_array_equal(attribute(obj, "velocity"), np.tile([f, 0, 1], (10 + f, 1)))


def test_values_that_stay_from_frame_to_frame_are_exact_in_every_frame(tmp_path, clean_scene):
    # Four particles in every frame with the same 64-bit ids; the positions of frame 3
    # differ from the others, the density of frame 2 only in the sign of a zero.
    ids = np.array([1, 2, 3, (1 << 40) + 4], np.int64)
    density = {f: np.array([-0.0, 1, 2, 3], np.float32) for f in (1, 3)}
    density[2] = np.array([0.0, 1, 2, 3], np.float32)
    position = {f: np.arange(12, dtype=np.float32).reshape(4, 3) for f in (1, 2)}
    position[3] = position[1] + 1
    for f in (1, 2, 3):
        hyxel.write_particles(str(tmp_path / ("keep_%05d.bin" % f)),
                              {"position": position[f], "id": ids, "density": density[f],
                               "velocity": np.full((4, 3), f, np.float32)}, {"frame": f})
    bpy.ops.hyxel.import_particles(filepath=str(tmp_path / "keep_00001.bin"), all_fields=True,
                                   convert_axes=False)
    obj = bpy.context.active_object
    for f in (1, 2, 3, 3, 2, 1, 3):
        clean_scene.frame_set(f)
        assert obj.hyxel_cache.file_frame == f and obj.hyxel_cache.status == ""
        np.testing.assert_array_equal(points(obj), position[f])
        assert attribute(obj, "density").tobytes() == density[f].tobytes()
        np.testing.assert_array_equal(attribute(obj, "velocity"), np.full((4, 3), f))
        np.testing.assert_array_equal(attribute(obj, "id"), ids.astype(np.int32))
        np.testing.assert_array_equal(attribute(obj, "id_high_word"), ids >> 32)
        # What Blender evaluated follows, also after a frame that changed nothing.
        evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get()).data
        shown = np.empty(12, np.float32)
        evaluated.vertices.foreach_get("co", shown)
        np.testing.assert_array_equal(shown.reshape(4, 3), position[f])
