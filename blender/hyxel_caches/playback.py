"""Playing caches with the scene: at every frame change each imported object shows the file
frame that the importer's rules give for the scene frame (offset, reverse, hold last,
freeze), loaded with its load percentage and scale. A frame that is missing or does not read
empties the object and its reason is kept in the object's status and printed, never raised."""

import bpy
from bpy.app.handlers import persistent

import hyxel

from . import scenes, sequences

# Per object (by its pointer, which survives renaming): what is open for it.
_entries = {}


class SequenceEntry:
    """An object's sequence and the frames held for it: the one shown ("Current Frame") or
    every frame of the range, loaded at once ("All Frames")."""

    def __init__(self, settings):
        digits = settings.frame_digits or None
        self.sequence = hyxel.Sequence(bpy.path.abspath(settings.filepath), frame_digits=digits,
                                       percent=settings.load_percent)
        self.frames = {}  # file frame -> frame, or the FormatError it gave
        if settings.cache_mode == "ALL":
            for file_frame in range(self.sequence.first_frame, self.sequence.last_frame + 1):
                self.frames[file_frame] = self._read(file_frame)

    def _read(self, file_frame):
        try:
            return sequences.read_frame(self.sequence, file_frame)
        except hyxel.FormatError as error:
            return error

    def frame(self, file_frame, keep_all):
        """The frame of a file frame; raises hyxel.FormatError when it does not read."""
        found = self.frames.get(file_frame)
        if found is None:
            if keep_all:
                # Outside the range the All Frames cache loaded: nothing to show.
                raise hyxel.FormatError(
                    self.sequence.file_name(file_frame) + ": not among the frames loaded")
            self.frames = {file_frame: self._read(file_frame)}
            found = self.frames[file_frame]
        if isinstance(found, Exception):
            raise found
        return found


def _entry(obj):
    key = obj.as_pointer()
    entry = _entries.get(key)
    if entry is None:
        kind = obj.hyxel_cache.kind
        entry = scenes.SceneEntry(obj.hyxel_cache) if kind.startswith("SD_") else SequenceEntry(obj.hyxel_cache)
        _entries[key] = entry
    return entry


def _report(obj, message):
    obj.hyxel_cache.status = message
    if message:
        print("Hyxel: " + message)


def _show_sequence(obj, scene_frame):
    settings = obj.hyxel_cache
    entry = _entry(obj)
    sequence = entry.sequence
    sequence.offset = settings.frame_offset
    sequence.reverse = settings.reverse
    sequence.hold = settings.hold_last
    file_frame = sequence.file_frame(scene_frame)
    if file_frame is None:
        sequences.empty(obj)
        settings.file_frame = -1
        _report(obj, "")
        return
    frame = entry.frame(file_frame, settings.cache_mode == "ALL")
    sequences.show(obj, frame, settings.scale)
    settings.file_frame = file_frame
    _report(obj, "")


def show(obj, scene_frame):
    """Shows the frame that plays at `scene_frame`; failures empty the object and are
    reported in its status."""
    settings = obj.hyxel_cache
    if settings.kind == "NONE" or settings.freeze:
        return
    try:
        if settings.kind in ("PARTICLES", "MESH"):
            _show_sequence(obj, scene_frame)
        else:
            scenes.show(obj, _entry(obj), scene_frame)
    except (hyxel.FormatError, OSError, ValueError, IndexError) as error:
        if settings.kind in ("PARTICLES", "MESH"):
            sequences.empty(obj)
        settings.file_frame = -1
        _report(obj, str(error))


def settings_changed(obj):
    """A setting of an imported object changed: open its cache again and show the current
    frame with the new settings."""
    if obj is None or obj.hyxel_cache.kind == "NONE":
        return
    _entries.pop(obj.as_pointer(), None)
    obj.hyxel_cache.file_frame = -1
    scene = bpy.context.scene
    if scene is not None:
        show(obj, scene.frame_current)


def forget(obj):
    _entries.pop(obj.as_pointer(), None)


@persistent
def on_frame_change(scene, depsgraph=None):
    for obj in scene.objects:
        if obj.hyxel_cache.kind != "NONE":
            show(obj, scene.frame_current)


@persistent
def on_load(*args):
    _entries.clear()


def register():
    bpy.app.handlers.frame_change_post.append(on_frame_change)
    bpy.app.handlers.load_post.append(on_load)


def unregister():
    if on_frame_change in bpy.app.handlers.frame_change_post:
        bpy.app.handlers.frame_change_post.remove(on_frame_change)
    if on_load in bpy.app.handlers.load_post:
        bpy.app.handlers.load_post.remove(on_load)
    _entries.clear()
