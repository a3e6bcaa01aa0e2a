"""The turn between the files' axes and Blender's: the simulator's caches are Y-up, Blender is
Z-up. Forward and Up name the file's axes that become Blender's -Y and Z (the default, -Z
forward and Y up, stands a Y-up splash upright); "as stored" keeps the file's axes."""

import numpy as np
from bpy.props import BoolProperty, EnumProperty
from bpy_extras.io_utils import axis_conversion

_AXES = [(a, a, "") for a in ("X", "Y", "Z", "-X", "-Y", "-Z")]


def properties(update=None):
    """The three properties every importer, exporter and imported object carries."""
    extra = {"update": update} if update else {}
    return {
        "convert_axes": BoolProperty(
            name="Convert Axes", default=True, **extra,
            description="Turn the file's axes into Blender's (off: as stored)"),
        "axis_forward": EnumProperty(name="Forward", items=_AXES, default="-Z", **extra),
        "axis_up": EnumProperty(name="Up", items=_AXES, default="Y", **extra),
    }


def file_to_blender(holder):
    """The 3x3 turn from file axes to Blender's for an operator or settings holding the
    properties above; None when the axes are kept as stored or the turn is none."""
    if not holder.convert_axes:
        return None
    if holder.axis_forward[-1] == holder.axis_up[-1]:
        return None  # forward and up along one axis name no turn
    turn = np.array(axis_conversion(from_forward=holder.axis_forward, from_up=holder.axis_up))
    return None if np.array_equal(turn, np.eye(3)) else turn


def blender_to_file(holder):
    turn = file_to_blender(holder)
    return None if turn is None else turn.T


def turned(vectors, turn, factor=1.0):
    """(n, 3) vectors turned by `turn` (None: kept) and multiplied by `factor`, as a new
    contiguous float32 array, or the array itself when there is nothing to do."""
    vectors = np.asarray(vectors, np.float32)
    if turn is None:
        return vectors if factor == 1.0 else vectors * np.float32(factor)
    # A turn between axes is a signed permutation: each column is another column, signed.
    out = np.empty((len(vectors), 3), np.float32)
    for row in range(3):
        source = int(np.argmax(np.abs(turn[row])))
        np.multiply(vectors[:, source], np.float32(turn[row, source] * factor), out=out[:, row])
    return out
