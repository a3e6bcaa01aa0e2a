"""The settings an imported object keeps: which cache it plays and the importer's rules."""

import bpy
from bpy.props import (BoolProperty, EnumProperty, FloatProperty, IntProperty,
                       PointerProperty, StringProperty)

from . import axes, fields, playback

KINDS = [
    ("NONE", "None", "Not a Hyxel cache"),
    ("PARTICLES", "Particles", "A particle sequence (BIN, proxy, HXC)"),
    ("MESH", "Mesh", "A mesh sequence (mesh BIN, MD)"),
    ("SD_OBJECT", "SD Object", "An object of an SD scene, following its frames"),
    ("SD_CAMERA", "SD Camera", "The camera of an SD scene, following its frames"),
]

CACHE_MODES = [
    ("CURRENT", "Current Frame", "Keep only the frame shown (and read the next one ahead)"),
    ("ALL", "All Frames", "Load every frame of the range at once and keep them"),
]

def _changed(settings, context):
    playback.settings_changed(settings.id_data)


class HyxelCacheSettings(bpy.types.PropertyGroup):
    kind: EnumProperty(name="Kind", items=KINDS, default="NONE")
    filepath: StringProperty(name="File", subtype="FILE_PATH", update=_changed,
                             description="A frame file of the sequence, or the SD file")
    frame_digits: IntProperty(name="Frame Digits", default=0, min=0, max=9, update=_changed,
                              description="Digits of the frame number in the file names; 0 "
                                          "tells them from the picked name")
    frame_offset: IntProperty(name="Frame Offset", default=0, update=_changed,
                              description="Subtracted from the scene frame to give the file frame")
    reverse: BoolProperty(name="Reverse", default=False, update=_changed,
                          description="Play the range backwards")
    hold_last: BoolProperty(name="Hold Last", default=False, update=_changed,
                            description="After the range, keep showing its last frame")
    freeze: BoolProperty(name="Freeze", default=False, update=_changed,
                         description="Keep the frame shown now at every scene frame")
    load_percent: FloatProperty(name="Load Percentage", default=100.0, min=0.0, max=100.0,
                                subtype="PERCENTAGE", update=_changed,
                                description="Share of the particles (chosen by id, so the same "
                                            "ones every frame) or of the faces to load")
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6, update=_changed,
                         description="Blender units per file unit")
    cache_mode: EnumProperty(name="Cache", items=CACHE_MODES, default="CURRENT", update=_changed)
    read_ahead: BoolProperty(name="Read Ahead", default=True,
                             description="While a frame of many particles is shown, read the "
                                         "next one on a thread of its own (Current Frame cache)")
    object_index: IntProperty(name="Scene Object", default=-1,
                              description="The object of the SD scene this one follows")
    file_frame: IntProperty(name="File Frame", default=-1,
                            description="The file frame shown; -1 for none")
    status: StringProperty(name="Status", default="",
                           description="Why the frame shows nothing, or what went wrong")
    __annotations__.update(axes.properties(_changed))
    __annotations__.update(fields.properties(_changed))


class HyxelExportStatus(bpy.types.PropertyGroup):
    report: StringProperty(name="Last Export", default="")


def register():
    bpy.utils.register_class(HyxelCacheSettings)
    bpy.utils.register_class(HyxelExportStatus)
    bpy.types.Object.hyxel_cache = PointerProperty(type=HyxelCacheSettings)
    bpy.types.Scene.hyxel_export = PointerProperty(type=HyxelExportStatus)


def unregister():
    del bpy.types.Scene.hyxel_export
    del bpy.types.Object.hyxel_cache
    bpy.utils.unregister_class(HyxelExportStatus)
    bpy.utils.unregister_class(HyxelCacheSettings)
