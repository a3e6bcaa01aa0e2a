"""Health numbers of a whole sequence, and their picture.

`hyxel.sequence_stats(path)` reads every frame file on disk of the sequence that `path`
belongs to and answers its numbers as numpy arrays by frame, reading on a thread pool or,
given a `dask.distributed` client, on the cluster's workers. `python3 -m hyxel.stats --plot
OUT.png STATS.json` draws what `hyxel stats --json` printed (`hyxel stats --plot` runs it).
"""

import concurrent.futures
import json
import math
import os
import sys

import numpy as np

from . import _hyxel


def frame_numbers(path, format):
    """One frame's numbers as `hyxel._hyxel.frame_statistics` gives them, or
    {"error": reason} when the file does not read: what a worker sends back."""
    try:
        return _hyxel.frame_statistics(path, format)
    except _hyxel.FormatError as error:
        return {"error": str(error)}


class SequenceStats:
    """The numbers of the frame files of a sequence, one entry per file in frame order.

    frame, file, error ("" for a frame that read), ok; count and faces (-1 for particles),
    bounds_min and bounds_max (n, 3); speed_min, speed_mean, speed_max (NaN without
    velocities); non_finite_positions, non_finite_velocities; repeated_ids (-1 without ids);
    fields: by name, a dict of "min", "max", "mean" and "non_finite" arrays (NaN and -1
    where a frame lacks the field). A frame that did not read has -1 counts and NaN values.
    missing: the frame numbers of the range without a file. format, folder, prefix: the
    sequence's."""

    def __init__(self, format, folder, prefix, frames, results, missing):
        n = len(frames)
        self.format, self.folder, self.prefix = format, folder, prefix
        self.frame = np.array([f for f, _ in frames], dtype=np.int64)
        self.file = [p for _, p in frames]
        self.error = [r.get("error", "") for r in results]
        self.ok = np.array([not e for e in self.error], dtype=bool)
        self.missing = np.array(missing, dtype=np.int64)

        def integers(key):
            return np.array([r.get(key, -1) for r in results], dtype=np.int64)

        self.count = integers("count")
        self.faces = integers("faces")
        self.non_finite_positions = integers("non_finite_positions")
        self.non_finite_velocities = integers("non_finite_velocities")
        self.repeated_ids = integers("repeated_ids")
        nan = float("nan")
        self.bounds_min = np.array([r.get("bounds_min", (nan,) * 3) for r in results],
                                   dtype=np.float64).reshape(n, 3)
        self.bounds_max = np.array([r.get("bounds_max", (nan,) * 3) for r in results],
                                   dtype=np.float64).reshape(n, 3)
        speeds = [r["speed"] if r.get("has_velocity") else (nan, nan, nan, 0) for r in results]
        self.speed_min = np.array([s[0] for s in speeds], dtype=np.float64)
        self.speed_max = np.array([s[1] for s in speeds], dtype=np.float64)
        self.speed_mean = np.array([s[2] for s in speeds], dtype=np.float64)
        names = []
        for r in results:
            names += [name for name in r.get("fields", {}) if name not in names]
        self.fields = {}
        for name in names:
            values = [r.get("fields", {}).get(name, (nan, nan, nan, -1)) for r in results]
            self.fields[name] = {
                "min": np.array([v[0] for v in values], dtype=np.float64),
                "max": np.array([v[1] for v in values], dtype=np.float64),
                "mean": np.array([v[2] for v in values], dtype=np.float64),
                "non_finite": np.array([v[3] for v in values], dtype=np.int64),
            }

    def __len__(self):
        return len(self.frame)

    def __repr__(self):
        return (f"<hyxel.SequenceStats {self.folder}{self.prefix}: {len(self)} frames, "
                f"{int(np.count_nonzero(~self.ok))} bad, {len(self.missing)} missing>")


def _frame_range(frames):
    if frames is None:
        return None
    if isinstance(frames, str):
        first, sep, last = frames.partition(":")
        if not sep:
            raise ValueError(f"frames {frames!r}: expected A:B")
        frames = (int(first), int(last))
    first, last = (int(v) for v in frames)
    if first > last:
        raise ValueError(f"frames {first}:{last}: the first frame is after the last")
    return first, last


def sequence_stats(path, frames=None, client=None, jobs=None):
    """The numbers of every frame file on disk of the sequence `path` belongs to (or of
    frames A to B of it: frames=(A, B) or "A:B") as a SequenceStats.

    Without `client` the frames are read on `jobs` threads (default: one per core); with a
    dask.distributed client they are read on its workers, which must see the files under
    the same paths, and only each frame's numbers travel back."""
    found = _hyxel.sequence_frames(os.fspath(path))
    on_disk = found["frames"]
    first, last = on_disk[0][0], on_disk[-1][0]
    chosen = _frame_range(frames)
    if chosen is not None:
        if chosen[1] < first or chosen[0] > last:
            raise ValueError(f"frames {chosen[0]} to {chosen[1]} lie outside the sequence, "
                             f"whose frames on disk are {first} to {last}")
        first, last = max(first, chosen[0]), min(last, chosen[1])
        on_disk = [(f, p) for f, p in on_disk if first <= f <= last]
    missing = [f for a, b in found["missing"] for f in range(max(a, first), min(b, last) + 1)]
    paths = [p for _, p in on_disk]
    formats = [found["format"]] * len(paths)
    if client is not None:
        futures = client.map(frame_numbers, paths, formats, pure=False)
        results = client.gather(futures)
    else:
        workers = jobs or os.cpu_count() or 1
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            results = list(pool.map(frame_numbers, paths, formats))
    return SequenceStats(found["format"], found["folder"], found["prefix"], on_disk, results,
                         missing)


# ---- The picture -------------------------------------------------------------------------

_FINDING_COLOURS = {
    "count": "tab:orange",
    "speed": "tab:red",
    "non-finite": "tab:purple",
    "repeated-ids": "tab:brown",
    "unreadable": "black",
    "missing": "tab:gray",
}


def _number(value):
    return float("nan") if value is None else float(value)


def plot_document(document, out):
    """Draws count, maximum and mean speed over the frame number from a `hyxel stats
    --json` document, with its findings marked, into the PNG `out`."""
    try:
        import matplotlib
    except ImportError as error:
        raise RuntimeError("the plot needs matplotlib, which is not installed "
                           "(sudo apt-get install python3-matplotlib)") from error
    matplotlib.use("Agg")
    from matplotlib import pyplot
    from matplotlib.lines import Line2D
    from matplotlib.patches import Patch
    from matplotlib.ticker import MaxNLocator

    sequence = document.get("sequence", {})
    # One point per frame of the range; frames that are missing or do not read are gaps in
    # the lines.
    rows = [f for f in document["frames"] if f.get("ok")]
    numbers = [f["frame"] for f in document["frames"]]
    first = sequence.get("firstFrame", min(numbers, default=0))
    last = sequence.get("lastFrame", max(numbers, default=0))
    frame = np.arange(first, last + 1, dtype=np.float64)
    count = np.full(frame.shape, np.nan)
    speed_max = np.full(frame.shape, np.nan)
    speed_mean = np.full(frame.shape, np.nan)
    for row in rows:
        at = row["frame"] - first
        if 0 <= at < len(frame):
            count[at] = row["count"]
            speed = row.get("speed") or {}
            speed_max[at] = _number(speed.get("max"))
            speed_mean[at] = _number(speed.get("mean"))
    unit = "vertices" if sequence.get("mesh") else "particles"

    figure, (top, bottom) = pyplot.subplots(2, 1, sharex=True, figsize=(10, 6.5),
                                            gridspec_kw={"height_ratios": [1, 1]})
    top.plot(frame, count, color="tab:blue", marker="o", markersize=3, linewidth=1.5,
             label=f"{unit} per frame")
    top.set_ylabel(f"count ({unit})")
    top.grid(True, alpha=0.3)
    has_speed = bool(np.isfinite(speed_max).any())
    if has_speed:
        bottom.plot(frame, speed_max, color="tab:red", marker="o", markersize=3, linewidth=1.5,
                    label="maximum speed")
        bottom.plot(frame, speed_mean, color="tab:green", marker="o", markersize=3,
                    linewidth=1.5, label="mean speed")
        finite = speed_max[np.isfinite(speed_max) & (speed_max > 0)]
        if finite.size and finite.max() > 20 * max(np.median(finite), 1e-30):
            bottom.set_yscale("log")
            bottom.set_ylabel("speed (units per second, log scale)")
    else:
        bottom.text(0.5, 0.5, "the frames store no velocities", ha="center", va="center",
                    transform=bottom.transAxes, color="gray")
    if bottom.get_yscale() == "linear":
        bottom.set_ylabel("speed (units per second)")
    bottom.set_xlabel("frame")
    bottom.grid(True, alpha=0.3)

    # Findings: a band over each frame worth a look (a run of missing frames as one band),
    # coloured by the frame's first reason, and a ring around its points.
    kinds_seen = []
    by_frame = {}
    for finding in document.get("findings", []):
        for at in range(finding["frame"], finding.get("lastFrame", finding["frame"]) + 1):
            by_frame.setdefault(at, finding["kind"])
    runs = []
    for at, kind in sorted(by_frame.items()):
        if runs and runs[-1][1] == at - 1 and runs[-1][2] == kind:
            runs[-1][1] = at
        else:
            runs.append([at, at, kind])
    for start, end, kind in runs:
        colour = _FINDING_COLOURS.get(kind, "tab:red")
        for axes in (top, bottom):
            axes.axvspan(start - 0.4, end + 0.4, color=colour, alpha=0.25, linewidth=0)
        if kind not in kinds_seen:
            kinds_seen.append(kind)
    flagged = np.isin(frame, np.array(list(by_frame), dtype=np.float64))
    if flagged.any():
        top.plot(frame[flagged], count[flagged], linestyle="none", marker="o", markersize=8,
                 markerfacecolor="none", markeredgecolor="black", markeredgewidth=1.5)
        if has_speed:
            bottom.plot(frame[flagged], speed_max[flagged], linestyle="none", marker="o",
                        markersize=8, markerfacecolor="none", markeredgecolor="black",
                        markeredgewidth=1.5)
    labels = {"count": "count change", "speed": "speed outlier", "non-finite": "NaN / infinite",
              "repeated-ids": "repeated ids", "unreadable": "unreadable", "missing": "missing"}
    extra = [Patch(color=_FINDING_COLOURS.get(k, "tab:red"), alpha=0.35,
                   label=f"flagged: {labels.get(k, k)}") for k in kinds_seen]
    if flagged.any():
        extra.append(Line2D([], [], linestyle="none", marker="o", markerfacecolor="none",
                            markeredgecolor="black", label="flagged frame"))
    handles, names = top.get_legend_handles_labels()
    top.legend(handles=handles + extra, loc="best", fontsize=9)
    if has_speed:
        bottom.legend(loc="best", fontsize=9)
    bottom.set_xlim(first - 0.6, last + 0.6)
    bottom.xaxis.set_major_locator(MaxNLocator(integer=True))
    highest = float(np.nanmax(count)) if np.isfinite(count).any() else 1.0
    top.set_ylim(bottom=0, top=max(1.0, highest) * 1.15)
    if bottom.get_yscale() == "linear" and has_speed:
        bottom.set_ylim(bottom=0, top=float(np.nanmax(speed_max)) * 1.15 or 1.0)
    name = os.path.basename(sequence.get("prefix", "")) or sequence.get("file", "")
    flagged_text = {0: "no frame flagged", 1: "1 frame flagged"}.get(
        len(by_frame), f"{len(by_frame)} frames flagged")
    figure.suptitle(f"{name}: frames {first} to {last}, {flagged_text}", fontsize=12)
    figure.tight_layout()
    figure.savefig(out, dpi=100)
    pyplot.close(figure)


def main(argv=None):
    """python3 -m hyxel.stats --plot OUT.png STATS.json ("-" reads standard input)."""
    args = list(sys.argv[1:] if argv is None else argv)
    if len(args) != 3 or args[0] != "--plot":
        print("usage: python3 -m hyxel.stats --plot OUT.png STATS.json", file=sys.stderr)
        return 2
    out, source = args[1], args[2]
    try:
        if source == "-":
            document = json.load(sys.stdin)
        else:
            with open(source, encoding="utf-8") as handle:
                document = json.load(handle)
    except (OSError, ValueError) as error:
        print(f"hyxel.stats: {source}: {error}", file=sys.stderr)
        return 1
    try:
        plot_document(document, out)
    except RuntimeError as error:
        print(f"hyxel.stats: {error}", file=sys.stderr)
        return 3
    except OSError as error:
        print(f"hyxel.stats: {out}: {error.strerror or error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
