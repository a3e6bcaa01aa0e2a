"""Frame sequences: the range around a picked file, file names, and the frame that plays at
a host frame (offset, reverse, hold)."""

import numpy as np
import pytest

import hyxel


@pytest.fixture
def splash(tmp_path):
    """splash_00003.bin to splash_00007.bin; frame f holds f particles at height f."""
    for f in range(3, 8):
        positions = np.zeros((f, 3), np.float32)
        positions[:, 1] = f
        hyxel.write_particles(str(tmp_path / f"splash_{f:05d}.bin"), {"position": positions},
                              {"frame": f, "fps": 25})
    return tmp_path


def test_range_and_file_names(splash):
    seq = hyxel.Sequence(str(splash / "splash_00005.bin"))
    assert seq.format == "particle_bin"
    assert (seq.first_frame, seq.last_frame, seq.frame_digits) == (3, 7, 5)
    assert seq.folder == str(splash) + "/" and seq.prefix == "splash_"
    assert len(seq) == 5
    assert seq.file_names == [str(splash / f"splash_{f:05d}.bin") for f in range(3, 8)]
    assert seq.file_name(123456) == str(splash / "splash_123456.bin")


@pytest.mark.parametrize(
    "options, host, file_frame",
    [
        ({}, 5, 5),
        ({}, 2, None),
        ({}, 8, None),
        ({"offset": 1}, 5, 4),
        ({"offset": 1}, 3, 2),
        ({"reverse": True}, 3, 7),
        ({"reverse": True}, 7, 3),
        ({"hold": True}, 20, 7),
        ({"hold": True, "reverse": True}, 20, 3),
    ],
)
def test_time_mapping(splash, options, host, file_frame):
    seq = hyxel.Sequence(str(splash / "splash_00005.bin"), **options)
    assert seq.file_frame(host) == file_frame
    if file_frame is None:
        assert seq.get(host) is None
        with pytest.raises(IndexError):
            seq[host]
    elif file_frame < 3:
        with pytest.raises(hyxel.FormatError, match=f"splash_{file_frame:05d}.bin"):
            seq[host]
    else:
        assert seq[host].count == file_frame
        assert seq[host].header["frame"] == file_frame
        assert seq[host].path == seq.file_name(file_frame)


def test_iteration_plays_every_frame(splash):
    seq = hyxel.Sequence(str(splash / "splash_00003.bin"), reverse=True)
    assert [frame.count for frame in seq] == [7, 6, 5, 4, 3]
    heights = [float(frame.columns["position"][:, 1].mean()) for frame in hyxel.Sequence(str(splash / "splash_00007.bin"))]
    assert heights == [3, 4, 5, 6, 7]


def test_percent_and_options_can_change(splash):
    seq = hyxel.Sequence(str(splash / "splash_00004.bin"), percent=50.0)
    assert seq[6].count == 3  # ids 0, 2, 4
    seq.percent = 100.0
    assert seq[6].count == 6
    seq.offset = -1
    assert seq[6].count == 7


def test_a_bad_frame_names_its_file(splash):
    (splash / "splash_00006.bin").write_bytes(b"\xda\xba\xfa\x00" + b"\x00" * 20)
    seq = hyxel.Sequence(str(splash / "splash_00003.bin"))
    assert seq[5].count == 5
    with pytest.raises(hyxel.FormatError) as error:
        seq[6]
    assert str(error.value).startswith(str(splash / "splash_00006.bin") + ": ")


def test_frame_digits_the_name_does_not_give_away(tmp_path):
    for f in (9, 10, 11):
        hyxel.write_particles(str(tmp_path / f"drop_{f:05d}.bin"), {"position": np.zeros((f, 3))})
    seq = hyxel.Sequence(str(tmp_path / "drop_00010.bin"))
    assert seq.frame_digits == 1  # the walk stops at the "1" after the zero
    seq = hyxel.Sequence(str(tmp_path / "drop_00010.bin"), frame_digits=5)
    assert (seq.first_frame, seq.last_frame) == (9, 11)
    assert seq[11].count == 11


def test_mesh_sequences(tmp_path):
    for f in range(1, 4):
        vertices = np.full((f + 2, 3), f, np.float32)
        faces = [[0, 1, 2]] * f
        hyxel.write_mesh(str(tmp_path / f"surface_{f:04d}.bin"), vertices, faces)
    seq = hyxel.Sequence(str(tmp_path / "surface_0002.bin"))
    assert seq.format == "mesh_bin" and (seq.first_frame, seq.last_frame) == (1, 3)
    assert seq[3].faces.shape == (3, 3) and seq[3].vertices[0, 0] == 3


def test_picked_file_errors(tmp_path):
    with pytest.raises(hyxel.FormatError, match="does not open"):
        hyxel.Sequence(str(tmp_path / "none_00001.bin"))
    with pytest.raises(ValueError, match="unknown format"):
        hyxel.Sequence(str(tmp_path / "a_00001.bin"), format="tiff")


@pytest.mark.parametrize(
    "args, file_frame",
    [
        ((0, 100, 0, False, False, 101), None),
        ((0, 100, 0, False, True, 101), 100),
        ((0, 100, 0, True, True, 101), 0),
        ((0, 100, 10, False, False, 50), 40),
        ((0, 100, 10, False, False, 5), None),
        ((0, 100, 0, True, False, 0), 100),
    ],
)
def test_map_frame_without_a_sequence(args, file_frame):
    assert hyxel.map_frame(*args) == file_frame
