#!/usr/bin/python3
"""Generates the 22 timer sounds as mono 16-bit PCM WAV files.

Each sound is its own short recipe (bells, chimes, clicks, sweeps) made from sines, simple
noise and envelopes. The output is deterministic: the noise comes from a fixed-seed generator
of our own, so the same script always writes the same bytes.

    /usr/bin/python3 tools/make_sounds.py [output folder]   (default: resources/sounds)

Only the standard library is used.
"""

import math
import os
import struct
import sys
import wave

RATE = 22050
PEAK = 0.72  # of full scale, so every sound keeps headroom
TWO_PI = 2.0 * math.pi


class Noise:
    """A small xorshift generator: the same numbers on every Python and every machine."""

    def __init__(self, seed):
        self.state = (seed * 2654435761) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483647.5 - 1.0


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def mix(into, sound, at=0.0, gain=1.0):
    start = int(round(at * RATE))
    if len(into) < start + len(sound):
        into.extend([0.0] * (start + len(sound) - len(into)))
    for i, v in enumerate(sound):
        into[start + i] += v * gain
    return into


def tone(seconds, freq, partials=((1.0, 1.0),), attack=0.005, decay=None, phase_mod=None):
    """Sum of partials (ratio, gain) with an attack ramp and an exponential decay (time
    constant `decay` in seconds, None for a flat level)."""
    n = int(round(seconds * RATE))
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        if decay:
            env *= math.exp(-t / decay)
        v = 0.0
        for ratio, gain in partials:
            v += gain * math.sin(TWO_PI * freq * ratio * t + (phase_mod(t) if phase_mod else 0.0))
        out.append(v * env)
    return out


def sweep(seconds, freq_at, shape=math.sin, env_at=lambda t, d: 1.0):
    """A tone whose frequency follows freq_at(t); the phase is integrated so glides are
    smooth."""
    n = int(round(seconds * RATE))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        phase += TWO_PI * freq_at(t) / RATE
        out.append(shape(phase) * env_at(t, seconds))
    return out


def saw(phase, harmonics=8):
    return sum(math.sin(phase * k) / k for k in range(1, harmonics + 1)) * 0.6


def square(phase, harmonics=7):
    return sum(math.sin(phase * k) / k for k in range(1, 2 * harmonics, 2)) * 0.9


def noise_burst(seconds, seed, decay, lowpass=1.0, highpass=0.0):
    """White noise through one-pole filters (coefficients 0..1), decaying exponentially."""
    rng = Noise(seed)
    n = int(round(seconds * RATE))
    out = []
    low = 0.0
    prev_low = 0.0
    high = 0.0
    for i in range(n):
        t = i / RATE
        low += lowpass * (rng.next() - low)
        high = (1.0 - highpass) * (high + low - prev_low) if highpass > 0 else low
        prev_low = low
        out.append(high * math.exp(-t / decay))
    return out


def fade(samples, seconds_in=0.002, seconds_out=0.01):
    n = len(samples)
    fin = max(1, int(seconds_in * RATE))
    fout = max(1, int(seconds_out * RATE))
    for i in range(min(fin, n)):
        samples[i] *= i / fin
    for i in range(min(fout, n)):
        samples[n - 1 - i] *= i / fout
    return samples


def adsr(attack, release):
    def env(t, d):
        a = min(1.0, t / attack) if attack > 0 else 1.0
        r = min(1.0, (d - t) / release) if release > 0 else 1.0
        return max(0.0, min(a, r))
    return env


def midi(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


BELL = ((1.0, 1.0), (2.0, 0.5), (2.76, 0.35), (5.4, 0.18), (8.93, 0.08))
GLASS = ((1.0, 1.0), (2.32, 0.35), (4.25, 0.15), (6.63, 0.06))
METAL = ((1.0, 1.0), (1.47, 0.8), (2.09, 0.6), (2.56, 0.5), (3.37, 0.35), (4.19, 0.2))


def arpeggios():
    out = []
    for k, note in enumerate((72, 76, 79, 84, 88)):
        mix(out, tone(0.7, midi(note), GLASS, decay=0.18), at=0.11 * k, gain=0.7)
    return out


def boing():
    return sweep(0.65, lambda t: 180 + 260 * math.exp(-t * 5) * (1 + 0.35 * math.sin(TWO_PI * 14 * t)),
                 shape=lambda p: math.sin(p) + 0.3 * math.sin(2 * p),
                 env_at=lambda t, d: math.exp(-t * 3.5) * min(1.0, t / 0.004))


def cartoon():
    return sweep(0.55, lambda t: 500 + 900 * math.sin(math.pi * t / 0.55) ** 2 + 60 * math.sin(TWO_PI * 9 * t),
                 env_at=adsr(0.01, 0.08))


def clapping():
    out = silence(1.5)
    times = (0.0, 0.23, 0.41, 0.62, 0.8, 0.99, 1.16, 1.3)
    for k, at in enumerate(times):
        clap = noise_burst(0.16, seed=300 + k, decay=0.03 + 0.004 * (k % 3), lowpass=0.55, highpass=0.2)
        mix(out, clap, at=at, gain=0.8 - 0.05 * (k % 2))
    return out


def click():
    out = noise_burst(0.12, seed=41, decay=0.004, lowpass=0.9, highpass=0.5)
    mix(out, tone(0.12, 3200, decay=0.008, attack=0.0005), gain=0.6)
    return out


def coin():
    out = tone(0.08, midi(83), ((1.0, 1.0), (3.0, 0.25), (5.0, 0.1)), attack=0.002)
    mix(out, tone(0.4, midi(88), ((1.0, 1.0), (3.0, 0.25), (5.0, 0.1)), attack=0.002, decay=0.15), at=0.08)
    return out


def data():
    rng = Noise(606)
    out = []
    for k in range(12):
        f = 700 + 1700 * (rng.next() * 0.5 + 0.5)
        mix(out, fade(sweep(0.045, lambda t, f=f: f, shape=square), 0.001, 0.004), at=0.055 * k, gain=0.5)
    return out


def door():
    out = []
    for at in (0.0, 0.22):
        knock = tone(0.3, 95, ((1.0, 1.0), (2.3, 0.4), (3.9, 0.15)), attack=0.001, decay=0.05)
        mix(knock, noise_burst(0.05, seed=77, decay=0.008, lowpass=0.3), gain=0.6)
        mix(out, knock, at=at)
    mix(out, noise_burst(0.5, seed=78, decay=0.15, lowpass=0.04), at=0.05, gain=0.8)
    return out


def droplet():
    return sweep(0.25, lambda t: 700 + 1500 * (t / 0.25) ** 0.6,
                 env_at=lambda t, d: math.exp(-t * 22) * min(1.0, t / 0.002))


def drum():
    out = sweep(0.55, lambda t: 52 + 90 * math.exp(-t * 25),
                env_at=lambda t, d: math.exp(-t * 6) * min(1.0, t / 0.001))
    mix(out, noise_burst(0.08, seed=909, decay=0.012, lowpass=0.5), gain=0.5)
    return out


def elastic():
    return sweep(0.5, lambda t: 220 * 2 ** (3 * t / 0.5) * (1 + 0.08 * math.sin(TWO_PI * 22 * t)),
                 shape=lambda p: math.sin(p + 1.5 * math.sin(p * 0.5)),
                 env_at=adsr(0.01, 0.12))


def honk():
    out = sweep(0.22, lambda t: 330, shape=saw, env_at=adsr(0.01, 0.03))
    mix(out, sweep(0.3, lambda t: 262, shape=saw, env_at=adsr(0.01, 0.06)), at=0.26)
    return out


def indigo():
    out = []
    for note, gain in ((62, 0.5), (65, 0.4), (69, 0.35), (74, 0.25)):
        mix(out, sweep(1.6, lambda t, f=midi(note): f * (1 + 0.003 * math.sin(TWO_PI * 5 * t)),
                       env_at=adsr(0.35, 0.9)), gain=gain)
    return out


def klank():
    out = tone(0.6, 410, METAL, attack=0.001, decay=0.09)
    mix(out, noise_burst(0.04, seed=1313, decay=0.006, lowpass=0.8, highpass=0.4), gain=0.5)
    return out


def movement():
    rng = Noise(1414)
    n = int(0.85 * RATE)
    out = []
    low = 0.0
    for i in range(n):
        t = i / RATE
        coef = 0.02 + 0.5 * math.sin(math.pi * t / 0.85) ** 2  # the filter opens and closes
        low += coef * (rng.next() - low)
        out.append(low * math.sin(math.pi * t / 0.85))
    return out


def rooster():
    out = []
    glides = ((0.0, 0.18, 500, 700), (0.2, 0.16, 650, 800), (0.38, 0.14, 760, 820), (0.55, 0.9, 900, 560))
    for at, dur, f0, f1 in glides:
        call = sweep(dur, lambda t, f0=f0, f1=f1, dur=dur: (f0 + (f1 - f0) * t / dur) * (1 + 0.02 * math.sin(TWO_PI * 30 * t)),
                     shape=lambda p: saw(p, 6), env_at=adsr(0.02, 0.05))
        mix(out, call, at=at, gain=0.7)
    return out


def rumble():
    out = noise_burst(1.5, seed=1616, decay=0.9, lowpass=0.015)
    for i in range(len(out)):
        out[i] *= 6.0
    mix(out, tone(1.5, 42, ((1.0, 1.0), (1.5, 0.4)), attack=0.2, decay=0.7), gain=0.5)
    return out


def sosumi():
    marimba = ((1.0, 1.0), (3.93, 0.25), (9.2, 0.05))
    out = tone(0.45, midi(79), marimba, attack=0.001, decay=0.11)
    mix(out, tone(0.5, midi(84), marimba, attack=0.001, decay=0.13), at=0.16)
    return out


def spring():
    return sweep(0.8, lambda t: 300 + 120 * math.sin(TWO_PI * 18 * t) * math.exp(-t * 3),
                 shape=lambda p: math.sin(p) + 0.25 * math.sin(3 * p),
                 env_at=lambda t, d: math.exp(-t * 4) * min(1.0, t / 0.002))


def temple():
    out = tone(2.6, 196, BELL, attack=0.002, decay=0.8)
    mix(out, tone(2.2, 196 * 1.003, BELL, attack=0.002, decay=0.6), gain=0.4)
    return out


def uh_oh():
    def voice(p):
        return saw(p, 10) * 0.7 + math.sin(p * 3) * 0.2
    out = sweep(0.22, lambda t: 390 - 20 * t, shape=voice, env_at=adsr(0.02, 0.05))
    mix(out, sweep(0.38, lambda t: 300 - 60 * t, shape=voice, env_at=adsr(0.02, 0.15)), at=0.3)
    return out


def whistle():
    return sweep(0.8, lambda t: 1900 + 150 * t + 60 * math.sin(TWO_PI * 6 * t), env_at=adsr(0.04, 0.15))


SOUNDS = [
    ("Arpeggios", arpeggios),
    ("Boing", boing),
    ("Cartoon", cartoon),
    ("Clapping", clapping),
    ("Click", click),
    ("Coin", coin),
    ("Data", data),
    ("Door", door),
    ("Droplet", droplet),
    ("Drum", drum),
    ("Elastic", elastic),
    ("Honk", honk),
    ("Indigo", indigo),
    ("Klank", klank),
    ("Movement", movement),
    ("Rooster", rooster),
    ("Rumble", rumble),
    ("Sosumi", sosumi),
    ("Spring", spring),
    ("Temple", temple),
    ("Uh oh", uh_oh),
    ("Whistle", whistle),
]


def write(path, samples):
    fade(samples)
    peak = max(abs(v) for v in samples) or 1.0
    scale = PEAK * 32767.0 / peak
    frames = struct.pack("<%dh" % len(samples), *(int(round(v * scale)) for v in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, recipe in SOUNDS:
        samples = recipe()
        write(os.path.join(folder, name + ".wav"), samples)
        print("%-10s %.2f s" % (name, len(samples) / RATE))


if __name__ == "__main__":
    main()
