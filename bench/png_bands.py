#!/usr/bin/env python3
"""Large PNG saves on every core against the library's writer alone.

Times TGA -> PNG and -s of a 4000 x 4000 photo-like image (ImageMagick's
plasma with noise, blurred; made once into WORK) by imbrix and by the floor
programs of floors/ (convert, split_alpha), which save with the library's
writer, on all cores and on two (cores 0 and 1). Rounds interleave the two
tools, the order turning each round; ratios are medians of same-round
ratios of wall and of CPU time. Also compares the outputs' sizes and
their pixels (ImageMagick).

    python3 bench/png_bands.py IMBRIX FLOORS WORK [--rounds N]

FLOORS is the folder of the floor binaries, as bench/run.sh builds them
(floor_convert, floor_split_alpha).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import time

ALL_CORES = os.sched_getaffinity(0)


def spawn(argv, folder, cores):
    """Runs argv in folder on the cores, output discarded; returns (wall
    seconds, CPU seconds)."""
    cwd = os.getcwd()
    os.chdir(folder)
    os.sched_setaffinity(0, cores)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=[
            (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
            (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)])
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.sched_setaffinity(0, ALL_CORES)
        os.chdir(cwd)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(argv)}")
    return elapsed, usage.ru_utime + usage.ru_stime


def make_inputs(work):
    os.makedirs(work, exist_ok=True)
    photo = os.path.join(work, "photo.tga")
    photo32 = os.path.join(work, "photo32.png")
    if not os.path.exists(photo):
        subprocess.run(["convert", "-size", "4000x4000", "plasma:fractal", "-seed", "1",
                        "-attenuate", "0.4", "+noise", "Gaussian", "-blur", "0x0.7",
                        "-depth", "8", "-type", "TrueColor", photo + ".tmp.tga"], check=True)
        os.rename(photo + ".tmp.tga", photo)
    if not os.path.exists(photo32):
        subprocess.run(["convert", photo, "(", "-size", "4000x4000", "gradient:", ")",
                        "-alpha", "off", "-compose", "CopyOpacity", "-composite",
                        "-depth", "8", "PNG32:" + photo32 + ".tmp"], check=True)
        os.rename(photo32 + ".tmp", photo32)
    return photo, photo32


def pixels(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True,
                          stdout=subprocess.PIPE).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("imbrix")
    parser.add_argument("floors")
    parser.add_argument("work")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    photo, photo32 = make_inputs(args.work)
    out = os.path.join(args.work, "out")
    jobs = [
        ("TGA -> PNG", [args.imbrix, "-ftga", "-cpng", photo, "imbrix.png"],
         [os.path.join(args.floors, "floor_convert"), "17", "13", photo, "floor.png"],
         [("imbrix.png", "floor.png")]),
        ("-s", [args.imbrix, "-fpng", "-s", photo32, "imbrix.png", "imbrix-alpha.png"],
         [os.path.join(args.floors, "floor_split_alpha"), "13", photo32, "floor.png",
          "floor-alpha.png"],
         [("imbrix.png", "floor.png"), ("imbrix-alpha.png", "floor-alpha.png")]),
    ]
    core_sets = [("all cores", ALL_CORES), ("2 cores", {0, 1})]
    print(f"load average before: {os.getloadavg()[0]:.1f}; {len(ALL_CORES)} cores; "
          f"{args.rounds} rounds")
    print("| job | cores | imbrix wall | floor wall | wall ratio | CPU ratio | "
          "bytes imbrix / floor | same pixels |")
    print("|---|---|---:|---:|---:|---:|---:|:-:|")
    for name, imbrix, floor, outputs in jobs:
        for label, cores in core_sets:
            walls, cpus, mine, theirs = [], [], [], []
            for round_ in range(args.rounds):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                order = [imbrix, floor] if round_ % 2 == 0 else [floor, imbrix]
                results = {}
                for argv in order:
                    results[argv[0]] = spawn(argv, out, cores)
                (iw, ic), (fw, fc) = results[imbrix[0]], results[floor[0]]
                mine.append(iw)
                theirs.append(fw)
                walls.append(iw / fw)
                cpus.append(ic / fc)
            sizes = [(os.path.getsize(os.path.join(out, a)), os.path.getsize(os.path.join(out, b)))
                     for a, b in outputs]
            same = all(pixels(os.path.join(out, a)) == pixels(os.path.join(out, b))
                       for a, b in outputs)
            size_text = ", ".join(f"{a:,} / {b:,}" for a, b in sizes)
            print(f"| {name} | {label} | {statistics.median(mine):.2f} s | "
                  f"{statistics.median(theirs):.2f} s | {statistics.median(walls):.3f} | "
                  f"{statistics.median(cpus):.3f} | {size_text} | {'yes' if same else 'NO'} |",
                  flush=True)
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
