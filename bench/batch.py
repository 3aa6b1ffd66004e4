#!/usr/bin/python3
"""The whole batch side by side with its codec floor and four peers: the 20 photographs of
../shared/bench-photos, each resized so that its longer side is 1024 with Lanczos 3 and written as JPEG at
quality 75. Run through bench/batch.sh; see bench/README.md.

One core (taskset -c 0): ravlo-batch --jobs 1, exact and with --fast (the JPEG decoded at 1/2, 1/4 or 1/8
first), the codec floor (djpeg of each photograph plus cjpeg of a result-sized image), libvips in one process
(full decode), libvips' own thumbnailer (vipsthumbnail, which shrinks on load), Pillow in one process,
ImageMagick's mogrify with one thread. Two cores: the same with --jobs 2, two threads or two processes over
halves of the list. The tools take turns within each round; every figure is the best and the median of the
rounds (on a shared machine the best shows the code rather than the neighbours). Then the peak resident
memory of ravlo-batch converting the 4096 x 4096 photograph alone, and the peak signal-to-noise ratio of the
--fast outputs (and of vipsthumbnail's) against the exact ones, photograph by photograph.
"""
import argparse
import os
import resource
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


CPU = {}  # the processor time (user + system) of the last timed() of each tool, summed over its commands


def timed(cmds, env=None):
    """Runs the commands at once and returns the wall time until the last ends; adds their processor time to
    CPU["last"]."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    procs = [subprocess.Popen(c, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for c in cmds]
    for p in procs:
        if p.wait() != 0:
            sys.exit("failed: " + " ".join(procs[0].args))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    CPU["last"] = CPU.get("last", 0.0) + (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall


def psnr(a, b):
    """Peak signal-to-noise ratio of image file b against image file a over every RGB sample, in dB."""
    import numpy
    from PIL import Image
    x = numpy.asarray(Image.open(a).convert("RGB"), dtype=numpy.float64)
    y = numpy.asarray(Image.open(b).convert("RGB"), dtype=numpy.float64)
    if x.shape != y.shape:
        return float("nan")
    mse = ((x - y) ** 2).mean()
    return float("inf") if mse == 0 else 10 * numpy.log10(255 * 255 / mse)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ours", default=os.path.join(ROOT, "build", "rel", "src", "cli", "ravlo-batch"))
    ap.add_argument("--vips", default="")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--only", default="", help="comma-separated parts of the tools' names to run (default: all)")
    ap.add_argument("--no-memory", action="store_true", help="skip the peak memory measure")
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
    fast = ours + ["--fast"]
    thumb = ["vipsthumbnail", "-s", "1024x1024", "-o", os.path.join(out, "%s.jpg[Q=75]")]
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
        "ravlo-batch --fast --jobs 1": (lambda: timed([one + fast + ["--jobs", "1"] + files]), "one"),
        "vipsthumbnail": (lambda: timed([one + thumb + files], env1), "one"),
        "libvips, one process": (lambda: timed([one + [a.vips, out] + files], env1), "one") if a.vips else None,
        "Pillow": (lambda: timed([one + ["/usr/bin/python3", pillow, out] + files]), "one"),
        "ImageMagick mogrify": (lambda: timed([one + magick + files], env1), "one"),
        "ravlo-batch --jobs 2": (lambda: timed([ours + ["--jobs", "2"] + files]), "two"),
        "ravlo-batch --fast --jobs 2": (lambda: timed([fast + ["--jobs", "2"] + files]), "two"),
        "vipsthumbnail, 2 threads": (lambda: timed([thumb + files], env2), "two"),
        "libvips, 2 threads": (lambda: timed([[a.vips, out] + files], env2), "two") if a.vips else None,
        "Pillow, 2 processes": (lambda: timed([["/usr/bin/python3", pillow, out] + h for h in halves]), "two"),
        "ImageMagick, 2 processes": (lambda: timed([magick + h for h in halves], env1), "two"),
    }
    only = [w for w in a.only.split(",") if w]
    jobs = {k: v for k, v in jobs.items() if v and (not only or k.startswith("floor") or any(w in k for w in only))}
    times = {k: [] for k in jobs}
    cpu = {k: [] for k in jobs}
    for r in range(a.rounds):
        for name, (run, _) in jobs.items():
            CPU["last"] = 0.0
            times[name].append(run())
            cpu[name].append(CPU["last"])
            print(f"round {r + 1}: {name}: {times[name][-1]:.2f} s, processor {cpu[name][-1]:.2f} s", file=sys.stderr)

    base = min(times["floor (djpeg + cjpeg)"])
    print(f"| tool | cores | seconds, best of {a.rounds} | median | x one-core floor (best) "
          f"| processor seconds, best |")
    print("|---|---|---|---|---|---|")
    for name, (_, cores) in jobs.items():
        b, m = min(times[name]), statistics.median(times[name])
        print(f"| {name} | {'2' if cores == 'two' else '1'} | {b:.2f} | {m:.2f} | {b / base:.2f} "
              f"| {min(cpu[name]):.2f} |")
    for one_core in ("ravlo-batch --fast --jobs 1", "ravlo-batch --jobs 1"):
        if one_core in times and "vipsthumbnail" in times:
            print(f"\n{one_core} against vipsthumbnail, one core, best of each: "
                  f"{min(times['vipsthumbnail']) / min(times[one_core]):.2f} x as fast in wall time, "
                  f"{min(cpu['vipsthumbnail']) / min(cpu[one_core]):.2f} x in processor time")

    # The quick reduction's outputs against the exact ones, and the thumbnailer's for comparison.
    dirs = {k: os.path.join(work, k) for k in ("exact", "fast", "thumb")}
    for d in dirs.values():
        os.makedirs(d)
    subprocess.run(ours[:-1] + [dirs["exact"], "--name", "keep", "--jobs", "2"] + files, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(ours[:-1] + [dirs["fast"], "--name", "keep", "--fast", "--jobs", "2"] + files,
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(thumb[:-1] + [os.path.join(dirs["thumb"], "%s.jpg[Q=75]")] + files, check=True)
    print("\n| photograph | size | --fast vs exact, dB | vipsthumbnail vs exact, dB |")
    print("|---|---|---|---|")
    worst = float("inf")
    for f in files:
        name = os.path.basename(f)
        p = psnr(os.path.join(dirs["exact"], name), os.path.join(dirs["fast"], name))
        q = psnr(os.path.join(dirs["exact"], name), os.path.join(dirs["thumb"], name))
        worst = min(worst, p)
        w, h = Image.open(f).size
        print(f"| {name} | {w} x {h} | {p:.2f} | {q:.2f} |")
    print(f"\nLowest PSNR of --fast against the exact output: {worst:.2f} dB")
    if a.no_memory:
        shutil.rmtree(work)
        return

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
