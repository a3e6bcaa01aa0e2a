"""The import operators: particle and mesh sequences, and SD scenes."""

import os

import bpy
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ImportHelper

import hyxel

from . import axes, fields, playback, scenes, sequences


def set_frame_range(scene, first, last, offset):
    """The scene's start and end become the frames at which files first to last play with
    `offset`, within first to last."""
    start, end = max(first, first + offset), min(last, last + offset)
    scene.frame_start = start
    scene.frame_end = max(start, end)


class _ImportSequence(ImportHelper):
    """What both sequence importers ask: the importer's rules, axes and frame range."""

    frame_offset: IntProperty(name="Frame Offset", default=0)
    reverse: BoolProperty(name="Reverse", default=False)
    hold_last: BoolProperty(name="Hold Last", default=False)
    load_percent: FloatProperty(name="Load Percentage", default=100.0, min=0.0, max=100.0,
                                subtype="PERCENTAGE")
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6,
                         description="Blender units per file unit")
    cache_mode: EnumProperty(name="Cache", items=[
        ("CURRENT", "Current Frame", "Keep only the frame shown (and read the next one ahead)"),
        ("ALL", "All Frames", "Load every frame at once")], default="CURRENT")
    frame_digits: IntProperty(name="Frame Digits", default=0, min=0, max=9,
                              description="0: told from the picked name")
    set_frame_range: BoolProperty(name="Set Frame Range", default=True,
                                  description="Make the scene's start and end the sequence's")
    __annotations__.update(axes.properties())

    kind = "NONE"
    formats = ()

    def execute(self, context):
        path = self.filepath
        try:
            sequence = hyxel.Sequence(path, frame_digits=self.frame_digits or None)
        except (hyxel.FormatError, ValueError) as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        if sequence.format not in self.formats:
            self.report({"ERROR"}, "%s: a %s file, not a %s sequence" % (
                path, sequence.format, self.kind.lower()))
            return {"CANCELLED"}
        if self.set_frame_range and not sequences.is_still(sequence):
            set_frame_range(context.scene, sequence.first_frame, sequence.last_frame,
                            self.frame_offset)
        name = os.path.splitext(os.path.basename(path))[0].rstrip("0123456789").rstrip("_-. ")
        mesh = bpy.data.meshes.new(name or "Hyxel")
        obj = bpy.data.objects.new(name or "Hyxel", mesh)
        context.collection.objects.link(obj)
        settings = obj.hyxel_cache
        for prop in ("frame_digits", "frame_offset", "reverse", "hold_last", "load_percent",
                     "scale", "cache_mode", "convert_axes", "axis_forward", "axis_up") + \
                self._own_settings:
            setattr(settings, prop, getattr(self, prop))
        settings.filepath = path
        settings.kind = self.kind  # last: the settings above take effect together
        playback.settings_changed(obj)
        for selected in context.selected_objects:
            selected.select_set(False)
        obj.select_set(True)
        context.view_layer.objects.active = obj
        if settings.status and settings.file_frame >= 0:
            self.report({"WARNING"}, settings.status)
        else:
            self.report({"INFO"}, "%s: frames %d to %d" % (
                name, sequence.first_frame, sequence.last_frame))
        return {"FINISHED"}


class HYXEL_OT_import_particles(_ImportSequence, bpy.types.Operator):
    """Import a particle sequence (particle BIN, proxy, HXC) as a point cloud that plays
    with the scene"""

    bl_idname = "hyxel.import_particles"
    bl_label = "Import Hyxel Particles"
    bl_options = {"REGISTER", "UNDO"}
    filter_glob: StringProperty(default="*.bin;*.pxy;*.hxc", options={"HIDDEN"})
    __annotations__.update(fields.properties())
    kind = "PARTICLES"
    formats = sequences.PARTICLE_FORMATS
    _own_settings = ("fields", "all_fields")


class HYXEL_OT_import_mesh(_ImportSequence, bpy.types.Operator):
    """Import a mesh sequence (mesh BIN, MD) as a mesh rebuilt at every frame"""

    bl_idname = "hyxel.import_mesh"
    bl_label = "Import Hyxel Mesh"
    bl_options = {"REGISTER", "UNDO"}
    filter_glob: StringProperty(default="*.bin;*.md", options={"HIDDEN"})
    kind = "MESH"
    formats = sequences.MESH_FORMATS
    _own_settings = ()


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
    set_frame_range: BoolProperty(name="Set Frame Range", default=True,
                                  description="Make the scene's start and end the SD scene's")
    __annotations__.update(axes.properties())

    def execute(self, context):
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
        if self.set_frame_range:
            set_frame_range(context.scene, scene.first_frame, scene.last_frame, self.frame_offset)
        turn = axes.file_to_blender(self)
        name = os.path.splitext(os.path.basename(self.filepath))[0]
        collection = bpy.data.collections.new(name)
        context.scene.collection.children.link(collection)
        folder = os.path.dirname(self.filepath)
        created = []
        for index, info in enumerate(scene.objects):
            obj = scenes.build_object(collection, index, info, self.scale, folder)
            if self.motion == "BAKE":
                scenes.bake_object(obj, scene, index, frames, self.scale, turn)
            else:
                self._follow(obj, "SD_OBJECT", index)
            created.append(obj)
        camera_header = scene.camera
        if self.camera and camera_header is not None:
            data = bpy.data.cameras.new(name + " Camera")
            data.sensor_fit = "HORIZONTAL"
            data.lens = scenes.focal_length(camera_header["fieldOfView"], data.sensor_width)
            data.clip_start = max(camera_header["nearClip"] * self.scale, 1e-6)
            data.clip_end = camera_header["farClip"] * self.scale
            obj = bpy.data.objects.new(data.name, data)
            collection.objects.link(obj)
            if self.motion == "BAKE":
                scenes.bake_camera(obj, frames, self.scale, turn)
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
        for prop in ("scale", "frame_offset", "convert_axes", "axis_forward", "axis_up"):
            setattr(settings, prop, getattr(self, prop))
        settings.filepath = self.filepath
        settings.object_index = index
        settings.kind = kind


_classes = (HYXEL_OT_import_particles, HYXEL_OT_import_mesh, HYXEL_OT_import_scene)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)


def unregister():
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
