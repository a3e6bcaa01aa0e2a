"""`hyxel convert` of mesh frames to PLY and OBJ, each file read back by a few lines of its
own and compared with the frame as the module reads it. Texture coordinates come out with v
upwards, as the mesh importer and the Blender add-on show them: a mesh BIN file's v already
points up, an MD file's points down."""

import os
import subprocess

import numpy as np
import pytest

import hyxel

PLY_TYPES = {"char": "i1", "uchar": "u1", "short": "<i2", "ushort": "<u2", "int": "<i4",
             "uint": "<u4", "float": "<f4", "double": "<f8"}


def read_ply(path):
    """A binary little-endian PLY of triangles: the vertex properties by name, the faces."""
    data = open(path, "rb").read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    lines = data[:end].decode("ascii").split("\n")
    assert lines[:2] == ["ply", "format binary_little_endian 1.0"]
    counts, properties = {}, []
    for words in (line.split() for line in lines):
        if words[:1] == ["element"]:
            element = words[1]
            counts[element] = int(words[2])
        elif words[:1] == ["property"] and element == "vertex":
            properties.append((words[2], PLY_TYPES[words[1]]))
    vertices = np.frombuffer(data, np.dtype(properties), counts["vertex"], end)
    faces = np.frombuffer(data, np.dtype([("n", "u1"), ("abc", "<i4", 3)]), counts["face"],
                          end + vertices.nbytes)
    assert (faces["n"] == 3).all() and end + vertices.nbytes + faces.nbytes == len(data)
    columns = {name: vertices[name] for name, _ in properties}
    return {"position": np.stack([columns.pop(k) for k in "xyz"], axis=1),
            "uv": np.stack([columns.pop("u"), columns.pop("v")], axis=1) if "u" in columns else None,
            "velocity": (np.stack([columns.pop(k) for k in ("vx", "vy", "vz")], axis=1)
                         if "vx" in columns else None),
            "weights": (np.stack([columns.pop("weight_%d" % (d + 1)) for d in range(len(columns))],
                                 axis=1) if columns else None),
            "faces": faces["abc"]}


def read_obj(path):
    """An OBJ of triangles whose corners name a vertex and its texture coordinate alike."""
    v, vt, f = [], [], []
    for line in open(path, encoding="ascii"):
        words = line.split()
        if words[:1] == ["v"]:
            v.append([float(w) for w in words[1:]])
        elif words[:1] == ["vt"]:
            vt.append([float(w) for w in words[1:]])
        elif words[:1] == ["f"]:
            corners = [w.split("/") for w in words[1:]]
            assert all(len(set(c)) == 1 for c in corners), line
            f.append([int(c[0]) - 1 for c in corners])
    return {"position": np.array(v, np.float32), "uv": np.array(vt, np.float32) if vt else None,
            "velocity": None, "weights": None, "faces": np.array(f)}


def expected(mesh):
    """What a converted file holds for a frame, from the module's reading of the frame."""
    texture = mesh.attributes.get("texture")
    uv = None
    if texture is not None:
        uv = np.array(texture, np.float32)[:, :2].copy()
        if mesh.format == "md":
            uv[:, 1] = 1 - uv[:, 1]
    weights = mesh.attributes.get("weights")
    return {"position": mesh.vertices, "uv": uv, "velocity": mesh.attributes.get("velocity"),
            "weights": weights if weights is not None and weights.shape[1] > 1 else None,
            "faces": mesh.faces}


@pytest.mark.parametrize("source, extension",
                         [("meshbin", ".ply"), ("meshbin", ".obj"), ("md", ".ply"),
                          ("md", ".obj"), ("meshbin_plain", ".ply"), ("meshbin_plain", ".obj")])
def test_converted_mesh_matches_the_frame(fixtures, tmp_path, source, extension):
    folder, files = fixtures
    path = str(folder / files[source]["file"])
    out = tmp_path / ("converted" + extension)
    subprocess.run([os.environ["HYXEL_EXECUTABLE"], "convert", path, str(out)], check=True,
                   capture_output=True)
    got = (read_ply if extension == ".ply" else read_obj)(str(out))
    want = expected(hyxel.read_mesh(path))
    if extension == ".obj":  # OBJ holds neither velocities nor weights
        want["velocity"] = want["weights"] = None
    assert want["uv"] is not None or source == "meshbin_plain"
    for name, value in want.items():
        if value is None:
            assert got[name] is None, name
        else:
            np.testing.assert_allclose(got[name], value, rtol=1e-6, atol=1e-7, err_msg=name)
