"""SD scenes: one Blender object per scene object (geometry, UVs, a material with the
texture path), its motion baked as keyframes or followed at every frame change (vertex-
animated objects as one shape key per frame, or their points moved), and the camera, all
turned from the file's axes into Blender's."""

import math
import os

import bpy
import numpy as np
from mathutils import Matrix

import hyxel

from . import axes, mesh_data


def _turned_matrix(m, turn):
    if turn is not None:
        m[:3, :] = turn @ m[:3, :]
    return Matrix(m.tolist())


def object_matrix(record, scale, turn=None):
    """The world matrix of an object frame record, its offset in Blender units."""
    m = np.array(record["matrix"], dtype=np.float64)
    m[:3, 3] *= scale
    return _turned_matrix(m, turn)


def camera_matrix(record, scale, turn=None):
    """The camera's world matrix: the record's rows hold its axes as Blender's camera wants
    them (it looks along its -Z), its last column the position."""
    stored = np.array(record["matrix"], dtype=np.float64)
    m = np.eye(4)
    m[:3, :3] = stored[:3, :3].T
    m[:3, 3] = stored[:3, 3] * scale
    return _turned_matrix(m, turn)


def focal_length(field_of_view, sensor_width):
    """The lens that gives a horizontal field of view (radians) on the sensor."""
    return sensor_width / (2.0 * math.tan(field_of_view / 2.0))


class SceneEntry:
    """An open SD scene and the frames read from it, for the objects that follow it."""

    def __init__(self, settings):
        self.scene = hyxel.read_scene(bpy.path.abspath(settings.filepath))
        self.frames = {}

    def frame(self, number):
        found = self.frames.get(number)
        if found is None:
            found = self.scene.frame(number)
            self.frames = {number: found}  # the frame shown; every follower of it reads it
        return found


def file_frame(settings, scene, scene_frame):
    return hyxel.map_frame(scene.first_frame, scene.last_frame, settings.frame_offset,
                           settings.reverse, settings.hold_last, scene_frame)


def show(obj, entry, scene_frame):
    """Moves a following object (or the camera) to the scene's frame for `scene_frame`."""
    settings = obj.hyxel_cache
    number = file_frame(settings, entry.scene, scene_frame)
    if number is None:
        settings.file_frame = -1
        return
    frame = entry.frame(number)
    turn = axes.file_to_blender(settings)
    if settings.kind == "SD_CAMERA":
        if frame["camera"] is not None:
            obj.matrix_world = camera_matrix(frame["camera"], settings.scale, turn)
    else:
        record = frame["objects"][settings.object_index]
        if "vertices" in record:
            # Vertex-animated objects carry world positions; their object stays in place.
            obj.matrix_world = Matrix.Identity(4)
            positions = axes.turned(record["vertices"], turn, settings.scale)
            if len(positions) == len(obj.data.vertices):
                obj.data.vertices.foreach_set("co", positions.ravel())
                obj.data.update()
        else:
            obj.matrix_world = object_matrix(record, settings.scale, turn)
    settings.file_frame = number


def _texture_material(name, texture_path, folder):
    material = bpy.data.materials.new(name)
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = nodes.get("Principled BSDF")
    image_node = nodes.new("ShaderNodeTexImage")
    path = texture_path if os.path.isabs(texture_path) else os.path.join(folder, texture_path)
    try:
        image = bpy.data.images.load(path, check_existing=True)
    except RuntimeError:
        # The image is not there (yet): keep its path so it shows once it is.
        image = bpy.data.images.new(os.path.basename(path), 1, 1)
        image.source = "FILE"
        image.filepath = path
    image_node.image = image
    if shader is not None:
        material.node_tree.links.new(image_node.outputs["Color"], shader.inputs["Base Color"])
    return material


def build_object(collection, index, info, scale, folder):
    mesh = bpy.data.meshes.new(info["name"] or "SD Object %d" % index)
    faces = np.asarray(info["faces"])
    mesh_data.set_triangles(mesh, np.asarray(info["vertices"], np.float32) * scale, faces)
    if len(faces):
        # The file's v is the host's 1 - v, which is Blender's upward v.
        corners = np.asarray(info["uvw"], np.float32).reshape(-1, 3)[:, :2]
        mesh_data.set_uv_layer(mesh, "UVMap", corners)
    if info["texturePath"]:
        mesh.materials.append(_texture_material(mesh.name, info["texturePath"], folder))
    obj = bpy.data.objects.new(mesh.name, mesh)
    obj.color = tuple(info["colour"]) + (1.0,)
    collection.objects.link(obj)
    return obj


def bake_object(obj, scene, index, frames, scale, turn):
    """Keyframes of the object's matrix at every frame, or one shape key per frame of a
    vertex-animated object, each on at its own frame only."""
    vertex_animated = scene.objects[index]["vertexAnimated"]
    if vertex_animated:
        obj.shape_key_add(name="Basis", from_mix=False)
    for number, frame in frames:
        record = frame["objects"][index]
        if vertex_animated:
            key = obj.shape_key_add(name="frame %d" % frame["frameNumber"], from_mix=False)
            positions = axes.turned(record["vertices"], turn, scale)
            if len(positions) == len(key.data):
                key.data.foreach_set("co", positions.ravel())
            for at, value in ((number - 1, 0.0), (number, 1.0), (number + 1, 0.0)):
                key.value = value
                key.keyframe_insert("value", frame=at)
        else:
            obj.matrix_world = object_matrix(record, scale, turn)
            for path in ("location", "rotation_euler", "scale"):
                obj.keyframe_insert(path, frame=number)


def bake_camera(obj, frames, scale, turn):
    for number, frame in frames:
        if frame["camera"] is None:
            continue
        obj.matrix_world = camera_matrix(frame["camera"], scale, turn)
        obj.keyframe_insert("location", frame=number)
        obj.keyframe_insert("rotation_euler", frame=number)
