"""Export from Blender over a frame range, read back with the module."""

import numpy as np
import pytest

import bpy
import hyxel

from conftest import attribute, particle_positions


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


def add_mesh_to_points(obj):
    tree = bpy.data.node_groups.new("to points", "GeometryNodeTree")
    tree.inputs.new("NodeSocketGeometry", "Geometry")
    tree.outputs.new("NodeSocketGeometry", "Geometry")
    source, sink = tree.nodes.new("NodeGroupInput"), tree.nodes.new("NodeGroupOutput")
    to_points = tree.nodes.new("GeometryNodeMeshToPoints")
    tree.links.new(source.outputs[0], to_points.inputs["Mesh"])
    tree.links.new(to_points.outputs["Points"], sink.inputs[0])
    obj.modifiers.new("to points", "NODES").node_group = tree


def test_what_geometry_nodes_make_is_exported(drops, tmp_path, clean_scene):
    bpy.ops.hyxel.import_particles(filepath=str(drops / "drop_00001.bin"), all_fields=True)
    obj = bpy.context.active_object
    add_mesh_to_points(obj)
    obj.location = (0, 0, 5)
    assert bpy.ops.hyxel.export(filepath=str(tmp_path / "pts_.bin"), frame_start=2,
                                frame_end=3) == {"FINISHED"}
    for f in (2, 3):
        frame = hyxel.read_particles(str(tmp_path / ("pts_%05d.bin" % f)))
        n = 10 + f
        assert frame.header["particleCount"] == n
        # Blender's +5 on Z is the files' +5 on Y.
        np.testing.assert_array_equal(frame.columns["position"], particle_positions(f, n) + [0, 5, 0])
        np.testing.assert_array_equal(frame.columns["velocity"], np.tile([f, 0, 1], (n, 1)))
        np.testing.assert_array_equal(frame.columns["density"], np.arange(n))
        np.testing.assert_array_equal(frame.columns["id"], np.arange(n))


def test_an_object_that_shows_nothing_is_refused(drops, tmp_path, clean_scene):
    bpy.ops.hyxel.import_particles(filepath=str(drops / "drop_00001.bin"))
    result = bpy.ops.hyxel.export(filepath=str(tmp_path / "x_.bin"), frame_start=5, frame_end=6)
    assert result == {"FINISHED"}  # frame 5 is written, frame 6 shows nothing
    report = clean_scene.hyxel_export.report
    assert report.startswith("1 frames written") and "frame 6: drop shows no points" in report
    assert not (tmp_path / "x_00006.bin").exists()
    empty = bpy.data.objects.new("empty", bpy.data.meshes.new("empty"))
    clean_scene.collection.objects.link(empty)
    bpy.context.view_layer.objects.active = empty
    result = bpy.ops.hyxel.export(filepath=str(tmp_path / "y_.bin"), frame_start=1, frame_end=2)
    assert result == {"CANCELLED"} and "0 frames written" in clean_scene.hyxel_export.report
    assert not list(tmp_path.glob("y_*"))


def test_ids_beyond_32_bits_come_back_whole(tmp_path, clean_scene):
    ids = np.array([2 ** 40, 2 ** 40 + 3, -5, 2 ** 63 - 1, -(2 ** 63)], np.int64)
    hyxel.write_particles(str(tmp_path / "wide_00001.bin"),
                          {"position": particle_positions(1, 5), "id": ids}, {"frame": 1})
    bpy.ops.hyxel.import_particles(filepath=str(tmp_path / "wide_00001.bin"))
    obj = bpy.context.active_object
    np.testing.assert_array_equal(attribute(obj, "id"), ids.astype(np.int32))
    np.testing.assert_array_equal(attribute(obj, "id_high_word"), (ids >> 32).astype(np.int32))
    assert bpy.ops.hyxel.export(filepath=str(tmp_path / "back_.bin"), frame_start=1,
                                frame_end=1) == {"FINISHED"}
    np.testing.assert_array_equal(
        hyxel.read_particles(str(tmp_path / "back_00001.bin")).columns["id"], ids)


def test_headers_carry_the_statistics_and_the_exporters_defaults(tmp_path, clean_scene):
    rng = np.random.default_rng(7)
    velocity = rng.normal(size=(50, 3)).astype(np.float32)
    pressure = rng.normal(size=50).astype(np.float32)
    hyxel.write_particles(str(tmp_path / "stat_00001.bin"),
                          {"position": rng.normal(size=(50, 3)), "velocity": velocity,
                           "pressure": pressure}, {"frame": 1})
    bpy.ops.hyxel.import_particles(filepath=str(tmp_path / "stat_00001.bin"), all_fields=True)
    bpy.ops.hyxel.export(filepath=str(tmp_path / "out_.bin"), frame_start=1, frame_end=1,
                         scale=2.0)
    frame = hyxel.read_particles(str(tmp_path / "out_00001.bin"))
    header, columns = frame.header, frame.columns
    speed = np.linalg.norm(columns["velocity"].astype(np.float64), axis=1)
    np.testing.assert_allclose(header["speed"], [speed.min(), speed.max(), speed.mean()],
                               rtol=1e-6)
    np.testing.assert_allclose(speed, np.linalg.norm(velocity, axis=1) / 2, rtol=1e-6)
    np.testing.assert_allclose(header["pressure"],
                               [pressure.min(), pressure.max(), pressure.mean()], rtol=1e-5)
    assert header["temperature"] == (0.0, 0.0, 0.0)  # no temperature: 0 for every particle
    assert header["radius"] == pytest.approx(0.1) and header["emitterScale"] == (1, 1, 1)
    assert header["fluidType"] == 5 and header["fps"] == clean_scene.render.fps
