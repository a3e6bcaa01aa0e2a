"""Export of the active object over a frame range, one particle BIN or mesh BIN file per
frame, through the module's writers (each file replaced only once it is complete): what the
object shows at each frame, its evaluated geometry, turned back into the file's axes. Every
frame that could not be written, or held nothing to write, is reported."""

import os

import bpy
import numpy as np
from bpy.props import EnumProperty, FloatProperty, IntProperty, StringProperty
from bpy_extras.io_utils import ExportHelper

import hyxel

from . import axes, export_geometry, mesh_data

# The particle fields a point attribute can fill, by name; other attributes are not
# part of the particle BIN format.
_PARTICLE_VECTORS = ("velocity", "force", "vorticity", "normal", "texture")
_DIRECTIONS = ("velocity", "force", "vorticity", "normal")  # turned as positions are
_PARTICLE_SCALARS = ("age", "isolation", "viscosity", "density", "pressure", "mass",
                     "temperature", "neighbors", "infobit")

# Header values a new export gets, as the host's particle exporter gives them.
_FLUID_TYPE = 5
_EMITTER_SCALE = (1.0, 1.0, 1.0)


class NothingToExport(ValueError):
    pass


def frame_path(base, frame, digits):
    """base "/out/fluid_" and frame 7 give /out/fluid_00007.bin."""
    return "%s%0*d.bin" % (base, digits, frame)


def statistics(values):
    """(minimum, maximum, mean) of the values; (0, 0, 0) for none."""
    if values is None or not len(values):
        return (0.0, 0.0, 0.0)
    values = np.asarray(values, np.float64)
    return (float(values.min()), float(values.max()), float(values.mean()))


def particle_columns(points, turn_back, scale):
    """The file's columns of world-space points, `turn_back` turning them into the file's
    axes."""
    columns = {"position": axes.turned(points.positions, turn_back, 1.0 / scale)}
    for name, values in points.attributes.items():
        if name in _PARTICLE_VECTORS and values.ndim == 2 and values.shape[1] == 3:
            if name in _DIRECTIONS:
                values = axes.turned(values @ points.linear.T, turn_back,
                                     1.0 / scale if name == "velocity" else 1.0)
            columns[name] = values
        elif name in _PARTICLE_SCALARS and values.ndim == 1:
            columns[name] = values
    ids = mesh_data.joined_ids(points.attributes)
    if ids is not None:
        columns["id"] = ids
    return columns


def particle_header(columns, name, frame, fps, radius):
    velocity = columns.get("velocity")
    speed = None if velocity is None else np.linalg.norm(np.asarray(velocity, np.float64), axis=1)
    count = len(columns["position"])
    # A field the points lack is written as 0 for every particle, so its statistics are 0.
    return {"frame": frame, "fps": fps, "name": name[:249], "fluidType": _FLUID_TYPE,
            "radius": radius, "emitterScale": _EMITTER_SCALE,
            "speed": statistics(speed if speed is not None else np.zeros(count)),
            "pressure": statistics(columns.get("pressure", np.zeros(count))),
            "temperature": statistics(columns.get("temperature", np.zeros(count)))}


def mesh_arrays(mesh, matrix, turn_back, scale):
    """Vertices, triangles and, when there are UVs or velocities, their per-vertex values."""
    vertices = axes.turned(mesh_data.point_positions(mesh, matrix), turn_back, 1.0 / scale)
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
        linear = np.array(matrix, np.float64)[:3, :3]
        extra["velocity"] = axes.turned(velocity @ linear.T, turn_back, 1.0 / scale)
    return vertices, faces.reshape(-1, 3), extra


class HYXEL_OT_export(ExportHelper, bpy.types.Operator):
    """Export what the active object shows over a frame range: points (a point cloud, a
    mesh's vertices, or a Mesh to Points result) as a particle BIN sequence, a mesh as a
    mesh BIN sequence"""

    bl_idname = "hyxel.export"
    bl_label = "Export Hyxel BIN Sequence"
    filename_ext = ".bin"
    filter_glob: StringProperty(default="*.bin", options={"HIDDEN"})
    frame_start: IntProperty(name="Start", default=1)
    frame_end: IntProperty(name="End", default=250)
    frame_digits: IntProperty(name="Frame Digits", default=5, min=1, max=9)
    scale: FloatProperty(name="Scale", default=1.0, min=1e-6, description="Blender units per file unit")
    radius: FloatProperty(name="Radius", default=0.1, min=0.0,
                          description="The particle radius written into the headers")
    kind: EnumProperty(name="As", items=[
        ("AUTO", "Automatic", "Particles for points or a mesh without faces, else a mesh"),
        ("PARTICLES", "Particles", "The points as a particle BIN sequence"),
        ("MESH", "Mesh", "The faces as a mesh BIN sequence")], default="AUTO")
    __annotations__.update(axes.properties())

    def invoke(self, context, event):
        self.frame_start = context.scene.frame_start
        self.frame_end = context.scene.frame_end
        return ExportHelper.invoke(self, context, event)

    def execute(self, context):
        obj = context.active_object
        if obj is None or obj.type not in ("MESH", "POINTCLOUD"):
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
        turn_back = axes.blender_to_file(self)
        evaluated = obj.evaluated_get(depsgraph)
        points = export_geometry.evaluated_points(obj, depsgraph)
        if points is not None and self.kind != "MESH":
            return self._write_points(context, obj, path, frame, points, turn_back)
        if obj.type != "MESH":
            raise NothingToExport("%s shows no points or mesh to export" % obj.name)
        mesh = evaluated.to_mesh()
        try:
            matrix = evaluated.matrix_world
            as_mesh = self.kind == "MESH" or (self.kind == "AUTO" and len(mesh.polygons) > 0)
            if as_mesh:
                if not len(mesh.polygons):
                    raise NothingToExport("%s shows no faces to export" % obj.name)
                vertices, faces, extra = mesh_arrays(mesh, matrix, turn_back, self.scale)
                hyxel.write_mesh(path, vertices, faces, **extra)
            else:
                self._write_points(context, obj, path, frame,
                                   export_geometry.mesh_points(mesh, matrix), turn_back)
        finally:
            evaluated.to_mesh_clear()

    def _write_points(self, context, obj, path, frame, points, turn_back):
        if not len(points.positions):
            raise NothingToExport("%s shows no points to export" % obj.name)
        columns = particle_columns(points, turn_back, self.scale)
        header = particle_header(columns, obj.name, frame, context.scene.render.fps, self.radius)
        hyxel.write_particles(path, columns, header)


def register():
    bpy.utils.register_class(HYXEL_OT_export)


def unregister():
    bpy.utils.unregister_class(HYXEL_OT_export)
