"""Particle and mesh sequences: the import operators and how one frame becomes the points
or the triangles of the object's mesh."""

import os

import bpy
import numpy as np
from bpy.props import BoolProperty, EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ImportHelper

import hyxel

from . import mesh_data

PARTICLE_FORMATS = ("particle_bin", "particle_proxy", "hxc")
MESH_FORMATS = ("mesh_bin", "md")


def read_frame(sequence, file_frame):
    """The frame of one file frame of a sequence, read with the sequence's percentage."""
    path = sequence.file_name(file_frame)
    if sequence.format in PARTICLE_FORMATS:
        return hyxel.read_particles(path, percent=sequence.percent, format=sequence.format)
    return hyxel.read_mesh(path, percent=sequence.percent, format=sequence.format)


def empty(obj):
    obj.data.clear_geometry()
    obj.data.update()


def show_particles(mesh, frame, scale):
    """The frame's particles as the mesh's points; every other column as a point attribute
    by its name (vectors as vector attributes). Velocities are scaled as positions are, so
    that they stay in the scene's units (and export divides them again)."""
    columns = frame.columns
    positions = columns.get("position")
    if positions is None:
        positions = np.zeros((frame.count, 3), np.float32)
    mesh_data.set_points(mesh, np.asarray(positions, np.float32) * scale)
    for name, column in columns.items():
        if name == "velocity":
            column = np.asarray(column, np.float32) * scale
        if name != "position":
            mesh_data.set_attribute(mesh, name, column)
    mesh.update()


# The UV convention of each mesh format, turned into Blender's (v upwards): mesh BIN files
# hold v already upwards, MD files hold it downwards.
_FLIP_V = {"mesh_bin": False, "md": True}


def show_mesh(mesh, frame, scale):
    """The frame's triangles, with a UV layer from its texture coordinates, velocity and
    speed, weights, and an MD file's other channels as point attributes."""
    faces = np.asarray(frame.faces)
    mesh_data.set_triangles(mesh, np.asarray(frame.vertices, np.float32) * scale, faces)
    attributes = frame.attributes
    texture = attributes.get("texture")
    if texture is not None and len(faces):
        corners = np.asarray(texture, np.float32)[faces.ravel(), :2].copy()
        if _FLIP_V[frame.format]:
            corners[:, 1] = 1.0 - corners[:, 1]
        mesh_data.set_uv_layer(mesh, "HX_Mesh_UV", corners)
    velocity = attributes.get("velocity")
    if velocity is not None:
        velocity = np.asarray(velocity, np.float32) * scale
        mesh_data.set_attribute(mesh, "velocity", velocity)
        mesh_data.set_attribute(mesh, "HX_Mesh_Speed", np.linalg.norm(velocity, axis=1))
    weights = attributes.get("weights")
    if weights is not None:
        for index in range(weights.shape[1]):
            mesh_data.set_attribute(mesh, "HX_Mesh_Weight_%d" % index, weights[:, index])
    for name, values in attributes.items():
        if name not in ("texture", "velocity", "weights"):
            mesh_data.set_attribute(mesh, name, values)
    mesh.update()


def show(obj, frame, scale):
    if obj.hyxel_cache.kind == "PARTICLES":
        show_particles(obj.data, frame, scale)
    else:
        show_mesh(obj.data, frame, scale)


class _ImportSequence(ImportHelper):
    """What both sequence importers ask: the importer's rules."""

    frame_offset: IntProperty(name="Frame Offset", default=0)
    reverse: BoolProperty(name="Reverse", default=False)
    hold_last: BoolProperty(name="Hold Last", default=False)
    load_percent: FloatProperty(name="Load Percentage", default=100.0, min=0.0, max=100.0,
                                subtype="PERCENTAGE")
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6,
                         description="Blender units per file unit")
    cache_mode: EnumProperty(name="Cache", items=[
        ("CURRENT", "Current Frame", "Keep only the frame shown"),
        ("ALL", "All Frames", "Load every frame at once")], default="CURRENT")
    frame_digits: IntProperty(name="Frame Digits", default=0, min=0, max=9,
                              description="0: told from the picked name")

    kind = "NONE"
    formats = ()

    def execute(self, context):
        from . import playback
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
        name = os.path.splitext(os.path.basename(path))[0].rstrip("0123456789").rstrip("_-. ")
        mesh = bpy.data.meshes.new(name or "Hyxel")
        obj = bpy.data.objects.new(name or "Hyxel", mesh)
        context.collection.objects.link(obj)
        settings = obj.hyxel_cache
        settings.filepath = path
        settings.frame_digits = self.frame_digits
        settings.frame_offset = self.frame_offset
        settings.reverse = self.reverse
        settings.hold_last = self.hold_last
        settings.load_percent = self.load_percent
        settings.scale = self.scale
        settings.cache_mode = self.cache_mode
        settings.kind = self.kind  # last: the settings above take effect together
        playback.settings_changed(obj)
        for selected in context.selected_objects:
            selected.select_set(False)
        obj.select_set(True)
        context.view_layer.objects.active = obj
        if settings.status:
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
    kind = "PARTICLES"
    formats = PARTICLE_FORMATS


class HYXEL_OT_import_mesh(_ImportSequence, bpy.types.Operator):
    """Import a mesh sequence (mesh BIN, MD) as a mesh rebuilt at every frame"""

    bl_idname = "hyxel.import_mesh"
    bl_label = "Import Hyxel Mesh"
    bl_options = {"REGISTER", "UNDO"}
    filter_glob: StringProperty(default="*.bin;*.md", options={"HIDDEN"})
    kind = "MESH"
    formats = MESH_FORMATS


_classes = (HYXEL_OT_import_particles, HYXEL_OT_import_mesh)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)


def unregister():
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
