"""Menu entries and the object panel that shows and edits an imported cache's settings."""

import bpy

from .export import HYXEL_OT_export
from .importers import HYXEL_OT_import_mesh, HYXEL_OT_import_particles, HYXEL_OT_import_scene


class HYXEL_PT_cache(bpy.types.Panel):
    bl_label = "Hyxel Cache"
    bl_space_type = "PROPERTIES"
    bl_region_type = "WINDOW"
    bl_context = "object"

    @classmethod
    def poll(cls, context):
        return context.object is not None and context.object.hyxel_cache.kind != "NONE"

    def draw(self, context):
        settings = context.object.hyxel_cache
        layout = self.layout
        layout.prop(settings, "filepath")
        if settings.kind in ("PARTICLES", "MESH"):
            layout.prop(settings, "frame_digits")
            layout.prop(settings, "load_percent")
            layout.prop(settings, "cache_mode")
            layout.prop(settings, "read_ahead")
        if settings.kind == "PARTICLES":
            layout.prop(settings, "all_fields")
            if not settings.all_fields:
                layout.prop(settings, "fields")
        layout.prop(settings, "frame_offset")
        row = layout.row()
        row.prop(settings, "reverse")
        row.prop(settings, "hold_last")
        row.prop(settings, "freeze")
        layout.prop(settings, "scale")
        layout.prop(settings, "convert_axes")
        if settings.convert_axes:
            row = layout.row()
            row.prop(settings, "axis_forward")
            row.prop(settings, "axis_up")
        if settings.file_frame >= 0:
            layout.label(text="File frame: %d" % settings.file_frame)
        else:
            layout.label(text="File frame: none")
        if settings.status:
            layout.label(text=settings.status, icon="INFO")


def _import_menu(self, context):
    self.layout.operator(HYXEL_OT_import_particles.bl_idname, text="Hyxel Particle Sequence")
    self.layout.operator(HYXEL_OT_import_mesh.bl_idname, text="Hyxel Mesh Sequence")
    self.layout.operator(HYXEL_OT_import_scene.bl_idname, text="Hyxel SD Scene (.sd)")


def _export_menu(self, context):
    self.layout.operator(HYXEL_OT_export.bl_idname, text="Hyxel BIN Sequence (.bin)")


def register():
    bpy.utils.register_class(HYXEL_PT_cache)
    bpy.types.TOPBAR_MT_file_import.append(_import_menu)
    bpy.types.TOPBAR_MT_file_export.append(_export_menu)


def unregister():
    bpy.types.TOPBAR_MT_file_export.remove(_export_menu)
    bpy.types.TOPBAR_MT_file_import.remove(_import_menu)
    bpy.utils.unregister_class(HYXEL_PT_cache)
