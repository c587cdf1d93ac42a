#!/usr/bin/env python3
"""How -m and -a scale with the pages of a TIFF and the size of the file.

-m: the cost of a page at 50 and at 3000 pages, of RGB pages and of grey and
alpha pages (which the tool reads anew through libtiff), -m of a 5000-page
TIFF, and a page of -m against decoding that page alone (decode_pages.cpp
over the pages split out by tiffsplit). -a: building a 150-page TIFF of 512 x 512
pages one -a at a time against `tiffcp -a` followed by `sync` of the file each
time, and -a onto a 480 MB TIFF against -a onto a 1 MB one. Runs interleave;
ratios are taken within a round and their median shown.

    python3 bench/pages_scale.py IMBRIX_BINARY [--rounds N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WORK = os.path.join(HERE, "build", "pages_scale")


def run(argv, cwd):
    """Wall and CPU seconds of one run, which must succeed."""
    start = time.perf_counter()
    # The floor, which installs no message handler, gets libtiff's warnings.
    process = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(argv)}")
    return wall, usage.ru_utime + usage.ru_stime


def pillow_tiff(path, pages, side, compression, mode="RGB"):
    script = (
        "import sys\nfrom PIL import Image\n"
        "n, side, path, compression, mode = (int(sys.argv[1]), int(sys.argv[2]), sys.argv[3],"
        " sys.argv[4], sys.argv[5])\n"
        "frames = [Image.linear_gradient('L').resize((side, side)).convert(mode)"
        ".rotate(i % 360) for i in range(n)]\n"
        "frames[0].save(path, save_all=True, append_images=frames[1:], compression=compression)\n")
    subprocess.run(["/usr/bin/python3", "-c", script, str(pages), str(side), path, compression,
                    mode], check=True)


def workloads():
    os.makedirs(WORK, exist_ok=True)
    for pages in (50, 3000):  # grey and alpha, rotated: alpha 0 in the corners
        path = os.path.join(WORK, f"la{pages}.tif")
        if not os.path.exists(path):
            pillow_tiff(path, pages, 64, "tiff_lzw", "LA")
    made = os.path.join(WORK, "made")
    if os.path.exists(made):
        return
    for pages in (50, 3000, 5000):
        pillow_tiff(os.path.join(WORK, f"m{pages}.tif"), pages, 64, "tiff_lzw")
    split = os.path.join(WORK, "split3000")
    os.makedirs(split, exist_ok=True)
    subprocess.run(["/usr/bin/tiffsplit", os.path.join(WORK, "m3000.tif"), split + "/"], check=True)
    pillow_tiff(os.path.join(WORK, "page512.tif"), 1, 512, "tiff_lzw")
    pillow_tiff(os.path.join(WORK, "small.tif"), 1, 580, "raw")  # about 1 MB
    subprocess.run(["/usr/bin/python3", "-c",
                    "from PIL import Image\n"
                    "Image.linear_gradient('L').resize((16000, 10000)).convert('RGB')"
                    f".save('{WORK}/large.tif')\n"], check=True)  # 480 MB
    open(made, "w").close()


def build_floor():
    floor = os.path.join(WORK, "decode_pages")
    source = os.path.join(HERE, "decode_pages.cpp")
    if not os.path.exists(floor) or os.path.getmtime(floor) < os.path.getmtime(source):
        subprocess.run(["g++", "-O2", "-o", floor, source, "-lfreeimage", "-ltiff"], check=True)
    return floor


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def split_pages(imbrix, floor, rounds):
    out = os.path.join(WORK, "out")
    pages = sorted(os.path.join(WORK, "split3000", name)
                   for name in os.listdir(os.path.join(WORK, "split3000")))
    scale, floor_ratio, floor_cpu, per50, per3000 = [], [], [], [], []
    grey_scale, grey_per3000, grey_to_rgb = [], [], []
    for round_ in range(rounds):
        at50 = run([imbrix, "-ftif", "-m", os.path.join(WORK, "m50.tif"), "p", ".tif"],
                   fresh(out))
        at3000 = run([imbrix, "-ftif", "-m", os.path.join(WORK, "m3000.tif"), "p", ".tif"],
                     fresh(out))
        grey50 = run([imbrix, "-ftif", "-m", os.path.join(WORK, "la50.tif"), "p", ".tif"],
                     fresh(out))
        grey3000 = run([imbrix, "-ftif", "-m", os.path.join(WORK, "la3000.tif"), "p", ".tif"],
                       fresh(out))
        alone = run([floor] + pages, WORK)
        per50.append(at50[0] / 50)
        per3000.append(at3000[0] / 3000)
        scale.append((at3000[0] / 3000) / (at50[0] / 50))
        grey_per3000.append(grey3000[0] / 3000)
        grey_scale.append((grey3000[0] / 3000) / (grey50[0] / 50))
        grey_to_rgb.append(grey3000[0] / at3000[0])
        floor_ratio.append(at3000[0] / alone[0])
        floor_cpu.append(at3000[1] / alone[1])
    at5000 = run([imbrix, "-ftif", "-m", os.path.join(WORK, "m5000.tif"), "p", ".tif"],
                 fresh(out))
    shutil.rmtree(out)
    print(f"-m page at 50 pages: {statistics.median(per50) * 1e3:.2f} ms, at 3000 pages: "
          f"{statistics.median(per3000) * 1e3:.2f} ms, ratio {statistics.median(scale):.3f}")
    print(f"-m grey+alpha page at 3000 pages: {statistics.median(grey_per3000) * 1e3:.2f} ms, "
          f"against one at 50 pages {statistics.median(grey_scale):.3f}, "
          f"against an RGB page at 3000 pages {statistics.median(grey_to_rgb):.3f}")
    print(f"-m of 5000 pages: {at5000[0]:.2f} s (CPU {at5000[1]:.2f} s)")
    print(f"-m page at 3000 pages against decoding it alone: {statistics.median(floor_ratio):.3f}"
          f" (CPU time {statistics.median(floor_cpu):.3f})")


def build_by_appends(imbrix, rounds):
    folder = os.path.join(WORK, "appends")
    page = os.path.join(WORK, "page512.tif")
    ratios, ours, theirs = [], [], []
    for round_ in range(rounds):
        totals = {}
        for tool in (("imbrix", "tiffcp") if round_ % 2 == 0 else ("tiffcp", "imbrix")):
            fresh(folder)
            shutil.copy(page, os.path.join(folder, "m.tif"))
            total = 0.0
            for _ in range(149):
                if tool == "imbrix":
                    total += run([imbrix, "-ftif", "-a", "m.tif", page], folder)[0]
                else:
                    total += run(["/usr/bin/tiffcp", "-a", page, "m.tif"], folder)[0]
                    total += run(["/bin/sync", "m.tif"], folder)[0]
            totals[tool] = total
        ours.append(totals["imbrix"])
        theirs.append(totals["tiffcp"])
        ratios.append(totals["imbrix"] / totals["tiffcp"])
    shutil.rmtree(folder)
    print(f"150 pages of 512x512 by -a: {statistics.median(ours):.2f} s, by tiffcp -a + sync: "
          f"{statistics.median(theirs):.2f} s, ratio {statistics.median(ratios):.3f}")


def append_by_size(imbrix, rounds):
    folder = fresh(os.path.join(WORK, "sizes"))
    for name in ("small.tif", "large.tif"):
        shutil.copy(os.path.join(WORK, name), folder)
    page = os.path.join(WORK, "m50.tif")  # its first page, 64 x 64
    ratios, small, large = [], [], []
    for round_ in range(rounds * 4):
        order = ("small.tif", "large.tif") if round_ % 2 == 0 else ("large.tif", "small.tif")
        times = {name: run([imbrix, "-ftif", "-a", name, page], folder)[0] for name in order}
        small.append(times["small.tif"])
        large.append(times["large.tif"])
        ratios.append(times["large.tif"] / times["small.tif"])
    size = os.path.getsize(os.path.join(folder, "large.tif")) / 1e6
    shutil.rmtree(folder)
    print(f"-a onto {size:.0f} MB: {statistics.median(large) * 1e3:.1f} ms, onto 1 MB: "
          f"{statistics.median(small) * 1e3:.1f} ms, ratio {statistics.median(ratios):.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("imbrix")
    parser.add_argument("--rounds", type=int, default=3)
    arguments = parser.parse_args()
    imbrix = os.path.abspath(arguments.imbrix)
    workloads()
    floor = build_floor()
    print(f"load average at the start: {os.getloadavg()[0]:.2f}")
    split_pages(imbrix, floor, arguments.rounds)
    append_by_size(imbrix, arguments.rounds)
    build_by_appends(imbrix, max(2, arguments.rounds - 1))
    print(f"load average at the end: {os.getloadavg()[0]:.2f}")


if __name__ == "__main__":
    main()
