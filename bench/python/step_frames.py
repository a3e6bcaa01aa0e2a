"""Run by bench_blender_playback inside Blender: writes FRAMES particle BIN frames of COUNT
particles and a point cache (PC2) of the same positions, then steps the scene forward
through them with `scene.frame_set`, as a user scrubbing does, in each way of playing them:
    module        reading each frame with the hyxel module, nothing shown
    mesh_cache    Blender's own Mesh Cache modifier on the positions
    addon_position  the add-on with the position alone, without reading ahead
    addon_position_read_ahead  the same, the next frame read ahead
    addon_chosen  the add-on with the fields it loads by default (position, velocity, id),
                  without reading ahead
    addon_chosen_read_ahead  the same, the next frame read ahead on a thread (Read Ahead,
                  which the add-on does by default from 10,000 particles a frame)
    addon_every   the add-on with every field
    addon_every_read_ahead
    addon_growing_read_ahead  the default fields, read ahead, of a sequence whose particle
                  count grows by 100 a frame, as an emitting simulation's does (the points
                  are made anew at every frame)
The ways take turns for ROUNDS rounds, so that a change of the machine's load falls on all
of them; one line per way gives the median seconds per frame:
    "way=<name> seconds_per_frame=<s> rounds=<n>"
    blender -b --factory-startup --python step_frames.py -- ADDON WORK COUNT FRAMES ROUNDS"""

import os
import statistics
import sys
import time

import numpy as np

addon_folder, work, count, frames, rounds = sys.argv[sys.argv.index("--") + 1:][:5]
count, frames, rounds = int(count), int(frames), int(rounds)
sys.path.insert(0, addon_folder)

import bpy  # noqa: E402
import hyxel  # noqa: E402
import hyxel_caches  # noqa: E402
from hyxel_caches import playback  # noqa: E402

folder = os.path.join(work, "bench_%d" % count)
os.makedirs(folder, exist_ok=True)


def frame_file(f):
    return os.path.join(folder, "bench_%05d.bin" % f)


def growing_file(f):
    return os.path.join(folder, "growing_%05d.bin" % f)


def write_growing():
    """Frame f holds COUNT + 100 f particles, ids 0 to n - 1 as the simulator numbers them."""
    rng = np.random.default_rng(2)
    for f in range(1, frames + 1):
        if not os.path.exists(growing_file(f)):
            n = count + 100 * f
            hyxel.write_particles(growing_file(f) + ".part", {
                "position": rng.normal(size=(n, 3)), "velocity": rng.normal(size=(n, 3))},
                {"frame": f, "fps": 24})
            os.replace(growing_file(f) + ".part", growing_file(f))


def write_frames():
    rng = np.random.default_rng(1)
    cache = os.path.join(folder, "bench.pc2")
    if all(os.path.exists(frame_file(f)) for f in range(1, frames + 1)) and os.path.exists(cache):
        return cache
    with open(cache + ".part", "wb") as pc2:
        pc2.write(b"POINTCACHE2\0")
        np.array([1, count], np.int32).tofile(pc2)
        np.array([1.0, 1.0], np.float32).tofile(pc2)
        np.array([frames], np.int32).tofile(pc2)
        for f in range(1, frames + 1):
            position = rng.normal(size=(count, 3)).astype(np.float32)
            hyxel.write_particles(frame_file(f), {
                "position": position, "velocity": rng.normal(size=(count, 3)),
                "density": rng.random(count), "temperature": rng.random(count)},
                {"frame": f, "fps": 24})
            position.tofile(pc2)
    os.replace(cache + ".part", cache)
    return cache


def clear():
    for obj in list(bpy.data.objects):
        bpy.data.objects.remove(obj)
    for mesh in list(bpy.data.meshes):
        bpy.data.meshes.remove(mesh)


def step(check):
    scene = bpy.context.scene
    scene.frame_set(0)
    start = time.perf_counter()
    for f in range(1, frames + 1):
        scene.frame_set(f)
    seconds = (time.perf_counter() - start) / frames
    check()
    return seconds


def read_with_module():
    start = time.perf_counter()
    for f in range(1, frames + 1):
        hyxel.read_particles(frame_file(f)).columns["position"].sum()
    return (time.perf_counter() - start) / frames


def mesh_cache(cache):
    clear()
    mesh = bpy.data.meshes.new("cached")
    mesh.vertices.add(count)
    obj = bpy.data.objects.new("cached", mesh)
    bpy.context.scene.collection.objects.link(obj)
    modifier = obj.modifiers.new("cache", "MESH_CACHE")
    modifier.cache_format = "PC2"
    modifier.filepath = cache
    modifier.frame_start = 1

    def check():
        evaluated = obj.evaluated_get(bpy.context.evaluated_depsgraph_get()).data
        assert len(evaluated.vertices) == count and evaluated.vertices[0].co.length > 0
    return step(check)


def addon(every, read_ahead=False, fields=None, file=frame_file, last_count=count):
    clear()
    chosen = {} if fields is None else {"fields": fields}
    bpy.ops.hyxel.import_particles(filepath=file(1), all_fields=every,
                                   set_frame_range=False, **chosen)
    obj = bpy.context.active_object
    obj.hyxel_cache.read_ahead = read_ahead
    playback.READ_AHEAD_FROM = 0  # whatever the frame's size

    def check():
        assert len(obj.data.vertices) == last_count and obj.hyxel_cache.status == ""
        assert ("density" in obj.data.attributes) == every
        assert ("velocity" in obj.data.attributes) == (every or fields is None)
    return step(check)


cache = write_frames()
write_growing()
hyxel_caches.register()
ways = {"module": read_with_module, "mesh_cache": lambda: mesh_cache(cache),
        "addon_position": lambda: addon(False, fields=set()),
        "addon_position_read_ahead": lambda: addon(False, read_ahead=True, fields=set()),
        "addon_chosen": lambda: addon(False),
        "addon_chosen_read_ahead": lambda: addon(False, read_ahead=True),
        "addon_every": lambda: addon(True),
        "addon_every_read_ahead": lambda: addon(True, read_ahead=True),
        "addon_growing_read_ahead": lambda: addon(False, read_ahead=True, file=growing_file,
                                                  last_count=count + 100 * frames)}
times = {name: [] for name in ways}
for _ in range(rounds):
    for name, way in ways.items():
        times[name].append(way())
for name, seconds in times.items():
    print("way=%s seconds_per_frame=%.6f rounds=%d" % (name, statistics.median(seconds), rounds),
          flush=True)
