"""What an object shows at the current frame, as export writes it: the evaluated geometry
(after modifiers and geometry nodes), either a mesh or points with their attributes."""

import numpy as np

from . import mesh_data


class Points:
    """Points in world space with their attributes by the file's field name; `linear` is
    the 3x3 part of the matrix that took them there, which vector attributes still need."""

    def __init__(self, positions, attributes, matrix):
        self.positions = mesh_data.transformed(positions, matrix)
        self.attributes = attributes
        self.linear = np.eye(3) if matrix is None else np.array(matrix, np.float64)[:3, :3]


def _cloud_points(cloud, matrix):
    count = len(cloud.points)
    positions = np.empty(count * 3, np.float32)
    cloud.points.foreach_get("co", positions)
    return Points(positions.reshape(count, 3), mesh_data.point_attributes(cloud), matrix)


def evaluated_points(obj, depsgraph):
    """The points of the object's evaluated point clouds (a Mesh to Points modifier, a point
    cloud object), joined; None when it has none."""
    found = []
    for instance in depsgraph.object_instances:
        source = instance.parent if instance.is_instance else instance.object
        if (instance.object.type == "POINTCLOUD" and source is not None
                and source.original == obj):
            found.append(_cloud_points(instance.object.data, instance.matrix_world.copy()))
    if not found:
        return None
    if len(found) == 1:
        return found[0]
    # Several clouds of one object (instances of it): their points together, in world space.
    names = set.intersection(*(set(p.attributes) for p in found))
    joined = Points(np.concatenate([p.positions for p in found]),
                    {name: np.concatenate([p.attributes[name] for p in found]) for name in names},
                    None)
    joined.linear = found[0].linear
    return joined


def mesh_points(mesh, matrix):
    return Points(mesh_data.point_positions(mesh), mesh_data.point_attributes(mesh), matrix)
