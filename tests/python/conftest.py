"""Shared fixtures: the frame files written by the C++ fixture writers, and what they hold."""

import json
import os
import subprocess

import pytest


@pytest.fixture(scope="session")
def fixtures(tmp_path_factory):
    """A folder of fixture files and the expected content of each, as a dict."""
    folder = tmp_path_factory.mktemp("fixtures")
    writer = os.environ.get("HYXEL_PYTHON_FIXTURES")
    if not writer:
        pytest.fail("HYXEL_PYTHON_FIXTURES is not set: run the tests through ctest")
    subprocess.run([writer, str(folder)], check=True)
    with open(folder / "expected.json", encoding="utf-8") as handle:
        expected = json.load(handle)
    return folder, expected
