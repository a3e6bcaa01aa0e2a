"""Hyxel caches in Blender: particle and mesh sequences that play with the scene's frame, SD
scenes with their objects, motion and camera, and export of point clouds and meshes back
to particle BIN and mesh BIN sequences. Built on the `hyxel` Python module."""

bl_info = {
    "name": "Hyxel Caches",
    "author": "Hyxel Connect",
    "version": (2, 4, 2),
    "blender": (3, 4, 0),
    "location": "File > Import / Export > Hyxel; Object Properties > Hyxel Cache",
    "description": "Import Hyxel particle, mesh and SD scene caches; export BIN sequences",
    "category": "Import-Export",
}

from . import module_path  # noqa: E402  (finds `hyxel` before the modules that use it)

module_path.ensure_module()

from . import export, importers, playback, settings, ui  # noqa: E402

_modules = (settings, importers, export, playback, ui)


def register():
    for module in _modules:
        module.register()


def unregister():
    for module in reversed(_modules):
        module.unregister()
