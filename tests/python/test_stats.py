"""hyxel.sequence_stats against `hyxel stats --json` and against numpy over the frames'
columns; on a local cluster of two worker processes; and the plot."""

import json
import os
import struct
import subprocess

import numpy as np
import pytest

import hyxel


def tool():
    path = os.environ.get("HYXEL_EXECUTABLE")
    if not path:
        pytest.fail("HYXEL_EXECUTABLE is not set: run the tests through ctest")
    return path


@pytest.fixture(scope="module")
def sequence(tmp_path_factory):
    """Particle BIN frames 0 to 29 of "s_": 1000 particles, 1500 from frame 10; a speed of
    300 at frame 15, a NaN position at 20, five repeated ids at 22; 25 missing, 27 cut short."""
    folder = tmp_path_factory.mktemp("stats")
    rng = np.random.default_rng(7)
    for f in range(30):
        if f == 25:
            continue
        n = 1000 if f < 10 else 1500
        position = (rng.normal(size=(n, 3)) * 0.1 + f * 0.01).astype(np.float32)
        velocity = rng.normal(size=(n, 3)).astype(np.float32)
        ids = np.arange(n, dtype=np.int64)
        density = rng.uniform(990, 1010, size=n).astype(np.float32)
        if f == 15:
            velocity[3] = (300, 0, 0)
        if f == 20:
            position[0, 1] = np.nan
        if f == 22:
            ids[5:10] = 4
        hyxel.write_particles(str(folder / f"s_{f:05d}.bin"),
                              {"position": position, "velocity": velocity, "id": ids,
                               "density": density})
    with open(folder / "s_00027.bin", "r+b") as handle:
        handle.truncate(1000)
    return folder


def run_stats(*arguments, env=None):
    return subprocess.run([tool(), "stats", *arguments], capture_output=True, text=True, env=env)


def test_the_same_numbers_as_the_command_and_as_numpy(sequence):
    first = str(sequence / "s_00000.bin")
    stats = hyxel.sequence_stats(first, jobs=4)
    run = run_stats("--sequence", "--json", first)
    assert run.returncode == 1, run.stderr  # a missing and an unreadable frame
    document = json.loads(run.stdout)

    frames = document["frames"]
    assert list(stats.frame) == [f["frame"] for f in frames] == [
        f for f in range(30) if f != 25]
    assert list(stats.missing) == [25]
    assert list(stats.ok) == [f["ok"] for f in frames]
    assert "particle record" in stats.error[list(stats.frame).index(27)]
    good = [i for i, f in enumerate(frames) if f["ok"]]
    nan = float("nan")

    def column(getter):
        return np.array([getter(frames[i]) if i in good else nan for i in range(len(frames))],
                        dtype=np.float64)

    np.testing.assert_array_equal(stats.count, [f.get("count", -1) for f in frames])
    np.testing.assert_array_equal(stats.speed_max, column(lambda f: f["speed"]["max"]))
    np.testing.assert_array_equal(stats.speed_mean, column(lambda f: f["speed"]["mean"]))
    np.testing.assert_array_equal(stats.speed_min, column(lambda f: f["speed"]["min"]))
    for k in range(3):
        np.testing.assert_array_equal(stats.bounds_min[:, k],
                                      column(lambda f: f["bounds"]["min"][k]))
        np.testing.assert_array_equal(stats.bounds_max[:, k],
                                      column(lambda f: f["bounds"]["max"][k]))
    np.testing.assert_array_equal(stats.non_finite_positions,
                                  [f.get("nonFinitePositions", -1) for f in frames])
    np.testing.assert_array_equal(stats.repeated_ids, [f.get("repeatedIds", -1) for f in frames])
    for name in ("density", "pressure", "normal"):
        for key in ("min", "max", "mean"):
            np.testing.assert_array_equal(stats.fields[name][key],
                                          column(lambda f: f["fields"][name][key]))

    # An independent reading of every frame that reads: the columns through numpy.
    for i in good:
        frame = hyxel.read_particles(stats.file[i])
        position = frame.columns["position"].astype(np.float64)
        finite = np.isfinite(position).all(axis=1)
        speed = np.linalg.norm(frame.columns["velocity"].astype(np.float64), axis=1)
        assert stats.count[i] == frame.count
        assert stats.non_finite_positions[i] == np.count_nonzero(~finite)
        np.testing.assert_array_equal(stats.bounds_min[i], position[finite].min(axis=0))
        np.testing.assert_array_equal(stats.bounds_max[i], position[finite].max(axis=0))
        np.testing.assert_allclose(
            [stats.speed_min[i], stats.speed_max[i], stats.speed_mean[i]],
            [speed.min(), speed.max(), speed.mean()], rtol=1e-12)
        np.testing.assert_allclose(stats.fields["density"]["mean"][i],
                                   frame.columns["density"].astype(np.float64).mean(), rtol=1e-12)
        assert stats.repeated_ids[i] == frame.count - len(np.unique(frame.columns["id"]))

    kinds = {(f["frame"], f["kind"]) for f in document["findings"]}
    assert kinds == {(10, "count"), (15, "speed"), (20, "non-finite"), (22, "repeated-ids"),
                     (25, "missing"), (27, "unreadable")}


def test_a_part_of_the_sequence(sequence):
    stats = hyxel.sequence_stats(sequence / "s_00003.bin", frames="20:26")
    assert list(stats.frame) == [20, 21, 22, 23, 24, 26]
    assert list(stats.missing) == [25]
    assert list(hyxel.sequence_stats(sequence / "s_00003.bin", frames=(28, 40)).frame) == [28, 29]
    with pytest.raises(ValueError, match="outside the sequence"):
        hyxel.sequence_stats(sequence / "s_00003.bin", frames=(40, 50))
    with pytest.raises(ValueError, match="A:B"):
        hyxel.sequence_stats(sequence / "s_00003.bin", frames="12")
    with pytest.raises(hyxel.FormatError, match="nothing.bin"):
        hyxel.sequence_stats(sequence / "nothing.bin")


def test_a_local_cluster_gives_the_single_machine_answer(sequence):
    distributed = pytest.importorskip(
        "distributed", reason="dask.distributed is not installed (python3-distributed)")
    alone = hyxel.sequence_stats(sequence / "s_00000.bin")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, host="127.0.0.1") as cluster, \
            distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        with distributed.get_task_stream(client) as tasks:
            spread = hyxel.sequence_stats(sequence / "s_00000.bin", client=client)
    # Every frame file was read by a task on the workers.
    assert len([t for t in tasks.data if t["key"].startswith("frame_numbers")]) == len(alone)
    for name in ("frame", "ok", "count", "bounds_min", "bounds_max", "speed_min", "speed_mean",
                 "speed_max", "non_finite_positions", "non_finite_velocities", "repeated_ids",
                 "missing"):
        np.testing.assert_array_equal(getattr(spread, name), getattr(alone, name), err_msg=name)
    assert spread.error == alone.error
    assert spread.fields.keys() == alone.fields.keys()
    for name, values in alone.fields.items():
        for key, column in values.items():
            np.testing.assert_array_equal(spread.fields[name][key], column)


def png_size(path):
    with open(path, "rb") as handle:
        head = handle.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", head[16:24])


def test_the_plot_is_drawn_or_says_what_is_missing(sequence, tmp_path):
    pytest.importorskip("matplotlib", reason="matplotlib is not installed (python3-matplotlib)")
    out = tmp_path / "health.png"
    run = run_stats("--sequence", "--plot", str(out), str(sequence / "s_00000.bin"))
    assert run.returncode == 1, run.stderr  # the sequence has a missing frame
    assert f"plot: {out}" in run.stdout
    width, height = png_size(out)
    assert width >= 800 and height >= 500

    # An interpreter whose matplotlib does not import.
    fake = tmp_path / "fake"
    (fake / "matplotlib").mkdir(parents=True)
    (fake / "matplotlib" / "__init__.py").write_text("raise ImportError('not here')\n")
    env = dict(os.environ, PYTHONPATH=f"{fake}:{os.environ['PYTHONPATH']}")
    missing = tmp_path / "missing.png"
    run = run_stats("--sequence", "--frames", "0:5", "--plot", str(missing),
                    str(sequence / "s_00000.bin"), env=env)
    assert run.returncode == 1
    assert "matplotlib" in run.stderr and "sudo apt-get install python3-matplotlib" in run.stderr
    assert f"hyxel: {missing}: " in run.stderr
    assert not missing.exists()
