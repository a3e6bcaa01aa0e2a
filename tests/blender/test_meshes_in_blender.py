"""A mesh sequence imported into Blender: triangles, the UV layer, velocities, speeds and
weights per scene frame."""

import numpy as np

import bpy
import hyxel

from conftest import attribute, points


def write_surfaces(folder):
    """surface_0001.bin to surface_0003.bin: frame f has f + 2 vertices in a strip and f
    triangles, texture (i/10, f/10, 0), velocity (0, 0, f) and two weights."""
    for f in range(1, 4):
        v = f + 2
        vertices = np.array([[i, f, i % 2] for i in range(v)], np.float32)
        faces = np.array([[i, i + 1, i + 2] for i in range(f)])
        texture = np.array([[i / 10, f / 10, 0] for i in range(v)], np.float32)
        velocity = np.tile(np.array([0, 0, f], np.float32), (v, 1))
        weights = np.array([[0.25, 0.75]] * v, np.float32)
        hyxel.write_mesh(str(folder / ("surface_%04d.bin" % f)), vertices, faces,
                         texture=texture, velocity=velocity, weights=weights)


def corner_uvs(obj, name):
    layer = obj.data.uv_layers[name]
    values = np.empty(len(layer.data) * 2, np.float32)
    layer.data.foreach_get("uv", values)
    return values.reshape(-1, 2)


def test_mesh_frames_with_uvs_and_maps(tmp_path, clean_scene):
    write_surfaces(tmp_path)
    assert bpy.ops.hyxel.import_mesh(filepath=str(tmp_path / "surface_0002.bin"),
                                     convert_axes=False) == {"FINISHED"}
    obj = bpy.context.active_object
    for f in (3, 1, 2):
        clean_scene.frame_set(f)
        mesh = obj.data
        assert len(mesh.polygons) == f and len(mesh.vertices) == f + 2
        assert all(len(p.vertices) == 3 for p in mesh.polygons)
        assert [list(p.vertices) for p in mesh.polygons] == [[i, i + 1, i + 2] for i in range(f)]
        np.testing.assert_array_equal(points(obj)[:, 1], np.full(f + 2, f))
        loops = np.array([loop.vertex_index for loop in mesh.loops])
        np.testing.assert_allclose(corner_uvs(obj, "HX_Mesh_UV"),
                                   np.stack([loops / 10, np.full(len(loops), f / 10)], axis=1),
                                   rtol=1e-6)
        np.testing.assert_array_equal(attribute(obj, "velocity"), np.tile([0, 0, f], (f + 2, 1)))
        np.testing.assert_array_equal(attribute(obj, "HX_Mesh_Speed"), np.full(f + 2, f))
        np.testing.assert_array_equal(attribute(obj, "HX_Mesh_Weight_0"), np.full(f + 2, 0.25))
        np.testing.assert_array_equal(attribute(obj, "HX_Mesh_Weight_1"), np.full(f + 2, 0.75))


def test_md_frame_with_its_channels(fixtures, clean_scene):
    folder, expected = fixtures
    want = expected["md"]
    assert bpy.ops.hyxel.import_mesh(filepath=str(folder / want["file"]), convert_axes=False) == {"FINISHED"}
    obj = bpy.context.active_object
    clean_scene.frame_set(0)  # a name without frame digits names one file at frame 0
    assert [list(p.vertices) for p in obj.data.polygons] == want["faces"]
    np.testing.assert_array_equal(attribute(obj, "density"), want["attributes"]["density"])
    # MD files keep the host's downward v: Blender's is 1 - v.
    texture = np.array(want["attributes"]["texture"], np.float32)
    loops = np.array([loop.vertex_index for loop in obj.data.loops])
    np.testing.assert_allclose(corner_uvs(obj, "HX_Mesh_UV"),
                               np.stack([texture[loops, 0], 1 - texture[loops, 1]], axis=1),
                               rtol=1e-6)
