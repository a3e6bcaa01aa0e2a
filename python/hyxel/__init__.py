"""Hyxel caches from Python: read_particles, read_mesh, read_scene, Sequence,
write_particles, write_mesh, sequence_stats.

The readers and writers live in the compiled extension `hyxel._hyxel`; everything it holds
is answered here under the same names."""

from . import _hyxel
from ._hyxel import *  # noqa: F401,F403
from ._hyxel import __version__  # noqa: F401


def _adopt_names():
    # The extension's classes and errors show as hyxel.X, the name users import them by.
    for name in dir(_hyxel):
        value = getattr(_hyxel, name)
        if isinstance(value, type) and value.__module__ == _hyxel.__name__:
            value.__module__ = __name__


_adopt_names()


def __getattr__(name):
    # The sequence statistics load on first use, so that `python3 -m hyxel.stats` runs the
    # module fresh rather than the copy the package would already hold.
    if name in ("sequence_stats", "SequenceStats"):
        from . import stats
        return getattr(stats, name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    return sorted(list(globals()) + ["sequence_stats", "SequenceStats"])
