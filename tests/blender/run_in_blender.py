"""Runs the add-on's tests inside Blender:
    blender -b --factory-startup --python-exit-code 1 --python run_in_blender.py [-- PYTEST ARGS]
with the hyxel module on PYTHONPATH and HYXEL_PYTHON_FIXTURES naming the fixture writer.
Exits with pytest's status."""

import os
import sys

import pytest

here = os.path.dirname(os.path.abspath(__file__))
arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", here] + arguments))
