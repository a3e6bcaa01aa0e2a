"""Run by bench_blender_playback inside Blender: writes 100 frames of 100,000 particles,
then times reading them with the module and stepping through them in Blender with the
add-on. Prints one line: "module_seconds=<s> blender_seconds=<s>".
    blender -b --factory-startup --python step_frames.py -- ADDON_FOLDER WORK_FOLDER"""

import os
import sys
import time

import numpy as np

addon_folder, work = sys.argv[sys.argv.index("--") + 1:][:2]
sys.path.insert(0, addon_folder)

import bpy  # noqa: E402
import hyxel  # noqa: E402
import hyxel_caches  # noqa: E402

FRAMES, PARTICLES = 100, 100_000
rng = np.random.default_rng(1)
os.makedirs(work, exist_ok=True)
for f in range(1, FRAMES + 1):
    path = os.path.join(work, "bench_%05d.bin" % f)
    if not os.path.exists(path):
        hyxel.write_particles(path, {"position": rng.normal(size=(PARTICLES, 3)),
                                     "velocity": rng.normal(size=(PARTICLES, 3)),
                                     "density": rng.random(PARTICLES)})

start = time.perf_counter()
for f in range(1, FRAMES + 1):
    frame = hyxel.read_particles(os.path.join(work, "bench_%05d.bin" % f))
    frame.columns["position"].sum()
module_seconds = time.perf_counter() - start

hyxel_caches.register()
bpy.ops.hyxel.import_particles(filepath=os.path.join(work, "bench_00001.bin"))
scene = bpy.context.scene
start = time.perf_counter()
for f in range(1, FRAMES + 1):
    scene.frame_set(f)
blender_seconds = time.perf_counter() - start
obj = bpy.context.active_object
assert len(obj.data.vertices) == PARTICLES and obj.hyxel_cache.status == ""
print("module_seconds=%f blender_seconds=%f" % (module_seconds, blender_seconds), flush=True)
