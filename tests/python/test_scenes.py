"""SD scenes: header, objects with their geometry, the camera, and frames read from their
block (version 6) or in order (older files)."""

import numpy as np
import pytest

import hyxel


def object_matrix(stored):
    """The 4 x 4 matrix whose columns are the stored X, Y, Z axes and offset."""
    m = np.eye(4, dtype=np.float32)
    m[:3, :] = np.array(stored, np.float32).reshape(4, 3).T
    return m


@pytest.mark.parametrize("key, random_access", [("scene", True), ("scene_old", False)])
def test_scene_geometry_and_frames(fixtures, key, random_access):
    folder, expected = fixtures
    want = expected[key]
    scene = hyxel.read_scene(str(folder / want["file"]))
    assert scene.random_access == random_access
    assert scene.header["version"] == pytest.approx(want["version"])
    assert (scene.first_frame, scene.last_frame) == (want["firstFrame"], want["lastFrame"])
    assert [o["name"] for o in scene.objects] == [o["name"] for o in want["objects"]]
    for got, obj in zip(scene.objects, want["objects"]):
        assert got["vertexAnimated"] == obj["vertexAnimated"]
        assert got["texturePath"] == obj["texturePath"]
        np.testing.assert_array_equal(got["vertices"], np.array(obj["vertices"], np.float32).reshape(-1, 3))
        np.testing.assert_array_equal(got["faces"], obj["faces"])
        if want["version"] >= 3:
            np.testing.assert_array_equal(got["uvw"], np.array(obj["uvw"], np.float32).reshape(-1, 3, 3))
        else:
            assert not got["uvw"].any()  # faces of older files hold no texture coordinates
    camera = scene.camera
    assert camera["fieldOfView"] == pytest.approx(want["camera"]["fieldOfView"])
    assert camera["farClip"] == pytest.approx(want["camera"]["farClip"])

    # Frames in any order, each one matching what the writer stored for its block.
    for k in (2, 0, 3, 1):
        frame = scene.frame(want["firstFrame"] + k)
        assert frame["frameNumber"] == want["firstFrame"] + k
        for got, obj in zip(frame["objects"], want["objects"]):
            record = obj["frames"][k]
            assert got["matrix"].shape == (4, 4)
            np.testing.assert_array_equal(got["matrix"], object_matrix(record["matrix"]))
            if obj["vertexAnimated"]:
                np.testing.assert_array_equal(
                    got["vertices"], np.array(record["vertices"], np.float32).reshape(-1, 3))
            else:
                assert "vertices" not in got
        np.testing.assert_array_equal(
            frame["camera"]["matrix"],
            np.array(want["camera"]["frames"][k]["matrix"], np.float32).reshape(4, 4))


def test_frames_outside_the_scene(fixtures):
    folder, expected = fixtures
    scene = hyxel.read_scene(str(folder / expected["scene"]["file"]))
    for number in (scene.first_frame - 1, scene.last_frame + 1):
        with pytest.raises(IndexError, match="outside"):
            scene.frame(number)


def test_scene_failures_name_the_file(fixtures, tmp_path):
    folder, _ = fixtures
    data = (folder / "scene.sd").read_bytes()
    headers_only = tmp_path / "headers.sd"
    headers_only.write_bytes(data[:60])
    with pytest.raises(hyxel.FormatError) as error:
        hyxel.read_scene(str(headers_only))
    assert str(error.value).startswith(str(headers_only) + ": ")
    with pytest.raises(hyxel.FormatError, match="does not open"):
        hyxel.read_scene(str(tmp_path / "none.sd"))
    # A frame file is no scene of version 0 with no objects, whatever its extension.
    for frame_file, kind in (("particles_v12.bin", "particle_bin"), ("mesh.bin", "mesh_bin")):
        with pytest.raises(hyxel.FormatError,
                           match=f"{frame_file}: a {kind} frame file, not an SD scene"):
            hyxel.read_scene(str(folder / frame_file))
    # A scene whose last frame block is cut off: the scene opens no further than its blocks
    # allow, and a frame that does not read names the file.
    short = tmp_path / "short.sd"
    short.write_bytes(data[:-40])
    with pytest.raises(hyxel.FormatError) as error:
        scene = hyxel.read_scene(str(short))
        scene.frame(scene.last_frame)
    assert str(error.value).startswith(str(short) + ": ")
