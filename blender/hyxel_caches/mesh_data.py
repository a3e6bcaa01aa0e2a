"""Filling Blender meshes from numpy arrays in bulk: points, triangles, UVs and attributes."""

import numpy as np

# Attribute type and the property of its elements, by the array's shape and kind.
_VECTOR_TYPES = {2: ("FLOAT2", "vector"), 3: ("FLOAT_VECTOR", "vector"), 4: ("FLOAT_COLOR", "color")}


def attribute_type(array):
    """(Blender attribute type, element property, dtype stored) for a per-point array; None
    for shapes an attribute cannot hold."""
    if array.ndim == 2:
        kind = _VECTOR_TYPES.get(array.shape[1])
        return None if kind is None else (kind[0], kind[1], np.float32)
    if array.ndim != 1:
        return None
    if array.dtype == np.bool_:
        return "BOOLEAN", "value", np.bool_
    if np.issubdtype(array.dtype, np.integer):
        # Integer attributes are 32-bit: wider values keep their low 32 bits, as ids do in
        # the importer's selection.
        return "INT", "value", np.int32
    return "FLOAT", "value", np.float32


# Integer attributes hold 32 bits: ids beyond them keep their high 32 bits here, beside the
# low 32 bits in `id`.
ID_HIGH_WORD = "id_high_word"

# The particle fields that playback shows as point attributes (as stored: `normal` gets the
# prefix below).
PARTICLE_FIELD_NAMES = ("velocity", "force", "vorticity", "hx_normal", "texture", "neighbors",
                        "infobit", "age", "isolation", "viscosity", "density", "pressure",
                        "mass", "temperature", "id", ID_HIGH_WORD)


def remove_fields(mesh, names):
    """Removes the point attributes of these names: fields no longer loaded. Answers how
    many there were."""
    removed = 0
    for name in names:
        attribute = mesh.attributes.get(name)
        if attribute is not None:
            mesh.attributes.remove(attribute)
            removed += 1
    return removed


def joined_ids(found):
    """The 64-bit ids of point attributes read by point_attributes: `id` as the low 32 bits
    joined with `id_high_word` where there is one; None without ids."""
    low = found.get("id")
    if low is None:
        return None
    high = found.get(ID_HIGH_WORD)
    if high is None or len(high) != len(low):
        return low.astype(np.int64)
    return (high.astype(np.int64) << 32) | (low.astype(np.int64) & 0xFFFFFFFF)


# Blender keeps some names for its own data ("position", "normal"): a field of that name
# is stored under this prefix.
RESERVED_PREFIX = "hx_"


def file_field_name(attribute_name):
    """The file's field name of an attribute, undoing the prefix of a reserved name."""
    if attribute_name.startswith(RESERVED_PREFIX):
        return attribute_name[len(RESERVED_PREFIX):]
    return attribute_name


def _same_bits(old, new):
    """Whether two contiguous arrays hold the same bytes (a float's sign of zero and NaN
    payload included); a differing start answers before the whole is compared."""
    if old.shape != new.shape or old.dtype != new.dtype:
        return False
    unsigned = np.dtype("u%d" % old.dtype.itemsize)
    old, new = old.view(unsigned).ravel(), new.view(unsigned).ravel()
    return np.array_equal(old[:64], new[:64]) and np.array_equal(old, new)


class WrittenArrays:
    """The arrays last stored into one mesh's points and attributes, so that values that did
    not change from frame to frame (ids, fields a simulation leaves at zero) are not handed
    to Blender again. Forget it whenever the mesh may hold other values: undo, redo, file
    load; a rebuilt geometry or a new attribute forgets by itself. `changes` counts what
    was stored or forgotten, so that a frame that changed nothing needs no update."""

    def __init__(self):
        self.mesh, self.arrays, self.changes = None, {}, 0

    def forget(self):
        self.mesh, self.arrays = None, {}
        self.changes += 1

    def unchanged(self, mesh, name, values):
        """Whether the mesh holds `values` as `name` already; then they are kept instead of
        the equal arrays of an older frame, whose memory can go."""
        if self.mesh != mesh.as_pointer():
            self.mesh, self.arrays = mesh.as_pointer(), {}
            return False
        old = self.arrays.get(name)
        if old is None or not _same_bits(old, values):
            return False
        self.arrays[name] = values
        return True

    def stored(self, mesh, name, values):
        if self.mesh == mesh.as_pointer():
            self.arrays[name] = values
        self.changes += 1


def set_attribute(mesh, name, array, domain="POINT", written=None):
    """Stores a per-point (or per-corner) array as a named attribute, replacing one of
    another type; a name Blender keeps for itself gets RESERVED_PREFIX. With `written`
    (WrittenArrays), an attribute that holds these values already is left as it is.
    Answers the name used, or None for arrays no attribute type holds."""
    kind = attribute_type(array)
    if kind is None:
        return None
    data_type, prop, dtype = kind
    if mesh.attributes.get(name) is None and RESERVED_PREFIX + name in mesh.attributes:
        name = RESERVED_PREFIX + name
    attribute = mesh.attributes.get(name)
    if attribute is not None and (attribute.data_type != data_type or attribute.domain != domain):
        mesh.attributes.remove(attribute)
        attribute = None
    existed = attribute is not None
    if attribute is None:
        attribute = mesh.attributes.new(name, data_type, domain)
    if attribute is None:
        name = RESERVED_PREFIX + name
        attribute = mesh.attributes.get(name)
        existed = attribute is not None and attribute.data_type == data_type
        attribute = attribute or mesh.attributes.new(name, data_type, domain)
    # The values as given are compared: what they become below follows from them.
    array = np.ascontiguousarray(array)
    if written is not None:
        if existed and len(attribute.data) == len(array) and written.unchanged(
                mesh, name, array):
            return name
        written.stored(mesh, name, None)  # until the values below are in
    if len(attribute.data):
        attribute.data.foreach_set(prop, array.astype(dtype, copy=False).ravel())
    if written is not None:
        written.stored(mesh, name, array)
    return name


def set_points(mesh, positions, written=None):
    """Makes the mesh a cloud of len(positions) points at the (n, 3) positions; the points
    stay (and only move) when their number does not change. With `written` (WrittenArrays),
    points already at these positions are left as they are."""
    count = len(positions)
    if len(mesh.vertices) != count or len(mesh.polygons) or len(mesh.edges):
        if written is not None:
            written.forget()
        mesh.clear_geometry()
        mesh.vertices.add(count)
    if count:
        values = np.ascontiguousarray(positions, dtype=np.float32)
        if written is not None and written.unchanged(mesh, "position", values):
            return
        mesh.vertices.foreach_set("co", values.ravel())
        if written is not None:
            written.stored(mesh, "position", values)


def set_triangles(mesh, positions, faces):
    """Rebuilds the mesh from (V, 3) positions and (F, 3) triangles."""
    mesh.clear_geometry()
    mesh.vertices.add(len(positions))
    if len(positions):
        mesh.vertices.foreach_set("co", np.ascontiguousarray(positions, dtype=np.float32).ravel())
    count = len(faces)
    if count:
        mesh.loops.add(3 * count)
        mesh.loops.foreach_set("vertex_index", np.ascontiguousarray(faces, dtype=np.int32).ravel())
        mesh.polygons.add(count)
        mesh.polygons.foreach_set("loop_start", np.arange(0, 3 * count, 3, dtype=np.int32))
        mesh.polygons.foreach_set("loop_total", np.full(count, 3, dtype=np.int32))
    mesh.update(calc_edges=True)


def set_uv_layer(mesh, name, corner_uvs):
    """A UV layer holding one (u, v) per face corner, in loop order."""
    layer = mesh.uv_layers.get(name) or mesh.uv_layers.new(name=name)
    if len(layer.data):
        layer.data.foreach_set("uv", np.ascontiguousarray(corner_uvs, dtype=np.float32).ravel())
    return layer


def point_attributes(geometry):
    """Every point attribute of a mesh or point cloud that is not Blender's own, as numpy
    arrays by the file's field name."""
    found = {}
    for attribute in geometry.attributes:
        if attribute.domain != "POINT" or attribute.name.startswith(".") or attribute.name in (
                "position", "radius"):
            continue
        count = len(attribute.data)
        if attribute.data_type in ("FLOAT_VECTOR", "FLOAT2", "FLOAT_COLOR"):
            width = {"FLOAT_VECTOR": 3, "FLOAT2": 2, "FLOAT_COLOR": 4}[attribute.data_type]
            values = np.empty(count * width, np.float32)
            attribute.data.foreach_get("color" if width == 4 else "vector", values)
            found[file_field_name(attribute.name)] = values.reshape(count, width)
        elif attribute.data_type in ("FLOAT", "INT", "BOOLEAN"):
            dtype = {"FLOAT": np.float32, "INT": np.int32, "BOOLEAN": np.bool_}[attribute.data_type]
            values = np.empty(count, dtype)
            attribute.data.foreach_get("value", values)
            found[file_field_name(attribute.name)] = values
    return found


def transformed(positions, matrix=None):
    """(n, 3) positions through a 4x4 matrix (None: as they are)."""
    if matrix is None or not len(positions):
        return positions
    m = np.array(matrix, dtype=np.float64)
    return (positions @ m[:3, :3].T + m[:3, 3]).astype(np.float32)


def point_positions(mesh, matrix=None):
    """The (n, 3) point positions, in world space when `matrix` is given."""
    count = len(mesh.vertices)
    positions = np.empty(count * 3, np.float32)
    mesh.vertices.foreach_get("co", positions)
    return transformed(positions.reshape(count, 3), matrix)
