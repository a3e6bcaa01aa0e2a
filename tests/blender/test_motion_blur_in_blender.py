"""Cycles' motion blur on imported sequences: a particle (as points, through Mesh to Points)
and a mesh moving 24 file units per second along X, rendered on the CPU at 24 frames per
second with a shutter of almost nothing and of one frame: the streak grows by the distance
travelled in one frame, 1 Blender unit, which proves the velocity attribute reaches Cycles
named and scaled as it reads it (Blender units per second)."""

import numpy as np
import pytest

import bpy
import hyxel

from test_export_in_blender import add_mesh_to_points

PIXELS = 64
PIXELS_PER_UNIT = PIXELS / 4  # an orthographic camera 4 units wide


def render_scene(scene, tmp_path):
    for obj in [o for o in bpy.data.objects if o.type in ("CAMERA", "LIGHT")]:
        bpy.data.objects.remove(obj)
    camera = bpy.data.objects.new("camera", bpy.data.cameras.new("camera"))
    camera.data.type, camera.data.ortho_scale = "ORTHO", 4.0
    camera.location = (0, 0, 10)  # looking down at Blender's XY plane
    scene.collection.objects.link(camera)
    scene.camera = camera
    scene.world = bpy.data.worlds.new("black")
    scene.world.color = (0, 0, 0)
    scene.render.engine = "CYCLES"
    scene.cycles.device, scene.cycles.samples, scene.cycles.use_denoising = "CPU", 16, False
    scene.render.resolution_x = scene.render.resolution_y = PIXELS
    scene.render.resolution_percentage = 100
    scene.render.fps, scene.render.fps_base = 24, 1.0
    scene.render.use_motion_blur = True
    scene.render.filepath = str(tmp_path / "render.png")


def lit_width(scene, shutter):
    """The width in pixels of what the render shows, summed over its rows."""
    scene.render.motion_blur_shutter = shutter
    bpy.ops.render.render(write_still=True)
    image = bpy.data.images.load(scene.render.filepath, check_existing=False)
    pixels = np.array(image.pixels[:]).reshape(PIXELS, PIXELS, 4)[:, :, 0]
    bpy.data.images.remove(image)
    columns = np.nonzero(pixels.max(axis=0) > 0.02)[0]
    assert len(columns), "nothing rendered"
    return columns.max() - columns.min() + 1


def emissive(obj):
    """A glowing material on the object, and on the points its Mesh to Points makes."""
    material = bpy.data.materials.new("glow")
    material.use_nodes = True
    nodes = material.node_tree.nodes
    nodes.clear()
    glow, out = nodes.new("ShaderNodeEmission"), nodes.new("ShaderNodeOutputMaterial")
    glow.inputs["Strength"].default_value = 5.0
    material.node_tree.links.new(glow.outputs[0], out.inputs[0])
    obj.data.materials.append(material)
    for modifier in obj.modifiers:
        tree = modifier.node_group
        to_points, sink = tree.nodes["Mesh to Points"], tree.nodes["Group Output"]
        set_material = tree.nodes.new("GeometryNodeSetMaterial")
        set_material.inputs["Material"].default_value = material
        tree.links.new(to_points.outputs["Points"], set_material.inputs["Geometry"])
        tree.links.new(set_material.outputs["Geometry"], sink.inputs[0])


def particle_sequence(folder):
    for f in (1, 2):
        hyxel.write_particles(str(folder / ("blur_%05d.bin" % f)),
                              {"position": [[(f - 1) / 24.0 - 0.5, 0, 0]],
                               "velocity": [[24.0, 0, 0]]}, {"frame": f, "fps": 24})
    assert bpy.ops.hyxel.import_particles(filepath=str(folder / "blur_00001.bin")) == {"FINISHED"}
    obj = bpy.context.active_object
    add_mesh_to_points(obj)
    obj.modifiers[-1].node_group.nodes["Mesh to Points"].inputs["Radius"].default_value = 0.15
    return obj


def mesh_sequence(folder):
    # The mesh lies in the files' XZ plane, which is Blender's XY plane the camera sees.
    for f in (1, 2):
        # A small triangle, and one more vertex than faces use in frame 2, so that the
        # topology changes and only the velocities can tell Cycles how it moves.
        vertices = [[-0.6, 0, 0.2], [-0.3, 0, 0.2], [-0.45, 0, -0.2]] + [[-0.45, 0, 0]] * (f - 1)
        hyxel.write_mesh(str(folder / ("sheet_%04d.bin" % f)), np.array(vertices, np.float32),
                         np.array([[0, 1, 2]]), velocity=np.tile([24.0, 0, 0], (len(vertices), 1)))
    assert bpy.ops.hyxel.import_mesh(filepath=str(folder / "sheet_0001.bin")) == {"FINISHED"}
    return bpy.context.active_object


@pytest.mark.parametrize("make", [particle_sequence, mesh_sequence])
def test_motion_blur_follows_the_velocities(tmp_path, clean_scene, make):
    obj = make(tmp_path)
    emissive(obj)
    render_scene(clean_scene, tmp_path)
    clean_scene.frame_set(1)
    still = lit_width(clean_scene, 0.001)
    blurred = lit_width(clean_scene, 1.0)
    assert blurred - still == pytest.approx(PIXELS_PER_UNIT, abs=3)
