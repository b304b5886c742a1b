#!/usr/bin/env python3
"""Writes the small sound clips of assets/sounds/ (mono, 16-bit, 22050 Hz) from formulas,
so that every sound the project ships is made here. Run from the repository root."""
import math
import os
import random
import struct
import wave

RATE = 22050


def write(name, seconds, sample):
    frames = int(seconds * RATE)
    data = b"".join(
        struct.pack("<h", int(round(max(-1.0, min(1.0, sample(i / RATE, i / frames))) * 32767)))
        for i in range(frames))
    path = os.path.join("assets", "sounds", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


def fade(s):
    # 2 ms ramps at both ends so that the clip starts and stops without a click
    return min(1.0, s * 60.0, (1.0 - s) * 60.0)


# A short beep that dies away: the shot.
write("shot.wav", 0.12, lambda t, s: 0.6 * fade(s) * math.exp(-18.0 * t) * math.sin(2 * math.pi * 880.0 * t))

# A rising chirp: the weapon coming up.
write("equip.wav", 0.2, lambda t, s: 0.5 * fade(s) * math.sin(2 * math.pi * (300.0 * t + 1200.0 * t * t)))

# A low thud with a little grit: something hitting the dungeon wall.
rng = random.Random(7)
noise = [rng.uniform(-1.0, 1.0) for _ in range(RATE)]
write("thud.wav", 0.25, lambda t, s: fade(s) * math.exp(-14.0 * t) *
      (0.7 * math.sin(2 * math.pi * (90.0 - 120.0 * t) * t) + 0.15 * noise[int(t * RATE)]))

# A short rising chime with a soft start and end: a gate passed.
def chime(t, s):
    # the pitch rises by half over the clip (660 Hz to 990 Hz); an overtone adds a bell tone
    env = min(1.0, s * 12.0) * (1.0 - s) ** 1.5
    phase = 2 * math.pi * (660.0 * t + 0.5 * 330.0 * t * t / 0.3)
    return 0.45 * env * (math.sin(phase) + 0.3 * math.sin(2.0 * phase))


write("pass.wav", 0.3, chime)

# A low, soft thud: the slime hitting a gate frame.
write("hit.wav", 0.35, lambda t, s: min(1.0, s * 40.0) * (1.0 - s) * math.exp(-9.0 * t) *
      (0.8 * math.sin(2 * math.pi * (70.0 - 60.0 * t) * t) + 0.1 * noise[int(t * RATE)]))
