#!/usr/bin/env python3
"""imbrix against its floor, libvips and ImageMagick, on 1, 2 and all cores.

    python3 bench/peers.py [--reps N] [--sizes 4000,12000] [--cores 1,2,all]
                           [--only TEXT] [--imbrix PATH --floors DIR]

Makes its inputs once into bench/build/peers/ (ImageMagick; the sprite
sheets from the workloads of make_workloads.cpp): photo-like images (a
fractal plasma with noise, a gradient alpha) and sprite-like ones (round
sprites on a transparent sheet) of 4000 x 4000 and 12000 x 12000 RGBA, as
TGA for the conversion and as PNG, with their 24-bit and 8-bit halves for
the join; the 8192 x 8192 sheet of 32 x 32 cells; a 1000-page TIFF of
250 x 250 RGBA LZW pages. Without --imbrix it builds imbrix and the floor
programs in Release into bench/build/release/, as bench/run.sh does.

Each job runs imbrix, the floor (the least FreeImage calls the job needs,
floors/; one thread, so timed on all cores only), libvips (the vips CLI with
VIPS_CONCURRENCY at the number of cores) and ImageMagick (/usr/bin/convert,
MAGICK_THREAD_LIMIT at the number of cores), each pinned to the cores with
sched_setaffinity, as taskset -c does. Repetitions interleave the tools, the
order turning each time. It reports the median wall time and CPU time (user
+ system, from wait4, children included), the peak resident memory (the
largest of the repetitions, from wait4) and the bytes of all the files
written, and prints one Markdown table.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

BENCH = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH)
BUILD = os.path.join(BENCH, "build")
MAGICK = "/usr/bin/convert"  # Debian's, by its path: another may come first on PATH
VIPS = "/usr/bin/vips"
TIFFSPLIT = "/usr/bin/tiffsplit"
ALL_CORES = sorted(os.sched_getaffinity(0))
PNG, TGA, TIF = "13", "17", "18"


def run(argv, **kwargs):
    subprocess.run(argv, check=True, **kwargs)


def prepare_programs(args):
    run(["bash", os.path.join(ROOT, "scripts", "ensure-packages.sh"), "g++", "cmake", "make",
         "libfreeimage-dev", "libtiff-dev", "libpng-dev", "libbenchmark-dev", "imagemagick",
         "libvips-tools", "libtiff-tools", "python3"])
    if args.imbrix:
        return os.path.abspath(args.imbrix), os.path.abspath(args.floors)
    release = os.path.join(BUILD, "release")
    print("Building imbrix (Release) and the floor programs...", file=sys.stderr)
    run(["cmake", "-S", ROOT, "-B", release, "-DCMAKE_BUILD_TYPE=Release", "-DIMBRIX_TESTS=OFF",
         "-DIMBRIX_BENCH=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", release, f"-j{len(ALL_CORES)}"], stdout=subprocess.DEVNULL)
    return os.path.join(release, "imbrix"), os.path.join(release, "bench")


def make(path, argv):
    """Runs argv, which writes TMP, once: the file stays for later runs."""
    if os.path.exists(path):
        return
    print(f"Making {os.path.basename(path)}...", file=sys.stderr)
    temporary = path + ".tmp"
    # TMP.png and the like, for a program that goes by the extension.
    temporaries = [temporary, temporary + os.path.splitext(path)[1]]
    for left in temporaries:  # by a run that failed
        if os.path.exists(left):
            os.remove(left)
    run([a.replace("TMP", temporary) for a in argv])
    os.rename(next(t for t in temporaries if os.path.exists(t)), path)


def make_inputs(floors, sizes):
    inputs = os.path.join(BUILD, "peers", "input")
    os.makedirs(inputs, exist_ok=True)
    at = lambda name: os.path.join(inputs, name)
    workloads = os.path.join(inputs, "workloads")
    if not os.path.exists(os.path.join(workloads, "sheet8192.png")):
        os.makedirs(workloads, exist_ok=True)
        with open(os.devnull, "w") as quiet:
            run([os.path.join(floors, "make_workloads"), workloads + "/"], stderr=quiet)
    sheet = os.path.join(workloads, "sheet8192.png")
    make(at("photo4000.png"), [MAGICK, "-size", "4000x4000", "-seed", "1", "plasma:fractal",
                               "-attenuate", "0.4", "+noise", "Gaussian", "-blur", "0x0.7",
                               "(", "-size", "4000x4000", "gradient:", ")", "-alpha", "off",
                               "-compose", "CopyOpacity", "-composite", "-depth", "8",
                               "PNG32:TMP"])
    # Debian's ImageMagick refuses images of more than 128 megapixels (its
    # policy.xml), so the large ones are made by libvips, the TGAs by the
    # library (the floor's conversion).
    # The fastest deflate: these are inputs, and a save of 12000 x 12000 at
    # the default level takes minutes.
    quick = "TMP.png[compression=1]"
    make(at("sprite4000.png"), [VIPS, "crop", sheet, quick, "0", "0", "4000", "4000"])
    if 12000 in sizes:
        make(at("photo12000.png"), [VIPS, "resize", at("photo4000.png"), quick, "3"])
        make(at("sprite12000.png"), [VIPS, "embed", sheet, quick, "0", "0", "12000", "12000",
                                     "--extend", "repeat"])
    for kind in ("photo", "sprite"):
        for size in sizes:
            png = at(f"{kind}{size}.png")
            make(at(f"{kind}{size}.tga"), [os.path.join(floors, "floor_convert"), PNG, TGA, png,
                                           "TMP"])
            make(at(f"{kind}{size}-colour.png"), [VIPS, "extract_band", png, quick, "0",
                                                  "--n", "3"])
            make(at(f"{kind}{size}-alpha.png"), [VIPS, "extract_band", png, quick, "3"])
    make(at("sheet8192.png"), ["cp", sheet, "TMP"])
    # 1000 pages of 250 x 250 RGBA: each 4000 x 4000 image cut into 256 (what
    # that policy lets ImageMagick hold at once), joined by tiffcp.
    for kind in ("photo", "sprite"):
        make(at(f"{kind}-pages.tif"), [MAGICK, at(f"{kind}4000.png"), "-crop", "250x250",
                                       "+repage", "-compress", "LZW", "TIFF:TMP"])
    photo_pages, sprite_pages = at("photo-pages.tif"), at("sprite-pages.tif")
    make(at("pages1000.tif"), ["/usr/bin/tiffcp", photo_pages, sprite_pages, photo_pages,
                               sprite_pages + "," + ",".join(str(n) for n in range(232)),
                               "TMP"])
    return inputs


class Job:
    def __init__(self, name, imbrix, floor, vips=None, magick=None, note=""):
        self.name = name
        self.commands = {"imbrix": imbrix, "floor": floor, "libvips": vips, "ImageMagick": magick}
        self.note = note


def jobs(inputs, sizes):
    at = lambda name: os.path.join(inputs, name)
    found = []
    for size in sizes:
        for kind in ("photo", "sprite"):
            stem = f"{kind}{size}"
            tga, png = at(stem + ".tga"), at(stem + ".png")
            colour, alpha = at(stem + "-colour.png"), at(stem + "-alpha.png")
            found += [
                Job(f"{kind} {size}² TGA → PNG",
                    ["-ftga", "-cpng", tga, "out.png"],
                    ["convert", TGA, PNG, tga, "out.png"],
                    [[VIPS, "copy", tga, "out.png"]],
                    [[MAGICK, tga, "PNG32:out.png"]],
                    note="libvips reads TGA through its ImageMagick loader"),
                Job(f"{kind} {size}² split alpha (-s)",
                    ["-fpng", "-s", png, "colour.png", "alpha.png"],
                    ["split_alpha", PNG, png, "colour.png", "alpha.png"],
                    [[VIPS, "extract_band", png, "colour.png", "0", "--n", "3"],
                     [VIPS, "extract_band", png, "alpha.png", "3"]],
                    [[MAGICK, png, "(", "+clone", "-alpha", "extract", "-write", "PNG8:alpha.png",
                      "+delete", ")", "-alpha", "off", "PNG24:colour.png"]],
                    note="libvips decodes the image once for each file it writes"),
                Job(f"{kind} {size}² join alpha (-j)",
                    ["-fpng", "-j", colour, alpha, "out.png"],
                    ["join_alpha", PNG, colour, alpha, "out.png"],
                    [[VIPS, "bandjoin", f"{colour} {alpha}", "out.png"]],
                    [[MAGICK, colour, alpha, "-alpha", "off", "-compose", "CopyOpacity",
                      "-composite", "PNG32:out.png"]]),
            ]
    sheet, pages = at("sheet8192.png"), at("pages1000.tif")
    found += [
        Job("8192² sheet into 32² tiles (-t)",
            ["-fpng", "-t", "-w32", "-h32", sheet, "tile_", ".png"],
            ["split_tiles", PNG, "32", "32", sheet, "tile_", ".png"],
            [[VIPS, "dzsave", sheet, "tiles", "--depth", "one", "--tile-size", "32",
              "--overlap", "0", "--suffix", ".png"]],
            [[MAGICK, sheet, "-crop", "32x32", "+repage", "tile_%d.png"]],
            note="libvips (dzsave) and ImageMagick write every cell, the blank ones too"),
        Job("1000-page TIFF split (-m)",
            ["-ftif", "-m", pages, "page_", ".tif"],
            ["split_pages", TIF, pages, "page_", ".tif"],
            None,
            [[MAGICK, pages, "+adjoin", "page_%d.tif"]],
            note="no libvips program splits pages; tiffsplit, which copies the bytes of each "
                 "page and names no file by its size, is timed below the table"),
    ]
    return found


DEVNULL = os.open(os.devnull, os.O_WRONLY)


def spawn(argv, folder, cores, environment):
    """Runs argv in folder on the cores; returns (wall s, CPU s, peak KiB),
    or None when it fails."""
    cwd = os.getcwd()
    os.chdir(folder)
    os.sched_setaffinity(0, cores)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, environment,
                             file_actions=[(os.POSIX_SPAWN_DUP2, DEVNULL, 1),
                                           (os.POSIX_SPAWN_DUP2, DEVNULL, 2)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.sched_setaffinity(0, ALL_CORES)
        os.chdir(cwd)
    if os.waitstatus_to_exitcode(status) != 0:
        return None
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def commands_of(tool, command, paths):
    if tool == "imbrix":
        return [[paths["imbrix"]] + command]
    if tool == "floor":
        return [[os.path.join(paths["floors"], "floor_" + command[0])] + command[1:]]
    return command


def environment_of(cores):
    environment = dict(os.environ)
    environment["VIPS_CONCURRENCY"] = str(len(cores))
    environment["MAGICK_THREAD_LIMIT"] = str(len(cores))
    return environment


def folder_bytes(folder):
    total = 0
    for place, _, names in os.walk(folder):
        total += sum(os.path.getsize(os.path.join(place, name)) for name in names)
    return total


def measure(job, paths, work, core_counts, reps):
    """{(tool, cores): {"wall", "cpu", "peak", "bytes"}}, the repetitions
    interleaved: each runs every tool on every core count once."""
    samples = {}
    tools = [t for t in ("imbrix", "floor", "libvips", "ImageMagick") if job.commands[t]]
    runs = [(t, n) for n in core_counts for t in tools if t != "floor" or n == core_counts[-1]]
    failed = set()
    for rep in range(reps):
        order = runs if rep % 2 == 0 else list(reversed(runs))
        for tool, count in order:
            if (tool, count) in failed:
                continue
            cores = ALL_CORES[:count]
            folder = os.path.join(work, "out")
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            wall = cpu = peak = 0
            for argv in commands_of(tool, job.commands[tool], paths):
                result = spawn(argv, folder, cores, environment_of(cores))
                if result is None:
                    break
                wall, cpu, peak = wall + result[0], cpu + result[1], max(peak, result[2])
            if result is None:
                if tool in ("imbrix", "floor"):
                    sys.exit(f"{job.name}: {tool} failed")
                print(f"  {job.name}, {tool} on {count}: failed", file=sys.stderr, flush=True)
                failed.add((tool, count))
                samples[(tool, count)] = None
                continue
            sample = samples.setdefault((tool, count), {"wall": [], "cpu": [], "peak": [],
                                                        "bytes": 0})
            sample["wall"].append(wall)
            sample["cpu"].append(cpu)
            sample["peak"].append(peak)
            sample["bytes"] = folder_bytes(folder)
            print(f"  {job.name}, {tool} on {count}: {wall:.2f} s", file=sys.stderr, flush=True)
    shutil.rmtree(os.path.join(work, "out"), ignore_errors=True)
    return {key: "failed" if s is None else
            {"wall": statistics.median(s["wall"]), "cpu": statistics.median(s["cpu"]),
             "peak": max(s["peak"]), "bytes": s["bytes"]} for key, s in samples.items()}


def cell(result):
    if result is None:
        return "—"
    if result == "failed":
        return "fails"
    return (f"{result['wall']:.2f} s ({result['cpu']:.1f} s CPU, "
            f"{result['peak'] / 1024:.0f} MiB)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--sizes", default="4000,12000")
    parser.add_argument("--cores", default="1,2,all", help="core counts, 'all' for every core")
    parser.add_argument("--only", help="run only the jobs whose name contains this text")
    parser.add_argument("--imbrix", help="an imbrix binary; with --floors, nothing is built")
    parser.add_argument("--floors", help="the folder of the floor_* and make_workloads programs")
    parser.add_argument("--work", default=os.path.join(BUILD, "peers"),
                        help="where the programs write, emptied before each run")
    args = parser.parse_args()
    if bool(args.imbrix) != bool(args.floors):
        parser.error("--imbrix and --floors go together")
    imbrix, floors = prepare_programs(args)
    sizes = [int(size) for size in args.sizes.split(",")]
    core_counts = sorted({len(ALL_CORES) if n == "all" else min(int(n), len(ALL_CORES))
                          for n in args.cores.split(",")})
    inputs = make_inputs(floors, sizes)
    work = os.path.abspath(args.work)
    paths = {"imbrix": imbrix, "floors": floors}
    selected = [job for job in jobs(inputs, sizes) if not args.only or args.only in job.name]

    started = time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())
    load = open("/proc/loadavg").read().split()[:3]
    print(f"{started}; {len(ALL_CORES)} cores; load average {' '.join(load)} before; "
          f"median of {args.reps}, interleaved.\n")
    print("| job | cores | imbrix | floor | libvips | ImageMagick | imbrix ÷ libvips, wall "
          "| output MB imbrix / libvips / IM |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    notes = []
    for job in selected:
        results = measure(job, paths, work, core_counts, args.reps)
        name = job.name
        if job.note:
            if job.note not in notes:
                notes.append(job.note)
            name += f" [{notes.index(job.note) + 1}]"
        for count in core_counts:
            mine = results[("imbrix", count)]
            vips = results.get(("libvips", count))
            magick = results.get(("ImageMagick", count))
            ratio = f"{mine['wall'] / vips['wall']:.2f}" if isinstance(vips, dict) else "—"
            sizes_text = " / ".join(f"{r['bytes'] / 1e6:.1f}" if isinstance(r, dict) else "—"
                                    for r in (mine, vips, magick))
            print(f"| {name} | {count} | {cell(mine)} | {cell(results.get(('floor', count)))} "
                  f"| {cell(vips)} | {cell(magick)} | {ratio} | {sizes_text} |", flush=True)
    for number, note in enumerate(notes, 1):
        print(f"\n[{number}] {note}.")
    if not args.only or "-m" in args.only or "page" in args.only:
        print_tiffsplit(inputs, work, core_counts)
    load = open("/proc/loadavg").read().split()[:3]
    print(f"\nLoad average after the run: {' '.join(load)}.")


def print_tiffsplit(inputs, work, core_counts):
    """tiffsplit of the 1000-page TIFF, one thread: the floor of a split that
    only copies bytes (its files carry no page names)."""
    folder = os.path.join(work, "out")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    wall, cpu, peak = spawn([TIFFSPLIT, os.path.join(inputs, "pages1000.tif"), "page_"], folder,
                            ALL_CORES, dict(os.environ))
    print(f"\ntiffsplit of the 1000-page TIFF: {wall:.2f} s ({cpu:.1f} s CPU, "
          f"{peak / 1024:.0f} MiB), {folder_bytes(folder) / 1e6:.1f} MB.")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
