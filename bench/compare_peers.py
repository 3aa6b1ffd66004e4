#!/usr/bin/python3
"""Resizes one photograph from 4000 x 3000 to 1024 x 768 with each filter, here and in three peer tools, one
thread each, and prints megapixels of input per second and our ratio to each peer.

    /usr/bin/python3 bench/compare_peers.py [--ours build/bench/bench/bench_resample] [--photo FILE] [--runs 5]
        [--filters 1,5] [--peers libvips]

Ours: bench_resample (Release build, RAVLO_BENCH=ON), the resize alone on a decoded bitmap. ImageMagick
(/usr/bin/convert, MAGICK_THREAD_LIMIT=1) and libvips (vips, VIPS_CONCURRENCY=1, its defaults: reducing
gap 2) run as commands on an already decoded copy in their own fast formats (.mpc, .v); the time of a
command that only opens that copy (convert to null:, vips crop to one pixel) is subtracted. Pillow resizes an already
loaded image in this process. Every figure is the best of the runs. RAVLO_SIMD in the environment picks our
path (scalar, avx2, avx512), which is printed beside our figure.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHOTO = os.path.join(ROOT, "..", "shared", "bench-photos", "20_upscaled_Wood.jpg")

# Our filter index and the nearest filter of each peer (None: the peer has no such filter).
FILTERS = [
    ("Box", 0, "Box", None, "BOX"),
    ("Triangle", 1, "Triangle", "linear", "BILINEAR"),
    ("Hermite", 2, "Hermite", None, None),
    ("Bell", 3, None, None, None),
    ("B-Spline", 4, "Spline", None, None),
    ("Lanczos 3", 5, "Lanczos", "lanczos3", "LANCZOS"),
    ("Mitchell", 6, "Mitchell", "mitchell", "BICUBIC"),
]
W, H = 1024, 768


def best_time(cmd, env, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(cmd, env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        best = min(best, time.perf_counter() - start)
    return best


def ours(exe, index, runs):
    # Short repetitions (a few resizes each), so that the best of them is as close to one run as the peers'.
    out = subprocess.run([exe, f"--benchmark_filter=BM_Resize/filter:{index}/threads:1/",
                          f"--benchmark_repetitions={3 * runs}", "--benchmark_min_time=0.05",
                          "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    return max(b["MP/s"] for b in runs), runs[0]["label"].split()[-1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--ours", default=os.path.join(ROOT, "build", "bench", "bench", "bench_resample"))
    ap.add_argument("--photo", default=PHOTO)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--filters", default="0,1,2,3,4,5,6", help="our filter indexes, comma-separated")
    ap.add_argument("--peers", default="imagemagick,libvips,pillow", help="peers to run, comma-separated")
    args = ap.parse_args()
    filters = {int(f) for f in args.filters.split(",")}
    peers = set(args.peers.split(","))

    from PIL import Image

    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        mpc = os.path.join(tmp, "in.mpc")
        vin = os.path.join(tmp, "in.v")
        vout = os.path.join(tmp, "out.v")
        subprocess.run(["/usr/bin/convert", args.photo, "-depth", "8", ppm], check=True)
        subprocess.run(["/usr/bin/convert", ppm, mpc], check=True)
        subprocess.run(["vips", "copy", ppm, vin], check=True)
        image = Image.open(ppm)
        image.load()
        mp = image.width * image.height / 1e6
        if (image.width, image.height) != (4000, 3000):
            print(f"note: the photograph is {image.width} x {image.height}", file=sys.stderr)

        im_env = dict(os.environ, MAGICK_THREAD_LIMIT="1", OMP_NUM_THREADS="1")
        vips_env = dict(os.environ, VIPS_CONCURRENCY="1")
        im_base = best_time(["/usr/bin/convert", mpc, "null:"], im_env, args.runs) if "imagemagick" in peers else 0
        vips_base = best_time(["vips", "crop", vin, vout, "0", "0", "1", "1"], vips_env, args.runs) if "libvips" in peers else 0

        def im(name):
            t = best_time(["/usr/bin/convert", mpc, "-filter", name, "-resize", f"{W}x{H}!", "null:"], im_env, args.runs)
            return mp / max(t - im_base, 1e-9)

        def vips(kernel):
            scale = W / image.width
            t = best_time(["vips", "resize", vin, vout, str(scale), "--vscale", str(H / image.height),
                           "--kernel", kernel], vips_env, args.runs)
            return mp / max(t - vips_base, 1e-9)

        def pillow(name):
            best = float("inf")
            for _ in range(args.runs):
                start = time.perf_counter()
                image.resize((W, H), getattr(Image.Resampling, name))
                best = min(best, time.perf_counter() - start)
            return mp / best

        print(f"{image.width} x {image.height} to {W} x {H}, one thread, input megapixels per second (best of {args.runs})")
        print(f"{'filter':<10} {'path':>6} {'Ravlo':>8} {'ImageMagick':>12} {'x':>6} {'libvips':>9} {'x':>6} {'Pillow':>8} {'x':>6}")
        for label, index, im_name, vips_name, pil_name in FILTERS:
            if index not in filters:
                continue
            ours_rate, path = ours(args.ours, index, args.runs)
            cells = []
            for fn, name, peer in ((im, im_name, "imagemagick"), (vips, vips_name, "libvips"),
                                   (pillow, pil_name, "pillow")):
                if name is None or peer not in peers:
                    cells += ["-", "-"]
                else:
                    rate = fn(name)
                    cells += [f"{rate:.0f}", f"{ours_rate / rate:.1f}"]
            print(f"{label:<10} {path:>6} {ours_rate:>8.0f} {cells[0]:>12} {cells[1]:>6} {cells[2]:>9} {cells[3]:>6} "
                  f"{cells[4]:>8} {cells[5]:>6}")


if __name__ == "__main__":
    main()
