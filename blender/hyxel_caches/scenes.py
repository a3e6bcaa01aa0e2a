"""SD scenes: one Blender object per scene object (geometry, UVs, a material with the
texture path), its motion baked as keyframes or followed at every frame change (vertex-
animated objects as one shape key per frame, or their points moved), and the camera."""

import math
import os

import bpy
import numpy as np
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ImportHelper
from mathutils import Matrix

import hyxel

from . import mesh_data


def object_matrix(record, scale):
    """The world matrix of an object frame record, its offset in Blender units."""
    m = np.array(record["matrix"], dtype=np.float64)
    m[:3, 3] *= scale
    return Matrix(m.tolist())


def camera_matrix(record, scale):
    """The camera's world matrix: the record's rows hold its axes as Blender's camera wants
    them (it looks along its -Z), its last column the position."""
    stored = np.array(record["matrix"], dtype=np.float64)
    m = np.eye(4)
    m[:3, :3] = stored[:3, :3].T
    m[:3, 3] = stored[:3, 3] * scale
    return Matrix(m.tolist())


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
    if settings.kind == "SD_CAMERA":
        if frame["camera"] is not None:
            obj.matrix_world = camera_matrix(frame["camera"], settings.scale)
    else:
        record = frame["objects"][settings.object_index]
        if "vertices" in record:
            # Vertex-animated objects carry world positions; their object stays in place.
            obj.matrix_world = Matrix.Identity(4)
            positions = np.asarray(record["vertices"], np.float32) * settings.scale
            if len(positions) == len(obj.data.vertices):
                obj.data.vertices.foreach_set("co", positions.ravel())
                obj.data.update()
        else:
            obj.matrix_world = object_matrix(record, settings.scale)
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


def _build_object(context, collection, index, info, scale, folder):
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


def _bake_object(obj, scene, index, frames, scale):
    """Keyframes of the object's matrix at every frame, or one shape key per frame of a
    vertex-animated object, each on at its own frame only."""
    vertex_animated = scene.objects[index]["vertexAnimated"]
    if vertex_animated:
        obj.shape_key_add(name="Basis", from_mix=False)
    for number, frame in frames:
        record = frame["objects"][index]
        if vertex_animated:
            key = obj.shape_key_add(name="frame %d" % frame["frameNumber"], from_mix=False)
            positions = np.asarray(record["vertices"], np.float32) * scale
            if len(positions) == len(key.data):
                key.data.foreach_set("co", positions.ravel())
            for at, value in ((number - 1, 0.0), (number, 1.0), (number + 1, 0.0)):
                key.value = value
                key.keyframe_insert("value", frame=at)
        else:
            obj.matrix_world = object_matrix(record, scale)
            for path in ("location", "rotation_euler", "scale"):
                obj.keyframe_insert(path, frame=number)


def _bake_camera(obj, frames, scale):
    for number, frame in frames:
        if frame["camera"] is None:
            continue
        obj.matrix_world = camera_matrix(frame["camera"], scale)
        obj.keyframe_insert("location", frame=number)
        obj.keyframe_insert("rotation_euler", frame=number)


class HYXEL_OT_import_scene(ImportHelper, bpy.types.Operator):
    """Import an SD scene: its objects with geometry, UVs and textures, their motion and the
    camera"""

    bl_idname = "hyxel.import_scene"
    bl_label = "Import Hyxel SD Scene"
    bl_options = {"REGISTER", "UNDO"}
    filter_glob: StringProperty(default="*.sd", options={"HIDDEN"})
    motion: EnumProperty(name="Motion", items=[
        ("BAKE", "Keyframes", "Bake the motion as keyframes (shape keys for vertex-animated objects)"),
        ("FOLLOW", "Follow", "Read each frame from the file when the scene frame changes")],
        default="BAKE")
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6, description="Blender units per file unit")
    frame_offset: IntProperty(name="Frame Offset", default=0)
    camera: BoolProperty(name="Camera", default=True, description="Import the scene's camera")

    def execute(self, context):
        from . import playback
        try:
            scene = hyxel.read_scene(self.filepath)
            frames = []
            if self.motion == "BAKE":
                # The keys of the scene frames first to last, each showing the file frame the
                # offset gives it, as a following object would.
                for at in range(scene.first_frame, scene.last_frame + 1):
                    number = hyxel.map_frame(scene.first_frame, scene.last_frame,
                                             self.frame_offset, False, False, at)
                    if number is not None and scene.first_frame <= number <= scene.last_frame:
                        frames.append((at, scene.frame(number)))
        except (hyxel.FormatError, IndexError) as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        name = os.path.splitext(os.path.basename(self.filepath))[0]
        collection = bpy.data.collections.new(name)
        context.scene.collection.children.link(collection)
        folder = os.path.dirname(self.filepath)
        created = []
        for index, info in enumerate(scene.objects):
            obj = _build_object(context, collection, index, info, self.scale, folder)
            if self.motion == "BAKE":
                _bake_object(obj, scene, index, frames, self.scale)
            else:
                self._follow(obj, "SD_OBJECT", index)
            created.append(obj)
        camera_header = scene.camera
        if self.camera and camera_header is not None:
            data = bpy.data.cameras.new(name + " Camera")
            data.sensor_fit = "HORIZONTAL"
            data.lens = focal_length(camera_header["fieldOfView"], data.sensor_width)
            data.clip_start = max(camera_header["nearClip"] * self.scale, 1e-6)
            data.clip_end = camera_header["farClip"] * self.scale
            obj = bpy.data.objects.new(data.name, data)
            collection.objects.link(obj)
            if self.motion == "BAKE":
                _bake_camera(obj, frames, self.scale)
            else:
                self._follow(obj, "SD_CAMERA", -1)
            created.append(obj)
        for obj in created:
            if obj.hyxel_cache.kind != "NONE":
                playback.settings_changed(obj)
        self.report({"INFO"}, "%s: %d objects, frames %d to %d" % (
            name, len(scene.objects), scene.first_frame, scene.last_frame))
        return {"FINISHED"}

    def _follow(self, obj, kind, index):
        settings = obj.hyxel_cache
        settings.filepath = self.filepath
        settings.scale = self.scale
        settings.frame_offset = self.frame_offset
        settings.object_index = index
        settings.kind = kind


def register():
    bpy.utils.register_class(HYXEL_OT_import_scene)


def unregister():
    bpy.utils.unregister_class(HYXEL_OT_import_scene)
