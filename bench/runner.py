#!/usr/bin/env python3
"""Times imbrix against a floor program and ImageMagick on each job and
prints one Markdown table.

Every job runs in interleaved rounds: each round runs imbrix and its floor
once each, and every other round ImageMagick too (the order turns round from
one pair of rounds to the next), so a slow spell of the machine hits them
alike. The ratios are taken within
each round and their median is reported, for wall time and, steadier on a
busy machine, for the CPU time the process used. Peak memory comes from separate
rounds under /usr/bin/time -v. Every run starts in an emptied output folder
holding fresh copies of the files a job rewrites in place; that set-up is not
timed.
"""

import argparse
import os
import re
import shutil
import statistics
import sys
import time

TIME = "/usr/bin/time"
# Debian's ImageMagick, by its own path: a `convert` earlier on PATH may be
# something else.
MAGICK = "/usr/bin/convert"

PNG, TGA, TIF, ICO = "13", "17", "18", "1"


APPEND_NOTE = ("The floor loads and encodes the page and writes one copy of the file with the "
               "page after it: the least an append costs; its file is not a multipage file")


class Job:
    def __init__(self, name, imbrix, floor, magick=None, rewrites=(), rounds=5, batch=1,
                 note="", comparable=True):
        self.name = name
        self.commands = {"imbrix": imbrix, "floor": floor, "magick": magick}
        self.rewrites = rewrites  # inputs copied into the output folder before each run
        self.rounds = rounds
        self.batch = batch  # runs per sample, for jobs that take a few milliseconds
        self.note = note
        self.comparable = comparable  # the floor writes the same files as imbrix


def jobs(input_dir, quick):
    i = lambda name: os.path.join(input_dir, name)
    big = 3 if quick else 5
    small = 5 if quick else 15
    return [
        Job("convert 4096² TGA → PNG",
            ["-ftga", "-cpng", i("photo24.tga"), "out.png"],
            ["convert", TGA, PNG, i("photo24.tga"), "out.png"],
            [i("photo24.tga"), "out.png"], rounds=big),
        Job("convert 4096² PNG → TGA",
            ["-fpng", "-ctga", i("photo24.png"), "out.tga"],
            ["convert", PNG, TGA, i("photo24.png"), "out.tga"],
            [i("photo24.png"), "out.tga"], rounds=big),
        Job("convert 32² PNG → TGA",
            ["-fpng", "-ctga", i("icon32.png"), "out.tga"],
            ["convert", PNG, TGA, i("icon32.png"), "out.tga"],
            [i("icon32.png"), "out.tga"], rounds=small, batch=10),
        Job("alpha split 4096² PNG (-s)",
            ["-fpng", "-s", i("photo32.png"), "colour.png", "alpha.png"],
            ["split_alpha", PNG, i("photo32.png"), "colour.png", "alpha.png"],
            [i("photo32.png"), "(", "+clone", "-alpha", "extract", "-write", "alpha.png",
             "+delete", ")", "-alpha", "off", "colour.png"], rounds=big),
        Job("alpha join 4096² PNG (-j)",
            ["-fpng", "-j", i("colour24.png"), i("alpha8.png"), "out.png"],
            ["join_alpha", PNG, i("colour24.png"), i("alpha8.png"), "out.png"],
            [i("colour24.png"), i("alpha8.png"), "-alpha", "off", "-compose", "CopyOpacity",
             "-composite", "out.png"], rounds=big),
        Job("page split 50 × 512² TIFF (-m)",
            ["-ftif", "-m", i("pages50.tif"), "page_", ".tif"],
            ["split_pages", TIF, i("pages50.tif"), "page_", ".tif"],
            [i("pages50.tif"), "+adjoin", "page_%d.tif"], rounds=big),
        Job("page split icon 16–256 (-m)",
            ["-fico", "-m", i("app.ico"), "icon_", ".ico"],
            ["split_pages", ICO, i("app.ico"), "icon_", ".ico"],
            [i("app.ico"), "+adjoin", "icon_%d.ico"], rounds=small, batch=5),
        Job("page append to 50-page TIFF (-a)",
            ["-ftif", "-a", "pages50.tif", i("page512.tif")],
            ["append_page", TIF, "pages50.tif", i("page512.tif")],
            ["pages50.tif", i("page512.tif"), "pages50.tif"],
            rewrites=[i("pages50.tif")], rounds=big, comparable=False,
            note=APPEND_NOTE),
        Job("page append to 5000-page TIFF (-a)",
            ["-ftif", "-a", "pages5000.tif", i("page512.tif")],
            ["append_page", TIF, "pages5000.tif", i("page512.tif")],
            None, rewrites=[i("pages5000.tif")], rounds=big, comparable=False,
            note=APPEND_NOTE),
        Job("page append to icon (-a)",
            ["-fico", "-a", "app.ico", i("icon48.ico")],
            ["append_page", ICO, "app.ico", i("icon48.ico")],
            ["app.ico", i("icon48.ico"), "app.ico"],
            rewrites=[i("app.ico")], rounds=small, batch=5, comparable=False,
            note=APPEND_NOTE),
        Job("tile split 2048² into 32² cells (-t)",
            ["-fpng", "-t", "-w32", "-h32", i("sheet2048.png"), "tile_", ".png"],
            ["split_tiles", PNG, "32", "32", i("sheet2048.png"), "tile_", ".png"],
            [i("sheet2048.png"), "-crop", "32x32", "+repage", "tile_%d.png"], rounds=big,
            note="ImageMagick writes every cell, the blank ones too"),
        Job("tile split 2048² into 8² cells (-t)",
            ["-fpng", "-t", "-w8", "-h8", i("sheet2048.png"), "tile_", ".png"],
            ["split_tiles", PNG, "8", "8", i("sheet2048.png"), "tile_", ".png"],
            None, rounds=big),
        Job("tile insert into 1024² sheet (-i)",
            ["-fpng", "-i", "-w32", "-h32", "-c32", "sheet1024.png", i("tile32.png")],
            ["insert_tile", PNG, "32", "32", "sheet1024.png", i("tile32.png")],
            ["sheet1024.png", i("tile32.png"), "-geometry", "+640+992", "-compose", "Copy",
             "-composite", "sheet1024.png"],
            rewrites=[i("sheet1024.png")], rounds=big,
            note="ImageMagick is told the cell; it does not search for it"),
    ]


def argv_of(tool, command, paths):
    if tool == "imbrix":
        return [paths["imbrix"]] + command
    if tool == "floor":
        return [os.path.join(paths["floors"], "floor_" + command[0])] + command[1:]
    return [MAGICK] + command


def prepare(folder, job):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for source in job.rewrites:
        shutil.copyfile(source, os.path.join(folder, os.path.basename(source)))


DEVNULL = os.open(os.devnull, os.O_WRONLY)


ALL_CORES = os.sched_getaffinity(0)


def spawn(argv, folder, cores=None):
    """Runs argv in folder, on the given cores if any, output discarded;
    returns (wall seconds, CPU seconds, exit code)."""
    actions = [(os.POSIX_SPAWN_DUP2, DEVNULL, 1), (os.POSIX_SPAWN_DUP2, DEVNULL, 2)]
    cwd = os.getcwd()
    os.chdir(folder)
    if cores is not None:
        os.sched_setaffinity(0, cores)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.chdir(cwd)
        if cores is not None:
            os.sched_setaffinity(0, ALL_CORES)
    return elapsed, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def peak_kib(argv, folder):
    report = os.path.join(os.path.dirname(folder), "time.txt")
    _, _, code = spawn([TIME, "-v", "-o", report] + argv, folder)
    with open(report) as text:
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text.read())
    return int(match.group(1)), code


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))


def same_files(first, second):
    names = sorted(os.listdir(first))
    if names != sorted(os.listdir(second)):
        return False
    for name in names:
        with open(os.path.join(first, name), "rb") as a, open(os.path.join(second, name), "rb") as b:
            if a.read() != b.read():
                return False
    return True


def measure(job, paths, work):
    tools = [tool for tool in ("imbrix", "floor", "magick") if job.commands[tool]]
    folders = {tool: os.path.join(work, "out", tool) for tool in tools}
    times = {tool: [] for tool in tools}
    cpu = {tool: [] for tool in tools}
    for round_number in range(job.rounds):
        # ImageMagick, often the slowest by far, takes part in every other
        # round; its ratios come from those rounds.
        present = [t for t in tools if t != "magick" or round_number % 2 == 0]
        order = present if round_number % 4 < 2 else list(reversed(present))
        for tool in order:
            total = total_cpu = 0.0
            for _ in range(job.batch):
                prepare(folders[tool], job)
                elapsed, used, code = spawn(argv_of(tool, job.commands[tool], paths),
                                            folders[tool])
                if code != 0:
                    sys.exit(f"{job.name}: {tool} exited with {code}")
                total += elapsed
                total_cpu += used
            times[tool].append(total / job.batch)
            cpu[tool].append(total_cpu / job.batch)
    # Peak memory varies by well under 1% from run to run; jobs of a second
    # and more get one round of it to keep the whole run short.
    memory_rounds = 3 if job.batch > 1 else 1
    peaks = {tool: [] for tool in tools}
    for round_number in range(memory_rounds):
        order = tools if round_number % 2 == 0 else list(reversed(tools))
        for tool in order:
            prepare(folders[tool], job)
            kib, code = peak_kib(argv_of(tool, job.commands[tool], paths), folders[tool])
            if code != 0:
                sys.exit(f"{job.name}: {tool} exited with {code} under {TIME}")
            peaks[tool].append(kib)

    def ratio_to(tool, samples=times):
        if tool not in samples:
            return None
        mine = samples["imbrix"] if tool != "magick" else samples["imbrix"][::2]
        return statistics.median(a / b for a, b in zip(mine, samples[tool]))

    result = {
        "seconds": statistics.median(times["imbrix"]),
        "floor_ratio": ratio_to("floor"),
        "floor_cpu_ratio": ratio_to("floor", cpu),
        "magick_ratio": ratio_to("magick"),
        "peak": {tool: statistics.median(values) for tool, values in peaks.items()},
        "bytes": folder_bytes(folders["imbrix"]),
        "magick_bytes": folder_bytes(folders["magick"]) if "magick" in folders else None,
        "same": same_files(folders["imbrix"], folders["floor"]) if job.comparable else None,
    }
    for tool in tools:
        shutil.rmtree(folders[tool], ignore_errors=True)
    return result


def same_text(same):
    return "—" if same is None else "yes" if same else "NO"


def seconds_text(seconds):
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def mib(kib):
    return f"{kib / 1024:.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--imbrix", required=True)
    parser.add_argument("--floors", required=True, help="folder of the floor_* programs")
    parser.add_argument("--input", required=True, help="folder of the workloads")
    parser.add_argument("--work", required=True, help="scratch folder for outputs")
    parser.add_argument("--quick", action="store_true", help="fewer rounds, for trying out")
    parser.add_argument("--only", help="run only the jobs whose name contains this text")
    args = parser.parse_args()
    paths = {"imbrix": os.path.abspath(args.imbrix), "floors": os.path.abspath(args.floors)}

    selected = [job for job in jobs(os.path.abspath(args.input), args.quick)
                if not args.only or args.only in job.name]
    print("| job | imbrix (median) | × floor | × floor, CPU time | × ImageMagick "
          "| peak MiB imbrix / floor / IM | × floor memory | output bytes imbrix / IM "
          "| same files as floor |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|:-:|")
    results = {}
    notes = []
    for job in selected:
        r = measure(job, paths, os.path.abspath(args.work))
        results[job.name] = r
        peak = r["peak"]
        name = job.name
        if job.note:
            if job.note not in notes:
                notes.append(job.note)
            name += f" [{notes.index(job.note) + 1}]"
        magick = f"{r['magick_ratio']:.2f}" if r["magick_ratio"] is not None else "—"
        peaks = " / ".join(mib(peak[t]) if t in peak else "—" for t in ("imbrix", "floor", "magick"))
        output = f"{r['bytes']:,}" + (f" / {r['magick_bytes']:,}" if r["magick_bytes"] is not None else "")
        print(f"| {name} | {seconds_text(r['seconds'])} | {r['floor_ratio']:.3f} "
              f"| {r['floor_cpu_ratio']:.3f} | {magick} "
              f"| {peaks} | {peak['imbrix'] / peak['floor']:.3f} | {output} "
              f"| {same_text(r['same'])} |", flush=True)
    print()
    for number, note in enumerate(notes, 1):
        print(f"[{number}] {note}.")

    long_file = results.get("page append to 5000-page TIFF (-a)")
    short_file = results.get("page append to 50-page TIFF (-a)")
    if long_file and short_file:
        print(f"\nPage append time, 5000-page TIFF against 50-page TIFF: "
              f"{long_file['seconds'] / short_file['seconds']:.3f}")

    many = results.get("tile split 2048² into 8² cells (-t)")
    few = results.get("tile split 2048² into 32² cells (-t)")
    if many and few:
        print(f"\nTile split peak memory, 8² cells against 32² cells: "
              f"{many['peak']['imbrix'] / few['peak']['imbrix']:.3f}")


if __name__ == "__main__":
    main()
