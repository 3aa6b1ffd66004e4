#!/usr/bin/python3
"""The whole batch side by side with its codec floor and three peers: the 20 photographs of
../shared/bench-photos, each resized so that its longer side is 1024 with Lanczos 3 and written as JPEG at
quality 75. Run through bench/batch.sh; see bench/README.md.

One core (taskset -c 0): ravlo-batch --jobs 1, the codec floor (djpeg of each photograph plus cjpeg of a
result-sized image), libvips in one process, Pillow in one process, ImageMagick's mogrify with one thread.
Two cores: ravlo-batch --jobs 2, libvips with two threads, Pillow and ImageMagick as two processes over
halves of the list. The tools take turns within each round; every figure is the median of the rounds.
Then the peak resident memory of ravlo-batch converting the 4096 x 4096 photograph alone.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHOTOS = os.path.join(ROOT, "..", "shared", "bench-photos")
LARGEST = "06_native_Infinite-Sea.jpg"

PILLOW = r"""
import sys
from PIL import Image
out = sys.argv[1]
for f in sys.argv[2:]:
    im = Image.open(f)
    im.load()
    s = 1024 / max(im.size)
    im = im.resize((max(1, round(im.size[0] * s)), max(1, round(im.size[1] * s))), Image.LANCZOS)
    im.save(out + "/" + f.rsplit("/", 1)[-1], quality=75)
"""


def timed(cmds, env=None):
    """Runs the commands at once and returns the wall time until the last ends."""
    start = time.perf_counter()
    procs = [subprocess.Popen(c, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c in cmds]
    for p in procs:
        if p.wait() != 0:
            sys.exit("failed: " + " ".join(procs[0].args))
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ours", default=os.path.join(ROOT, "build", "rel", "src", "cli", "ravlo-batch"))
    ap.add_argument("--vips", default="")
    ap.add_argument("--rounds", type=int, default=3)
    a = ap.parse_args()

    files = sorted(os.path.join(PHOTOS, f) for f in os.listdir(PHOTOS) if f.endswith(".jpg"))
    halves = [files[0::2], files[1::2]]
    work = tempfile.mkdtemp(prefix="ravlo-bench-")
    out = os.path.join(work, "out")
    small = os.path.join(work, "small")
    os.makedirs(out)
    os.makedirs(small)
    # Result-sized images for the floor's encoder.
    from PIL import Image
    for f in files:
        im = Image.open(f)
        s = 1024 / max(im.size)
        im.resize((max(1, round(im.size[0] * s)), max(1, round(im.size[1] * s))), Image.LANCZOS).save(
            os.path.join(small, os.path.basename(f)[:-4] + ".ppm"))
    smalls = sorted(os.path.join(small, f) for f in os.listdir(small))
    pillow = os.path.join(work, "pillow.py")
    with open(pillow, "w") as fh:
        fh.write(PILLOW)

    one = ["taskset", "-c", "0"]
    env1 = dict(os.environ, MAGICK_THREAD_LIMIT="1", VIPS_CONCURRENCY="1")
    env2 = dict(os.environ, MAGICK_THREAD_LIMIT="1", VIPS_CONCURRENCY="2")
    ours = [a.ours, "convert", "--size", "1024", "--filter", "lanczos3", "--format", "jpg", "--overwrite", "yes",
            "--out", out]
    magick = ["mogrify", "-path", out, "-filter", "Lanczos", "-resize", "1024x1024", "-quality", "75"]

    def floor():
        t = 0.0
        for f in files:
            t += timed([one + ["djpeg", "-outfile", "/dev/null", f]])
        for f in smalls:
            t += timed([one + ["cjpeg", "-quality", "75", "-outfile", "/dev/null", f]])
        return t

    jobs = {
        "floor (djpeg + cjpeg)": (floor, None),
        "ravlo-batch --jobs 1": (lambda: timed([one + ours + ["--jobs", "1"] + files]), "one"),
        "libvips, one process": (lambda: timed([one + [a.vips, out] + files], env1), "one") if a.vips else None,
        "Pillow": (lambda: timed([one + ["/usr/bin/python3", pillow, out] + files]), "one"),
        "ImageMagick mogrify": (lambda: timed([one + magick + files], env1), "one"),
        "ravlo-batch --jobs 2": (lambda: timed([ours + ["--jobs", "2"] + files]), "two"),
        "libvips, 2 threads": (lambda: timed([[a.vips, out] + files], env2), "two") if a.vips else None,
        "Pillow, 2 processes": (lambda: timed([["/usr/bin/python3", pillow, out] + h for h in halves]), "two"),
        "ImageMagick, 2 processes": (lambda: timed([magick + h for h in halves], env1), "two"),
    }
    jobs = {k: v for k, v in jobs.items() if v}
    times = {k: [] for k in jobs}
    for r in range(a.rounds):
        for name, (run, _) in jobs.items():
            times[name].append(run())
            print(f"round {r + 1}: {name}: {times[name][-1]:.2f} s", file=sys.stderr)

    base = statistics.median(times["floor (djpeg + cjpeg)"])
    print(f"| tool | cores | seconds (median of {a.rounds}) | x one-core floor |")
    print("|---|---|---|---|")
    for name, (_, cores) in jobs.items():
        m = statistics.median(times[name])
        print(f"| {name} | {'2' if cores == 'two' else '1'} | {m:.2f} | {m / base:.2f} |")

    # Peak memory of one photograph alone, against its decoded pixels.
    largest = os.path.join(PHOTOS, LARGEST)
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + ours + ["--jobs", "1", largest], capture_output=True,
                       text=True)
    peak_kib = int(r.stderr.strip().splitlines()[-1])
    im = Image.open(largest)
    pixels = im.size[0] * im.size[1] * 3 / 2**20
    print(f"\nPeak resident memory, {LARGEST} ({im.size[0]} x {im.size[1]}, {pixels:.0f} MiB decoded): "
          f"{peak_kib / 1024:.1f} MiB ({peak_kib / 1024 / pixels:.2f} x the decoded pixels)")
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
