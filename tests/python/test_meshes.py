"""Mesh frames: mesh BIN and MD against the C++ fixtures, face percentages, the mesh BIN
round trip and the errors."""

import numpy as np
import pytest

import hyxel


def test_mesh_bin_with_every_chunk(fixtures):
    folder, expected = fixtures
    want = expected["meshbin"]
    mesh = hyxel.read_mesh(str(folder / want["file"]))
    assert mesh.format == "mesh_bin"
    assert mesh.header["vertexCount"] == 4 and mesh.header["faceCount"] == 10
    assert mesh.header["weightCount"] == 3
    assert mesh.vertices.dtype == np.float32 and mesh.vertices.shape == (4, 3)
    assert mesh.faces.dtype == np.int32
    np.testing.assert_array_equal(mesh.vertices, np.array(want["vertices"], np.float32))
    np.testing.assert_array_equal(mesh.faces, want["faces"])
    assert set(mesh.attributes) == {"texture", "weights", "velocity"}
    for name in ("texture", "weights", "velocity"):
        np.testing.assert_array_equal(mesh.attributes[name], np.array(want[name], np.float32), name)


def test_mesh_bin_without_chunks_has_no_attributes(fixtures):
    folder, expected = fixtures
    want = expected["meshbin_plain"]
    mesh = hyxel.read_mesh(str(folder / want["file"]))
    assert mesh.attributes == {}
    np.testing.assert_array_equal(mesh.faces, want["faces"])


# The percentage is truncated to a whole number, as the importer passes it.
@pytest.mark.parametrize(
    "percent, kept",
    [(100, list(range(10))), (250, list(range(10))), (50, [0, 2, 4, 6, 8]), (50.9, [0, 2, 4, 6, 8]),
     (0, [])])
def test_face_percentage(fixtures, percent, kept):
    folder, expected = fixtures
    want = expected["meshbin"]
    mesh = hyxel.read_mesh(str(folder / want["file"]), percent=percent)
    assert mesh.faces.shape == (len(kept), 3)
    np.testing.assert_array_equal(mesh.faces.reshape(-1, 3), np.array(want["faces"])[kept].reshape(-1, 3))
    assert mesh.vertices.shape == (4, 3)  # every vertex stays


def test_md_channels_by_name(fixtures):
    folder, expected = fixtures
    want = expected["md"]
    mesh = hyxel.read_mesh(str(folder / want["file"]))
    assert mesh.format == "md" and mesh.header["name"] == "surface"
    assert [c["name"] for c in mesh.header["channels"]] == [
        "position", "velocity", "unknown", "density", "texture"]
    np.testing.assert_array_equal(mesh.vertices, want["vertices"])
    np.testing.assert_array_equal(mesh.faces, want["faces"])
    assert set(mesh.attributes) == set(want["attributes"])
    for name, values in want["attributes"].items():
        np.testing.assert_array_equal(mesh.attributes[name], np.array(values, np.float32), name)


def test_write_mesh_round_trip(tmp_path):
    vertices = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0.5]], np.float32)
    faces = np.array([[0, 1, 2], [2, 1, 3]])
    texture = np.array([[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]], np.float32)
    velocity = np.arange(12, dtype=np.float32).reshape(4, 3)
    weights = np.array([[0.25, 0.75], [0.5, 0.5], [1, 0], [0, 1]], np.float32)
    path = tmp_path / "surface_00001.bin"
    hyxel.write_mesh(str(path), vertices, faces, texture=texture, velocity=velocity, weights=weights)
    mesh = hyxel.read_mesh(str(path))
    np.testing.assert_array_equal(mesh.vertices, vertices)
    np.testing.assert_array_equal(mesh.faces, faces)
    np.testing.assert_array_equal(mesh.attributes["texture"], texture)
    np.testing.assert_array_equal(mesh.attributes["velocity"], velocity)
    np.testing.assert_array_equal(mesh.attributes["weights"], weights)

    hyxel.write_mesh(str(path), vertices, faces)
    plain = hyxel.read_mesh(str(path))
    assert plain.attributes == {}
    np.testing.assert_array_equal(plain.faces, faces)


@pytest.mark.parametrize(
    "vertices, faces, kwargs, error, text",
    [
        (np.zeros((3, 2)), [[0, 1, 2]], {}, ValueError, "(V, 3)"),
        (np.zeros((3, 3)), [[0, 1]], {}, ValueError, "(F, 3)"),
        (np.zeros((3, 3)), [[0, 1, 3]], {}, ValueError, "vertex 3"),
        (np.zeros((3, 3)), [[0, -1, 2]], {}, ValueError, "vertex -1"),
        (np.zeros((3, 3)), [[0, 1, 2]], {"velocity": np.zeros((2, 3))}, ValueError, "velocity"),
        (np.zeros((3, 3)), [[0, 1, 2]], {"weights": np.zeros((4, 2))}, ValueError, "weights"),
        ("points", [[0, 1, 2]], {}, TypeError, "vertices"),
        (np.zeros((3, 3)), [[0, 1, 2], [0, 1.7, 2]], {}, ValueError,
         "face 1 holds 1.7, which is not a whole number"),
        (np.zeros((3, 3)), [[0, 1, 2 ** 70]], {}, TypeError, "faces must be an array of integers"),
        (np.broadcast_to(np.float64(0), (1 << 40, 3)), [[0, 1, 2]], {}, MemoryError,
         "vertices: Unable to allocate"),
    ],
)
def test_write_mesh_refuses_bad_arguments(tmp_path, vertices, faces, kwargs, error, text):
    path = tmp_path / "bad.bin"
    with pytest.raises(error) as raised:
        hyxel.write_mesh(str(path), vertices, faces, **kwargs)
    assert text in str(raised.value)
    assert not path.exists()


def test_mesh_reader_failures(fixtures, tmp_path):
    folder, _ = fixtures
    data = (folder / "mesh.bin").read_bytes()
    cut = tmp_path / "cut.bin"
    cut.write_bytes(data[:40])
    garbage = tmp_path / "garbage.bin"
    garbage.write_bytes(b"\x01\x02\x03\x04" * 8)
    for path in (cut, garbage, tmp_path / "missing.md", folder / "particles_v12.bin"):
        with pytest.raises(hyxel.FormatError) as error:
            hyxel.read_mesh(str(path))
        assert str(error.value).startswith(str(path) + ": ")
    with pytest.raises(hyxel.FormatError, match="magic"):
        hyxel.read_mesh(str(garbage))
