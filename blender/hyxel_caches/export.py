"""Export of the selected point cloud or mesh over a frame range, one particle BIN or mesh
BIN file per frame, through the module's writers (each file replaced only once it is
complete). Every frame that could not be written is reported."""

import os

import bpy
import numpy as np
from bpy.props import EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ExportHelper

import hyxel

from . import mesh_data

# The particle fields a point attribute can fill, by name; other attributes are not
# part of the particle BIN format.
_PARTICLE_VECTORS = ("velocity", "force", "vorticity", "normal", "texture")
_PARTICLE_SCALARS = ("age", "isolation", "viscosity", "density", "pressure", "mass",
                     "temperature", "neighbors", "infobit", "id")


def frame_path(base, frame, digits):
    """base "/out/fluid_" and frame 7 give /out/fluid_00007.bin."""
    return "%s%0*d.bin" % (base, digits, frame)


def particle_columns(mesh, matrix, scale):
    columns = {"position": mesh_data.point_positions(mesh, matrix) / scale}
    for name, values in mesh_data.point_attributes(mesh).items():
        if name in _PARTICLE_VECTORS and values.ndim == 2 and values.shape[1] == 3:
            columns[name] = values / scale if name == "velocity" else values
        elif name in _PARTICLE_SCALARS and values.ndim == 1:
            columns[name] = values
    return columns


def mesh_arrays(mesh, matrix, scale):
    """Vertices, triangles and, when there are UVs or velocities, their per-vertex values."""
    vertices = mesh_data.point_positions(mesh, matrix) / scale
    mesh.calc_loop_triangles()
    count = len(mesh.loop_triangles)
    faces = np.empty(count * 3, np.int32)
    mesh.loop_triangles.foreach_get("vertices", faces)
    extra = {}
    layer = mesh.uv_layers.active
    if layer is not None and count:
        loops = np.empty(count * 3, np.int32)
        mesh.loop_triangles.foreach_get("loops", loops)
        uvs = np.empty(len(mesh.loops) * 2, np.float32)
        layer.data.foreach_get("uv", uvs)
        texture = np.zeros((len(vertices), 3), np.float32)
        texture[faces, :2] = uvs.reshape(-1, 2)[loops]  # a vertex keeps its last corner's UV
        extra["texture"] = texture
    velocity = mesh_data.point_attributes(mesh).get("velocity")
    if velocity is not None and velocity.ndim == 2 and velocity.shape[1] == 3:
        extra["velocity"] = velocity / scale
    return vertices, faces.reshape(-1, 3), extra


class HYXEL_OT_export(ExportHelper, bpy.types.Operator):
    """Export the active object over a frame range: a point cloud as a particle BIN
    sequence, a mesh as a mesh BIN sequence"""

    bl_idname = "hyxel.export"
    bl_label = "Export Hyxel BIN Sequence"
    filename_ext = ".bin"
    filter_glob: StringProperty(default="*.bin", options={"HIDDEN"})
    frame_start: IntProperty(name="Start", default=1)
    frame_end: IntProperty(name="End", default=250)
    frame_digits: IntProperty(name="Frame Digits", default=5, min=1, max=9)
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6, description="Blender units per file unit")
    kind: EnumProperty(name="As", items=[
        ("AUTO", "Automatic", "Particles for a mesh without faces, else a mesh"),
        ("PARTICLES", "Particles", "The points as a particle BIN sequence"),
        ("MESH", "Mesh", "The faces as a mesh BIN sequence")], default="AUTO")

    def invoke(self, context, event):
        self.frame_start = context.scene.frame_start
        self.frame_end = context.scene.frame_end
        return ExportHelper.invoke(self, context, event)

    def execute(self, context):
        obj = context.active_object
        if obj is None or obj.type != "MESH":
            self.report({"ERROR"}, "select a point cloud or mesh object to export")
            return {"CANCELLED"}
        base = self.filepath
        if base.lower().endswith(".bin"):
            base = base[:-4]
        base = base.rstrip("0123456789")
        scene = context.scene
        kept = scene.frame_current
        failures = []
        written = 0
        try:
            for frame in range(self.frame_start, self.frame_end + 1):
                path = frame_path(base, frame, self.frame_digits)
                scene.frame_set(frame)
                try:
                    self._write_frame(context, obj, path, frame)
                    written += 1
                except (OSError, ValueError, TypeError) as error:
                    failures.append("frame %d: %s" % (frame, error))
        finally:
            scene.frame_set(kept)
        report = "%d frames written to %s" % (written, os.path.dirname(base) or ".")
        if failures:
            report += "; %d not written: %s" % (len(failures), "; ".join(failures))
        scene.hyxel_export.report = report
        self.report({"WARNING"} if failures else {"INFO"}, report)
        return {"FINISHED"} if written else {"CANCELLED"}

    def _write_frame(self, context, obj, path, frame):
        depsgraph = context.evaluated_depsgraph_get()
        evaluated = obj.evaluated_get(depsgraph)
        mesh = evaluated.to_mesh()
        try:
            matrix = evaluated.matrix_world
            as_mesh = self.kind == "MESH" or (self.kind == "AUTO" and len(mesh.polygons) > 0)
            if as_mesh:
                vertices, faces, extra = mesh_arrays(mesh, matrix, self.scale)
                hyxel.write_mesh(path, vertices, faces, **extra)
            else:
                header = {"frame": frame, "fps": context.scene.render.fps, "name": obj.name[:249]}
                hyxel.write_particles(path, particle_columns(mesh, matrix, self.scale), header)
        finally:
            evaluated.to_mesh_clear()


def register():
    bpy.utils.register_class(HYXEL_OT_export)


def unregister():
    bpy.utils.unregister_class(HYXEL_OT_export)
