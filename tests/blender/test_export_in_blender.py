"""Export from Blender over a frame range, read back with the module."""

import numpy as np

import bpy
import hyxel

from conftest import particle_positions


def test_point_cloud_to_particle_bin_sequence(drops, tmp_path, clean_scene):
    bpy.ops.hyxel.import_particles(filepath=str(drops / "drop_00001.bin"), all_fields=True)
    out = tmp_path / "out"
    out.mkdir()
    result = bpy.ops.hyxel.export(filepath=str(out / "copy_.bin"), frame_start=2, frame_end=4,
                                  scale=2.0)
    assert result == {"FINISHED"}
    sequence = hyxel.Sequence(str(out / "copy_00002.bin"))
    assert (sequence.first_frame, sequence.last_frame) == (2, 4)
    for f in range(2, 5):
        frame = sequence[f]
        n = 10 + f
        np.testing.assert_array_equal(frame.columns["position"], particle_positions(f, n) / 2)
        np.testing.assert_array_equal(frame.columns["velocity"], np.tile([f, 0, 1], (n, 1)) / 2)
        np.testing.assert_array_equal(frame.columns["density"], np.arange(n))
        np.testing.assert_array_equal(frame.columns["id"], np.arange(n))
        assert frame.header["frame"] == f
    assert "3 frames written" in clean_scene.hyxel_export.report


def test_mesh_to_mesh_bin_sequence(tmp_path, clean_scene):
    bpy.ops.mesh.primitive_cube_add(size=2.0, location=(1, 2, 3))
    cube = bpy.context.active_object
    result = bpy.ops.hyxel.export(filepath=str(tmp_path / "cube_.bin"), frame_start=1, frame_end=2,
                                  convert_axes=False)
    assert result == {"FINISHED"}
    mesh = hyxel.read_mesh(str(tmp_path / "cube_00002.bin"))
    assert mesh.vertices.shape == (8, 3) and mesh.faces.shape == (12, 3)
    world = np.array([(cube.matrix_world @ v.co)[:] for v in cube.data.vertices], np.float32)
    np.testing.assert_allclose(mesh.vertices, world)
    assert set(np.unique(mesh.faces)) == set(range(8))
    assert "texture" in mesh.attributes  # the cube's UV map


def test_frames_that_cannot_be_written_are_reported(drops, tmp_path, clean_scene):
    bpy.ops.hyxel.import_particles(filepath=str(drops / "drop_00001.bin"))
    missing = tmp_path / "no" / "such" / "folder"
    result = bpy.ops.hyxel.export(filepath=str(missing / "x_.bin"), frame_start=1, frame_end=2)
    assert result == {"CANCELLED"}
    report = clean_scene.hyxel_export.report
    assert "0 frames written" in report and "2 not written" in report
    assert "frame 1: " + str(missing / "x_00001.bin") in report
    assert "frame 2: " + str(missing / "x_00002.bin") in report
