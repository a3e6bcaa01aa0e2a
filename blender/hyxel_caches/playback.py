"""Playing caches with the scene: at every frame change each imported object shows the file
frame that the importer's rules give for the scene frame (offset, reverse, hold last,
freeze), loaded with its load percentage, fields, scale and axes. A frame that is missing
or does not read empties the object and its reason is kept in the object's status and
printed, never raised; a scene frame outside the sequence says so in the status.

What is open for an object is kept by the object's pointer together with the settings it
was opened with, and opened again whenever those differ: undo, redo and file load change
settings without telling anyone. While a frame is shown the next one is read on a thread
the module starts (it reads without holding the interpreter lock, so Blender goes on)."""

import bpy
from bpy.app.handlers import persistent

import hyxel

from . import axes, fields, mesh_data, scenes, sequences

_entries = {}  # object pointer -> (the settings it was opened with, its entry)

# Reading ahead while the mesh is filled and evaluated saved a quarter of the time per
# frame at 10,000 and at 100,000 particles, and the whole read at 1,000,000; below 10,000 a
# frame reads in less time than a thread takes to start.
READ_AHEAD_FROM = 10_000  # particles in the frame shown

def _opened_with(settings):
    """The settings an entry depends on; the others are read at every frame."""
    return (settings.kind, settings.filepath, settings.frame_digits, settings.load_percent,
            settings.cache_mode, settings.all_fields, tuple(sorted(settings.fields)),
            settings.scale, settings.convert_axes, settings.axis_forward, settings.axis_up)


class SequenceEntry:
    """An object's sequence and the frames held for it: the one shown and the one read
    ahead ("Current Frame"), or every frame of the range, loaded at once ("All Frames")."""

    def __init__(self, settings):
        digits = settings.frame_digits or None
        self.sequence = hyxel.Sequence(bpy.path.abspath(settings.filepath), frame_digits=digits,
                                       percent=settings.load_percent)
        self.fields = fields.loaded_fields(settings) if settings.kind == "PARTICLES" else None
        self.keep_all = settings.cache_mode == "ALL"
        self.scale, self.turn = settings.scale, axes.file_to_blender(settings)
        self.frames = {}  # file frame -> frame, or the FormatError it gave
        self.ahead = None  # (file frame, pending read) read ahead
        self.written = mesh_data.WrittenArrays()  # what the object's mesh holds
        if self.keep_all:
            for file_frame in range(self.sequence.first_frame, self.sequence.last_frame + 1):
                self.frames[file_frame] = self._read(file_frame)

    def _request(self, file_frame):
        return sequences.FrameRequest(self.sequence.file_name(file_frame), self.sequence.format,
                                      self.sequence.percent, self.fields, self.scale, self.turn)

    def _read(self, file_frame):
        try:
            if self.ahead is not None and self.ahead[0] == file_frame:
                return self.ahead[1].result()
            return self._request(file_frame).read()
        except hyxel.FormatError as error:
            return error

    def frame(self, file_frame):
        """The frame of a file frame; raises hyxel.FormatError when it does not read."""
        found = self.frames.get(file_frame)
        if found is None:
            if self.keep_all:
                # Outside the range the All Frames cache loaded: nothing to show.
                raise hyxel.FormatError(
                    self.sequence.file_name(file_frame) + ": not among the frames loaded")
            self.frames = {file_frame: self._read(file_frame)}
            self.ahead = None
            found = self.frames[file_frame]
        if isinstance(found, Exception):
            raise found
        return found

    def show(self, obj, frame, file_frame):
        self._request(file_frame).show(obj, frame, self.written)

    def read_ahead(self, file_frame):
        """Starts reading the file frame that is likely shown next."""
        if self.keep_all or file_frame is None or file_frame in self.frames:
            return
        if self.ahead is None or self.ahead[0] != file_frame:
            try:
                pending = self._request(file_frame).start()
            except (hyxel.FormatError, ValueError):
                pending = None  # told when that frame is shown
            self.ahead = None if pending is None else (file_frame, pending)


def _entry(obj):
    key = obj.as_pointer()
    settings = obj.hyxel_cache
    opened_with = _opened_with(settings)
    found = _entries.get(key)
    if found is None or found[0] != opened_with:
        _entries.pop(key, None)
        kind = settings.kind
        entry = scenes.SceneEntry(settings) if kind.startswith("SD_") else SequenceEntry(settings)
        found = _entries[key] = (opened_with, entry)
    return found[1]


def _report(obj, message, printed=True):
    obj.hyxel_cache.status = message
    if message and printed:
        print("Hyxel: " + message)


def _file_frame(sequence, settings, scene_frame):
    if sequences.is_still(sequence):
        return sequence.first_frame
    sequence.offset = settings.frame_offset
    sequence.reverse = settings.reverse
    sequence.hold = settings.hold_last
    return sequence.file_frame(scene_frame)


def _show_sequence(obj, scene_frame, step):
    settings = obj.hyxel_cache
    entry = _entry(obj)
    sequence = entry.sequence
    file_frame = _file_frame(sequence, settings, scene_frame)
    if file_frame is None:
        sequences.empty(obj)
        settings.file_frame = -1
        _report(obj, sequences.why_nothing(sequence, scene_frame), printed=False)
        return
    frame = entry.frame(file_frame)
    # The next frame is read while this one fills the mesh and Blender evaluates it.
    if settings.read_ahead and getattr(frame, "count", 0) >= READ_AHEAD_FROM:
        entry.read_ahead(_file_frame(sequence, settings, scene_frame + step))
    entry.show(obj, frame, file_frame)
    settings.file_frame = file_frame
    _report(obj, "")


_last_frame = {}  # scene pointer -> the scene frame shown last, to read ahead that way


def show(obj, scene_frame, step=1):
    """Shows the frame that plays at `scene_frame`; failures empty the object and are
    reported in its status. `step` is where the scene frame is likely to go next."""
    settings = obj.hyxel_cache
    if settings.kind == "NONE" or settings.freeze:
        return
    try:
        if settings.kind in ("PARTICLES", "MESH"):
            _show_sequence(obj, scene_frame, step)
        else:
            scenes.show(obj, _entry(obj), scene_frame)
    except (hyxel.FormatError, OSError, ValueError, IndexError) as error:
        if settings.kind in ("PARTICLES", "MESH"):
            sequences.empty(obj)
        settings.file_frame = -1
        _report(obj, str(error))


def settings_changed(obj):
    """A setting of an imported object changed: show the current frame with it."""
    if obj is None or obj.hyxel_cache.kind == "NONE":
        return
    obj.hyxel_cache.file_frame = -1
    scene = bpy.context.scene
    if scene is not None:
        show(obj, scene.frame_current)


def _show_all(scene):
    key = scene.as_pointer()
    previous = _last_frame.get(key)
    step = -1 if previous is not None and scene.frame_current < previous else 1
    _last_frame[key] = scene.frame_current
    for obj in scene.objects:
        if obj.hyxel_cache.kind != "NONE":
            show(obj, scene.frame_current, step)


@persistent
def on_frame_change(scene, depsgraph=None):
    _show_all(scene)


@persistent
def on_undo_redo(*args):
    # Undo brings back settings and meshes of another moment: show what they say now, and
    # drop what was open for objects that are gone.
    pointers = {obj.as_pointer() for obj in bpy.data.objects}
    for key in [key for key in _entries if key not in pointers]:
        del _entries[key]
    for _, entry in _entries.values():
        if isinstance(entry, SequenceEntry):
            entry.written.forget()
    for scene in bpy.data.scenes:
        _show_all(scene)


@persistent
def on_load(*args):
    _entries.clear()
    _last_frame.clear()
    for scene in bpy.data.scenes:
        _show_all(scene)


_HANDLERS = ((bpy.app.handlers.frame_change_post, on_frame_change),
             (bpy.app.handlers.undo_post, on_undo_redo),
             (bpy.app.handlers.redo_post, on_undo_redo),
             (bpy.app.handlers.load_post, on_load))


def register():
    for handlers, handler in _HANDLERS:
        handlers.append(handler)


def unregister():
    for handlers, handler in _HANDLERS:
        if handler in handlers:
            handlers.remove(handler)
    _entries.clear()
    _last_frame.clear()
