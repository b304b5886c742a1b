#!/usr/bin/env python3
"""Long runs stay flat: plays the game and the blob scenes for many frames and samples the
process's resident memory as it runs.

  bench/long/long-runs.py [--bin build/default/bin/slimegate] [--frames 100000] [--drag-frames 20000]

Runs, one after the other, headless:
  - the autopilot through the levels for --frames frames, drawn offscreen at 90 x 160 (a
    picture at the last frame, so every frame is rendered);
  - a drag of --drag-frames frames in each blob scene (JellySlime, DraggableMetaball,
    ShaderMetaball): a press on the blob, then the pointer circling around the press point,
    also drawn at 90 x 160.
Resident memory (VmRSS) is read about ten times a second. For each run it prints the value at
each quarter, the growth after the first tenth (the peak of the rest minus the first tenth's
peak) and the growth in the second half (its peak minus the first half's); it exits 1 when a
run fails or its second half grows by more than --slack MiB.

The software GL driver of these machines rasterises on threads of its own, whose heaps grow in
steps as the work moves between them (the draggable metaball, a new mesh every frame: 150 to
182 MiB over 30,000 frames, then flat). That says nothing about the program, so the runs draw
on the calling thread (LP_NUM_THREADS=0) unless LP_NUM_THREADS is set.
"""
import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

BLOB_SCENES = ["JellySlime", "DraggableMetaball", "ShaderMetaball"]
SIZE = (90, 160)


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run(name, command, slack_mib):
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    samples = []
    while proc.poll() is None:
        value = rss_kib(proc.pid)
        if value is not None:
            samples.append(value)
        time.sleep(0.1)
    errors = proc.stderr.read()
    seconds = time.monotonic() - start
    if proc.returncode != 0 or len(samples) < 10:
        print(f"{name}: failed (exit {proc.returncode}, {len(samples)} samples)\n{errors}", file=sys.stderr)
        return False
    tenth, half = max(1, len(samples) // 10), len(samples) // 2
    after_tenth = (max(samples[tenth:]) - max(samples[:tenth])) / 1024.0
    second_half = (max(samples[half:]) - max(samples[:half])) / 1024.0
    quarters = [samples[min(len(samples) - 1, len(samples) * q // 4)] for q in (1, 2, 3, 4)]
    mib = lambda kib: f"{kib / 1024.0:.1f}"
    print(f"{name}: {seconds:.0f} s, {len(samples)} samples; RSS MiB at the quarters "
          f"{' / '.join(mib(q) for q in quarters)}; growth after the first tenth {after_tenth:+.1f}, "
          f"in the second half {second_half:+.1f}")
    return second_half <= slack_mib


def drag_script(frames, path):
    # Screen coordinates have their origin at the bottom-left; the blob sits near the middle.
    cx, cy = SIZE[0] * 0.5 + 2, SIZE[1] * 0.5 + 2
    events = [{"frame": 2, "pointer": "down", "x": cx, "y": cy}]
    for f in range(3, frames):
        a = 2.0 * math.pi * f / 120.0
        events.append({"frame": f, "pointer": "move", "x": round(cx + 8 * math.cos(a) - 8, 2),
                       "y": round(cy + 8 * math.sin(a), 2)})
    events.append({"frame": frames, "pointer": "up"})
    with open(path, "w") as out:
        json.dump({"events": events}, out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(root, "build", "default", "bin", "slimegate"))
    parser.add_argument("--frames", type=int, default=100000)
    parser.add_argument("--drag-frames", type=int, default=20000)
    parser.add_argument("--slack", type=float, default=2.0, help="MiB of growth after warm-up still taken as flat")
    args = parser.parse_args()
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    os.environ.setdefault("LP_NUM_THREADS", "0")
    size = f"{SIZE[0]}x{SIZE[1]}"
    ok = True
    with tempfile.TemporaryDirectory(prefix="slimegate-long-") as tmp:
        common = ["--headless", "--size", size, "--settings-dir", os.path.join(tmp, "settings")]
        ok &= run(f"autopilot, {args.frames} frames", [args.bin, *common, "--autopilot", "--frames", str(args.frames),
                  "--screenshot-every", str(args.frames), os.path.join(tmp, "autopilot")], args.slack)
        for scene in BLOB_SCENES:
            script = os.path.join(tmp, f"{scene}.json")
            drag_script(args.drag_frames, script)
            ok &= run(f"{scene} drag, {args.drag_frames} frames",
                      [args.bin, *common, "--scene", scene, "--input", script, "--frames", str(args.drag_frames),
                       "--screenshot-every", str(args.drag_frames), os.path.join(tmp, scene)], args.slack)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
