"""Particle frames: every format against the C++ fixtures, load percentages, the BIN round
trip, arrays that outlive their frame, and the errors."""

import gc
import os
import stat
import subprocess
import sys
import threading

import numpy as np
import pytest

import hyxel

VECTOR_FIELDS = ["position", "velocity", "force", "vorticity", "normal", "texture"]
SCALAR_FIELDS = ["age", "isolation", "viscosity", "density", "pressure", "mass", "temperature"]
INTEGER_FIELDS = {"neighbors": np.int32, "infobit": np.uint16, "id": np.int64}


def expect_bin_columns(frame, particles):
    columns = frame.columns
    for name in VECTOR_FIELDS:
        assert columns[name].dtype == np.float32 and columns[name].shape == (len(particles), 3)
        np.testing.assert_array_equal(columns[name], np.array([p[name] for p in particles], np.float32))
    for name in SCALAR_FIELDS:
        assert columns[name].dtype == np.float32
        np.testing.assert_array_equal(columns[name], np.array([p[name] for p in particles], np.float32))
    for name, dtype in INTEGER_FIELDS.items():
        assert columns[name].dtype == dtype
        np.testing.assert_array_equal(columns[name], np.array([p[name] for p in particles], dtype))


@pytest.mark.parametrize("key", ["bin12", "bin9"])
def test_bin_frame_reads_every_field(fixtures, key):
    folder, expected = fixtures
    want = expected[key]
    frame = hyxel.read_particles(str(folder / want["file"]))
    assert frame.format == "particle_bin"
    assert frame.count == frame.file_count == len(want["particles"]) == len(frame)
    assert frame.header["version"] == want["version"]
    assert frame.header["name"] == want["name"]
    assert frame.header["frame"] == want["frame"] and frame.header["fps"] == want["fps"]
    assert frame.header["magic"] == 0x00FABADA
    assert set(frame.columns) == set(VECTOR_FIELDS + SCALAR_FIELDS) | set(INTEGER_FIELDS)
    expect_bin_columns(frame, want["particles"])


@pytest.mark.parametrize(
    "percent, ids",
    [
        (100.0, list(range(21))),
        (150.0, list(range(21))),
        (50.0, list(range(0, 21, 2))),
        (30.0, [0, 3, 7, 10, 13, 17, 20]),
        (25.0, [0, 4, 8, 12, 16, 20]),
        (0.0, []),
    ],
)
def test_load_percentage_keeps_the_same_ids(fixtures, percent, ids):
    folder, expected = fixtures
    frame = hyxel.read_particles(str(folder / expected["bin12"]["file"]), percent=percent)
    assert frame.count == len(ids) and frame.file_count == 21
    np.testing.assert_array_equal(frame.columns["id"], np.array(ids, np.int64))
    want = [p for p in expected["bin12"]["particles"] if p["id"] in ids]
    if want:
        expect_bin_columns(frame, want)
    assert frame.columns["position"].shape == (len(ids), 3)


@pytest.mark.parametrize("key, percent", [("bin12", 100.0), ("bin9", 100.0), ("bin12", 30.0),
                                          ("proxy3", 100.0), ("hxc", 50.0)])
def test_chosen_fields_are_the_full_read_columns_each_contiguous(fixtures, key, percent):
    folder, expected = fixtures
    path = str(folder / expected[key]["file"])
    full = hyxel.read_particles(path, percent=percent)
    chosen = ["velocity", "id", "position", "id", "no such channel"][: 5 if key == "hxc" else 4]
    frame = hyxel.read_particles(path, percent=percent, fields=chosen)
    assert frame.count == full.count and frame.header == full.header
    assert set(frame.columns) == {"position", "velocity", "id"}
    for name, column in frame.columns.items():
        assert column.flags.c_contiguous and not column.flags.writeable, name
        assert column.dtype == full.columns[name].dtype, name
        np.testing.assert_array_equal(column, full.columns[name], name)


@pytest.mark.parametrize("key", ["bin12", "proxy3"])
def test_transforms_multiply_vector_columns_as_they_are_read(fixtures, key):
    folder, expected = fixtures
    path = str(folder / expected[key]["file"])
    turn = np.array([[1, 0, 0], [0, 0, -1], [0, 1, 0]]) * 2.0
    full = hyxel.read_particles(path)
    for frame in (hyxel.read_particles(path, fields=["position", "velocity", "id"],
                                       transforms={"velocity": turn}),
                  hyxel.start_reading_particles(path, fields=["position", "velocity", "id"],
                                                transforms={"velocity": turn}).result()):
        np.testing.assert_array_equal(frame.columns["velocity"], full.columns["velocity"] @ turn.T)
        np.testing.assert_array_equal(frame.columns["position"], full.columns["position"])
    with pytest.raises(ValueError, match='transform of "id"'):
        hyxel.read_particles(path, fields=["id"], transforms={"id": turn})


@pytest.mark.parametrize("kind", ["hxc", "proxy"])
def test_a_turn_moves_infinite_components_without_making_others_nan(fixtures, kind):
    folder, expected = fixtures
    path = str(folder / expected["infinite"][kind])
    full = hyxel.read_particles(path)
    turn = np.array([[1, 0, 0], [0, 0, -1], [0, 1, 0]]) * 2.0
    fields = ["position", "velocity", "id"]
    transforms = {"position": turn, "velocity": turn}
    for frame in (hyxel.read_particles(path, fields=fields, transforms=transforms),
                  hyxel.start_reading_particles(path, fields=fields,
                                                transforms=transforms).result()):
        for name in ("position", "velocity"):
            stored = full.columns[name]
            moved = np.stack([stored[:, 0], -stored[:, 2], stored[:, 1]], axis=1) * 2
            assert frame.columns[name].dtype == stored.dtype
            assert frame.columns[name].tobytes() == moved.astype(stored.dtype).tobytes(), name


def test_reads_started_on_their_own_thread_give_what_read_particles_gives(fixtures, tmp_path):
    folder, expected = fixtures
    for key, fields in (("bin12", ["position", "id"]), ("bin9", None), ("hxc", None),
                        ("proxy25", ["velocity"])):
        path = str(folder / expected[key]["file"])
        pending = [hyxel.start_reading_particles(path, fields=fields) for _ in range(3)]
        want = hyxel.read_particles(path, fields=fields)
        for read in pending:
            frame = read.result()
            assert frame.header == want.header and set(frame.columns) == set(want.columns)
            for name in want.columns:
                np.testing.assert_array_equal(frame.columns[name], want.columns[name])
            assert read.done()
    (tmp_path / "cut_00001.bin").write_bytes(b"\xda\xba\xfa\x00" + b"\x00" * 100)
    pending = hyxel.start_reading_particles(str(tmp_path / "cut_00001.bin"), fields=["id"])
    with pytest.raises(hyxel.FormatError, match="cut_00001.bin"):
        pending.result()
    hyxel.start_reading_particles(path)  # dropped unread: its thread is joined


def test_the_particle_readers_refuse_a_mesh_file(fixtures):
    folder, expected = fixtures
    path = str(folder / expected["meshbin"]["file"])
    for read in (hyxel.read_particles, lambda p: hyxel.start_reading_particles(p).result()):
        with pytest.raises(hyxel.FormatError, match="holds a mesh, not particles"):
            read(path)


def test_an_unknown_bin_field_is_refused(fixtures):
    folder, expected = fixtures
    with pytest.raises(ValueError, match='"colour" is no particle BIN field'):
        hyxel.read_particles(str(folder / expected["bin12"]["file"]), fields=["colour"])


@pytest.mark.parametrize("key, version", [("proxy3", 3.0), ("proxy25", 2.5)])
def test_proxy_frame(fixtures, key, version):
    folder, expected = fixtures
    want = expected[key]
    frame = hyxel.read_particles(str(folder / want["file"]))
    assert frame.format == "particle_proxy"
    assert frame.header == {"version": version, "particleCount": 4}
    assert set(frame.columns) == {"id", "position", "velocity"}
    np.testing.assert_array_equal(frame.columns["id"], [p["id"] for p in want["particles"]])
    assert frame.columns["id"].dtype == np.int64
    for name in ("position", "velocity"):
        np.testing.assert_array_equal(
            frame.columns[name], np.array([p[name] for p in want["particles"]], np.float32))


def test_hxc_channels_in_their_own_types(fixtures):
    folder, expected = fixtures
    want = expected["hxc"]
    frame = hyxel.read_particles(str(folder / want["file"]))
    assert frame.format == "hxc" and frame.count == 3
    assert frame.header["version"] == 3 and frame.header["channelCount"] == 12
    assert frame.header["headerVector1"] == tuple(want["headerVector1"])
    assert [c["name"] for c in frame.header["channels"]][:2] == ["position", "velocity"]
    assert frame.header["channels"][1]["type"] == "double3"
    assert set(frame.columns) == set(want["columns"])
    for name, values in want["columns"].items():
        column = frame.columns[name]
        assert column.dtype == np.dtype(want["dtypes"][name]), name
        np.testing.assert_array_equal(column, np.array(values, dtype=want["dtypes"][name]), name)


def test_hxc_load_percentage_selects_by_the_id_channel(fixtures):
    folder, expected = fixtures
    frame = hyxel.read_particles(str(folder / expected["hxc"]["file"]), percent=50.0)
    # The rule looks at the ids' low 32 bits: at 50 percent the even ones stay.
    ids = list(frame.columns["id"])
    assert 8 in ids and 7 not in ids
    assert frame.columns["position"].shape == (frame.count, 3)


def test_round_trip_through_write_particles(tmp_path):
    rng = np.random.default_rng(5)
    n = 1000
    columns = {name: rng.normal(size=(n, 3)).astype(np.float32) for name in VECTOR_FIELDS}
    columns.update({name: rng.normal(size=n).astype(np.float32) for name in SCALAR_FIELDS})
    columns["id"] = np.arange(n, dtype=np.int64) * 3 + (1 << 40)
    columns["neighbors"] = rng.integers(-5, 50, size=n).astype(np.int32)
    columns["infobit"] = rng.integers(0, 65535, size=n).astype(np.uint16)
    header = {"name": "splash", "frame": 12, "fps": 24, "radius": 0.05, "scale": 2.0,
              "fluidType": 3, "speed": (0.0, 4.5, 1.25), "emitterScale": [1, 2, 3]}
    path = tmp_path / "out_00012.bin"
    hyxel.write_particles(str(path), columns, header)
    assert os.path.getsize(path) == 356 + n * 114 + 6
    frame = hyxel.read_particles(str(path))
    assert frame.count == n
    for name, values in columns.items():
        np.testing.assert_array_equal(frame.columns[name], values, name)
    assert frame.header["name"] == "splash" and frame.header["frame"] == 12
    assert frame.header["elapsedTime"] == pytest.approx(12 / 24)
    assert frame.header["radius"] == pytest.approx(0.05)
    assert frame.header["speed"] == (0.0, 4.5, 1.25)
    assert frame.header["emitterScale"] == (1.0, 2.0, 3.0)
    # A read frame writes back as it was, header included, at the older version too, whose
    # 32-bit ids cannot hold these: refused, naming the first, until they fit.
    again = tmp_path / "again.bin"
    with pytest.raises(ValueError, match=r'column "id" row 0 holds 1099511627776.*version 12'):
        hyxel.write_particles(str(again), frame.columns, frame.header, version=9)
    assert not again.exists()
    small = dict(frame.columns, id=frame.columns["id"] - (1 << 40) - 1)
    hyxel.write_particles(str(again), small, frame.header, version=9)
    back = hyxel.read_particles(str(again))
    assert back.header["version"] == 9
    assert os.path.getsize(again) == 356 + n * 110 + 5
    np.testing.assert_array_equal(back.columns["position"], columns["position"])
    np.testing.assert_array_equal(back.columns["id"], small["id"])  # -1 reads back as -1


def test_positions_alone_get_ids_by_index(tmp_path):
    path = tmp_path / "p.bin"
    hyxel.write_particles(str(path), {"position": [[1, 2, 3], [4, 5, 6]]})
    frame = hyxel.read_particles(str(path))
    np.testing.assert_array_equal(frame.columns["id"], [0, 1])
    np.testing.assert_array_equal(frame.columns["position"], [[1, 2, 3], [4, 5, 6]])
    np.testing.assert_array_equal(frame.columns["density"], [0, 0])


def test_columns_share_the_frame_memory(fixtures):
    folder, expected = fixtures
    frame = hyxel.read_particles(str(folder / expected["bin12"]["file"]))
    position, velocity = frame.columns["position"], frame.columns["velocity"]
    assert not position.flags.owndata and not position.flags.writeable
    # Both are views into one array of particle records: one record apart per row.
    assert position.strides[0] == velocity.strides[0] > 12
    start = position.__array_interface__["data"][0]
    assert velocity.__array_interface__["data"][0] - start == 12
    with pytest.raises(ValueError):
        position[0, 0] = 1.0


def test_arrays_outlive_their_frame(fixtures):
    folder, expected = fixtures
    want = expected["bin12"]["particles"]
    frame = hyxel.read_particles(str(folder / expected["bin12"]["file"]))
    position = frame.columns["position"]
    ids = frame.columns["id"]
    del frame
    gc.collect()
    # Other frames allocated meanwhile must not reuse the records the arrays still show.
    others = [hyxel.read_particles(str(folder / expected["bin9"]["file"])) for _ in range(20)]
    del others
    gc.collect()
    np.testing.assert_array_equal(position, np.array([p["position"] for p in want], np.float32))
    np.testing.assert_array_equal(ids, np.arange(21))


def test_threads_read_frames_side_by_side(fixtures):
    folder, expected = fixtures
    path = str(folder / expected["bin12"]["file"])
    results = []

    def read():
        for _ in range(20):
            results.append(hyxel.read_particles(path).columns["id"].sum())

    threads = [threading.Thread(target=read) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [sum(range(21))] * 80


def test_hxc_channel_names_that_are_not_utf8_read_with_a_replacement(fixtures, tmp_path):
    folder, _ = fixtures
    data = bytearray((folder / "particles.hxc").read_bytes())
    assert data[44:52] == b"position"  # the first channel's name
    data[44] = 0xFF
    path = tmp_path / "odd_name.hxc"
    path.write_bytes(bytes(data))
    frame = hyxel.read_particles(str(path))
    assert frame.header["channels"][0]["name"] == "\ufffdosition"
    assert frame.columns["\ufffdosition"].shape == frame.columns["velocity"].shape


def truncated(folder, tmp_path):
    data = (folder / "particles_v12.bin").read_bytes()
    path = tmp_path / "cut.bin"
    path.write_bytes(data[: 356 + 114 * 3 + 50])
    return path


def version8(folder, tmp_path):
    data = bytearray((folder / "particles_v12.bin").read_bytes())
    data[254:256] = (8).to_bytes(2, "little")
    path = tmp_path / "old.bin"
    path.write_bytes(bytes(data))
    return path


def missing(folder, tmp_path):
    return tmp_path / "missing_00001.bin"


def mesh_file(folder, tmp_path):
    return folder / "mesh.bin"


def unknown_kind(folder, tmp_path):
    path = tmp_path / "notes.txt"
    path.write_text("not a cache")
    return path


def bad_hxc_block(folder, tmp_path):
    data = bytearray((folder / "particles.hxc").read_bytes())
    data[-8:] = b"\x00" * 8  # the last block's end: its stream no longer inflates
    path = tmp_path / "bad.hxc"
    path.write_bytes(bytes(data))
    return path


@pytest.mark.parametrize(
    "make, reason",
    [
        (truncated, "particle"),
        (version8, "version"),
        (missing, "does not open"),
        (mesh_file, "mesh"),
        (unknown_kind, "known format"),
        (bad_hxc_block, ""),
    ],
)
def test_reader_failures_raise_format_error_naming_the_file(fixtures, tmp_path, make, reason):
    folder, _ = fixtures
    path = make(folder, tmp_path)
    with pytest.raises(hyxel.FormatError) as error:
        hyxel.read_particles(str(path))
    message = str(error.value)
    assert message.startswith(str(path) + ": ")
    assert reason in message
    assert len(message) > len(str(path)) + 5


@pytest.mark.parametrize(
    "columns, kwargs, error, text",
    [
        ({"position": np.zeros((3, 2))}, {}, ValueError, "(n, 3)"),
        ({"position": np.zeros(3)}, {}, ValueError, "(n, 3)"),
        ({"position": np.zeros((3, 3)), "density": np.zeros(4)}, {}, ValueError, "holds 4"),
        ({"density": np.zeros((3, 3))}, {}, ValueError, "(n,)"),
        ({"position": [["a", "b", "c"]]}, {}, TypeError, "array of numbers"),
        ({"position": {"x": 1}}, {}, TypeError, "array of numbers"),
        ({"colour": np.zeros((3, 3))}, {}, ValueError, "unknown particle column"),
        ({}, {}, ValueError, "position"),
        ({"position": np.zeros((1, 3))}, {"version": 10}, ValueError, "version"),
        ({"position": np.zeros((1, 3))}, {"header": {"shape": 1}}, ValueError, "header field"),
        ({"position": np.zeros((1, 3))}, {"header": {"speed": (1, 2)}}, ValueError, "three"),
        ({"position": np.zeros((1, 3))}, {"header": {"name": "x" * 250}}, ValueError, "name"),
        ({"position": np.zeros((1, 3))}, {"header": {"name": 5}}, TypeError, '"name" must be a str'),
        # Header values of the wrong kind, named by their field.
        ({"position": np.zeros((1, 3))}, {"header": {"fps": "x"}}, TypeError,
         'header "fps" must be an integer, not str'),
        ({"position": np.zeros((1, 3))}, {"header": {"fps": 2.5}}, TypeError,
         'header "fps" must be an integer, not float'),
        ({"position": np.zeros((1, 3))}, {"header": {"frame": float("nan")}}, TypeError,
         'header "frame" must be an integer'),
        ({"position": np.zeros((1, 3))}, {"header": {"fps": 2**40}}, ValueError,
         'header "fps" must be from -2147483648 to 2147483647, not 1099511627776'),
        ({"position": np.zeros((1, 3))}, {"header": {"radius": "x"}}, TypeError,
         'header "radius" must be a number'),
        ({"position": np.zeros((1, 3))}, {"header": {"scale": 1e39}}, ValueError,
         'header "scale" is beyond the range of a 32-bit float'),
        # Integers the field cannot hold, named by column and first row, never wrapped.
        ({"position": np.zeros((2, 3)), "id": [5, 1 << 40]}, {"version": 9}, ValueError,
         'column "id" row 1 holds 1099511627776, outside -2147483648 to 2147483647'),
        ({"position": np.zeros((2, 3)), "id": np.array([0, 2**64 - 1], np.uint64)}, {}, ValueError,
         'column "id" row 1 holds 18446744073709551615, outside'),
        ({"position": np.zeros((1, 3)), "infobit": [-1]}, {}, ValueError,
         'column "infobit" row 0 holds -1, outside 0 to 65535'),
        ({"position": np.zeros((1, 3)), "neighbors": [1 << 40]}, {}, ValueError,
         'column "neighbors" row 0 holds 1099511627776, outside -2147483648 to 2147483647'),
        ({"position": np.zeros((2, 3)), "neighbors": [3.0, 1.7]}, {}, ValueError,
         'column "neighbors" row 1 holds 1.7, which is not a whole number'),
        ({"position": np.zeros((1, 3)), "id": [float("nan")]}, {}, ValueError,
         'column "id" row 0 holds nan, outside'),
        ({"position": np.zeros((1, 3)), "id": ["a"]}, {}, TypeError, "array of integers"),
        # A copy that does not fit in memory says so, with the column and what numpy asked for.
        ({"position": np.broadcast_to(np.float32(0), (1 << 40, 3))}, {}, MemoryError,
         'column "position": Unable to allocate'),
    ],
)
def test_write_particles_refuses_bad_arguments(tmp_path, columns, kwargs, error, text):
    path = tmp_path / "bad.bin"
    with pytest.raises(error) as raised:
        hyxel.write_particles(str(path), columns, **kwargs)
    assert text in str(raised.value)
    assert not path.exists()


def test_write_particles_writes_through_links_and_refuses_fifos(tmp_path):
    real = tmp_path / "real_00001.bin"
    real.write_bytes(b"previous frame")
    link = tmp_path / "link_00001.bin"
    link.symlink_to(real.name)
    hyxel.write_particles(str(link), {"position": [[1, 2, 3]]})
    assert link.is_symlink()
    assert hyxel.read_particles(str(real)).columns["position"].tolist() == [[1, 2, 3]]

    fifo = tmp_path / "pipe.bin"
    os.mkfifo(fifo)
    with pytest.raises(OSError, match="not a regular file"):
        hyxel.write_particles(str(fifo), {"position": [[1, 2, 3]]})
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode)
    assert sorted(p.name for p in tmp_path.iterdir()) == ["link_00001.bin", "pipe.bin",
                                                          "real_00001.bin"]


def test_write_failure_is_an_os_error_and_keeps_the_old_file(fixtures, tmp_path):
    with pytest.raises(OSError) as error:
        hyxel.write_particles(str(tmp_path / "no" / "folder.bin"), {"position": np.zeros((1, 3))})
    assert str(tmp_path / "no" / "folder.bin") in str(error.value)
    assert "No such file or directory" in str(error.value)  # the system's reason
    # A frame the writer refuses midway leaves the file that was there untouched.
    target = tmp_path / "keep.bin"
    target.write_bytes(b"previous frame")
    with pytest.raises(ValueError):
        hyxel.write_particles(str(target), {"position": np.zeros((2, 3)), "mass": np.zeros(1)})
    assert target.read_bytes() == b"previous frame"


def test_readers_refuse_a_fifo_without_waiting_for_a_writer(fixtures, tmp_path):
    folder, _ = fixtures
    fifo = tmp_path / "pipe_00001.bin"
    os.mkfifo(fifo)
    # In a child process with a time limit: a reader that opens the FIFO waits forever.
    code = f"""
import hyxel
for read in (hyxel.read_particles, hyxel.read_mesh, hyxel.read_scene, hyxel.Sequence,
             lambda p: hyxel.read_particles(p, format="hxc"),
             lambda p: hyxel.read_particles(p, format="particle_bin", fields=["id"]),
             lambda p: hyxel.start_reading_particles(p, format="particle_bin",
                                                     fields=["id"]).result()):
    try:
        read({str(fifo)!r})
        print("read")
    except hyxel.FormatError as error:
        print(error)
"""
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [f"{fifo}: not a regular file"] * 7


@pytest.mark.parametrize("percent", [-5, -50, float("nan"), float("inf"), float("-inf")])
def test_load_percentages_outside_the_range_are_refused(fixtures, tmp_path, percent):
    folder, expected = fixtures
    particles = str(folder / expected["bin12"]["file"])
    mesh = str(folder / expected["meshbin"]["file"])
    calls = [
        lambda: hyxel.read_particles(particles, percent=percent),
        lambda: hyxel.read_mesh(mesh, percent=percent),
        lambda: hyxel.Sequence(particles, percent=percent),
        lambda: setattr(hyxel.Sequence(particles), "percent", percent),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="percent must be from 0 to 100"):
            call()


def test_paths_as_bytes_path_like_and_names_that_are_not_utf8(tmp_path):
    name = os.fsencode(tmp_path) + b"/caf\xe9_00001.bin"  # Latin-1: no UTF-8
    hyxel.write_particles(name, {"position": [[1, 2, 3]]})
    text = os.fsdecode(name)
    for path in (name, text, pathlib_path(text)):
        frame = hyxel.read_particles(path)
        assert frame.path == text and frame.columns["position"].tolist() == [[1, 2, 3]]
        assert text in repr(frame)
    seq = hyxel.Sequence(name)
    assert seq.path == text and seq.file_names == [text]
    assert seq[1].count == 1
    mesh_name = name.replace(b".bin", b"_mesh.bin")
    hyxel.write_mesh(mesh_name, np.zeros((3, 3)), [[0, 1, 2]])
    assert hyxel.read_mesh(os.fsdecode(mesh_name)).path == os.fsdecode(mesh_name)
    # A failure names the same file, bytes shown as os.fsdecode shows them.
    missing = name.replace(b"00001", b"00002")
    with pytest.raises(hyxel.FormatError) as error:
        hyxel.read_particles(missing)
    assert str(error.value).startswith(os.fsdecode(missing) + ": ")
    with pytest.raises(OSError) as error:
        hyxel.write_particles(os.fsencode(tmp_path) + b"/no\xff/x.bin", {"position": [[0, 0, 0]]})
    assert os.fsdecode(os.fsencode(tmp_path) + b"/no\xff/x.bin") in str(error.value)
    with pytest.raises(TypeError):
        hyxel.read_particles(5)


def pathlib_path(text):
    import pathlib

    return pathlib.Path(text)


@pytest.mark.parametrize(
    "call",
    [
        lambda p: hyxel.read_particles(p),
        lambda p: hyxel.read_mesh(p),
        lambda p: hyxel.read_scene(p),
        lambda p: hyxel.Sequence(p),
        lambda p: hyxel.write_particles(p, {"position": [[0, 0, 0]]}),
        lambda p: hyxel.write_mesh(p, np.zeros((3, 3)), [[0, 1, 2]]),
    ],
)
def test_paths_with_a_null_byte_are_refused(fixtures, tmp_path, call):
    folder, expected = fixtures
    real = str(folder / expected["bin12"]["file"])
    for path in (real + "\0.txt", os.fsencode(real) + b"\0.txt"):
        with pytest.raises(ValueError, match="embedded null byte"):
            call(path)
