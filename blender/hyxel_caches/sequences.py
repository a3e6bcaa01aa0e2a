"""Particle and mesh sequences: how one frame is read and becomes the points or the
triangles of the object's mesh, and why a scene frame shows nothing."""

import os

import numpy as np

import hyxel

from . import axes, mesh_data
from .fields import PARTICLE_FIELDS

PARTICLE_FORMATS = ("particle_bin", "particle_proxy", "hxc")
MESH_FORMATS = ("mesh_bin", "md")

# Particle fields that are directions in space: turned with the positions. Velocities are
# also scaled as positions are, so they stay Blender units per second (what Cycles' motion
# blur reads), and export divides them again.
_TURNED_FIELDS = ("velocity", "force", "vorticity", "normal")


class FrameRequest:
    """What reading one file frame takes: the file, its format, the load percentage, the
    particle fields (None: every one), and the scale and turn into Blender's axes, which
    the module applies as it reads chosen particle fields (then `shown_as_read`)."""

    def __init__(self, path, file_format, percent, fields, scale, turn):
        # A particle BIN frame's fields are taken as columns, all sixteen of them for every
        # field: the module reads them in pieces at once, turned as they are read, where
        # whole records would still have to be turned and made contiguous here.
        if fields is None and file_format == "particle_bin":
            fields = ["position", *PARTICLE_FIELDS]
        self.path, self.format, self.percent, self.fields = path, file_format, percent, fields
        self.scale, self.turn = scale, turn
        self.transforms = None
        if fields is not None and file_format in PARTICLE_FORMATS:
            turn = np.eye(3) if turn is None else turn
            self.transforms = {name: turn * (scale if name in ("position", "velocity") else 1.0)
                               for name in ("position",) + _TURNED_FIELDS if name in fields}

    @property
    def shown_as_read(self):
        return self.transforms is not None

    def read(self):
        if self.format in PARTICLE_FORMATS:
            return hyxel.read_particles(self.path, percent=self.percent, format=self.format,
                                        fields=self.fields, transforms=self.transforms)
        return hyxel.read_mesh(self.path, percent=self.percent, format=self.format)

    def start(self):
        """The read started on the module's own thread (result() gives the frame), or None
        where only a read now can give it (meshes)."""
        if self.format not in PARTICLE_FORMATS:
            return None
        return hyxel.start_reading_particles(self.path, percent=self.percent, format=self.format,
                                             fields=self.fields, transforms=self.transforms)

    def show(self, obj, frame, written=None):
        if self.shown_as_read:
            show(obj, frame, 1.0, None, written)
        else:
            show(obj, frame, self.scale, self.turn, written)


def is_still(sequence):
    """A file without a frame number: one frame shown at every scene frame."""
    return sequence.frame_digits == 0


def why_nothing(sequence, scene_frame):
    """Why no file frame plays at `scene_frame`: before or after the sequence, and the
    missing file that ends it there."""
    first, last = sequence.first_frame, sequence.last_frame
    span = "%s to %s" % (os.path.basename(sequence.file_name(first)),
                         os.path.basename(sequence.file_name(last)))
    if scene_frame < first:
        reason = "frame %d is before the sequence %s" % (scene_frame, span)
        edge = first - 1
    else:
        reason = "frame %d is after the sequence %s" % (scene_frame, span)
        edge = last + 1
    if edge >= 0 and not os.path.exists(sequence.file_name(edge)):
        reason += " (%s is missing)" % sequence.file_name(edge)
    return reason


def empty(obj):
    obj.data.clear_geometry()
    obj.data.update()


def set_ids(mesh, ids, written=None):
    """Ids as the `id` attribute (their low 32 bits) and, where one needs more than 32 bits,
    the high 32 bits as `id_high_word`, so that export gives every id back whole. Answers
    the names set."""
    ids = np.asarray(ids)
    names = [mesh_data.set_attribute(mesh, "id", ids, written=written)]
    if len(ids) and ids.dtype.itemsize > 4 and (ids.min() < -2 ** 31 or ids.max() >= 2 ** 31):
        names.append(mesh_data.set_attribute(mesh, mesh_data.ID_HIGH_WORD,
                                             (ids >> 32).astype(np.int32), written=written))
    return names


def show_particles(mesh, frame, scale, turn=None, written=None):
    """The frame's particles as the mesh's points, turned into Blender's axes; every other
    column as a point attribute by its name (vectors as vector attributes). With `written`
    (mesh_data.WrittenArrays), values the mesh holds already are not stored again, and a
    frame that changes nothing (a still, a held last frame) leaves the mesh as it is."""
    changes = None if written is None else written.changes
    columns = frame.columns
    positions = columns.get("position")
    if positions is None:
        positions = np.zeros((frame.count, 3), np.float32)
    mesh_data.set_points(mesh, axes.turned(positions, turn, scale), written)
    shown = set()
    for name, column in columns.items():
        if name == "position":
            continue
        if name in _TURNED_FIELDS:
            column = axes.turned(column, turn, scale if name == "velocity" else 1.0)
        if name == "id":
            shown.update(set_ids(mesh, column, written))
        else:
            shown.add(mesh_data.set_attribute(mesh, name, column, written=written))
    removed = mesh_data.remove_fields(mesh, set(mesh_data.PARTICLE_FIELD_NAMES) - shown)
    if written is None or removed or written.changes != changes:
        mesh.update()


# The UV convention of each mesh format, turned into Blender's (v upwards): mesh BIN files
# hold v already upwards, MD files hold it downwards.
_FLIP_V = {"mesh_bin": False, "md": True}


def show_mesh(mesh, frame, scale, turn=None):
    """The frame's triangles, with a UV layer from its texture coordinates, velocity and
    speed, weights, and an MD file's other channels as point attributes."""
    faces = np.asarray(frame.faces)
    mesh_data.set_triangles(mesh, axes.turned(frame.vertices, turn, scale), faces)
    attributes = frame.attributes
    texture = attributes.get("texture")
    if texture is not None and len(faces):
        corners = np.asarray(texture, np.float32)[faces.ravel(), :2].copy()
        if _FLIP_V[frame.format]:
            corners[:, 1] = 1.0 - corners[:, 1]
        mesh_data.set_uv_layer(mesh, "HX_Mesh_UV", corners)
    velocity = attributes.get("velocity")
    if velocity is not None:
        velocity = axes.turned(velocity, turn, scale)
        mesh_data.set_attribute(mesh, "velocity", velocity)
        mesh_data.set_attribute(mesh, "HX_Mesh_Speed", np.linalg.norm(velocity, axis=1))
    weights = attributes.get("weights")
    if weights is not None:
        for index in range(weights.shape[1]):
            mesh_data.set_attribute(mesh, "HX_Mesh_Weight_%d" % index, weights[:, index])
    for name, values in attributes.items():
        if name in _TURNED_FIELDS[1:]:
            values = axes.turned(values, turn)
        if name not in ("texture", "velocity", "weights"):
            mesh_data.set_attribute(mesh, name, values)
    mesh.update()


def show(obj, frame, scale, turn=None, written=None):
    if obj.hyxel_cache.kind == "PARTICLES":
        show_particles(obj.data, frame, scale, turn, written)
    else:
        show_mesh(obj.data, frame, scale, turn)
