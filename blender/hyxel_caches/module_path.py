"""Finding the `hyxel` module: installed for the system's Python, named by HYXEL_PYTHON_PATH,
or shipped inside the add-on's own folder (the zip the build makes carries the package as
hyxel_caches/hyxel/)."""

import importlib
import os
import sys


def ensure_module():
    """Imports `hyxel`, adding the folders that may hold it to sys.path first; raises
    ImportError naming them when none does."""
    try:
        return importlib.import_module("hyxel")
    except ImportError:
        pass
    candidates = [p for p in os.environ.get("HYXEL_PYTHON_PATH", "").split(os.pathsep) if p]
    candidates.append(os.path.dirname(os.path.abspath(__file__)))
    for folder in candidates:
        if folder not in sys.path:
            sys.path.append(folder)
    try:
        return importlib.import_module("hyxel")
    except ImportError as error:
        raise ImportError(
            "the Hyxel Caches add-on needs the hyxel Python module: install it with "
            "`cmake --install`, or name its folder in HYXEL_PYTHON_PATH (looked in: "
            + ", ".join(candidates) + ")") from error
