#!/usr/bin/env python3
"""Times `imbrix -b` against the same jobs run one process each, and measures
a batch's peak memory; prints Markdown tables.

Workloads: 1000 conversions of a 32² PNG to TGA, and 1000 jobs cycling
through all seven operations on small files (made from the 32² PNG and the
48² icon with imbrix itself). Each round runs the jobs as separate runs one
after another on one core, as `imbrix -b -j1` on the same core and as
`imbrix -b -j2` on two cores, in an order that turns round every round; the
ratios are taken within a round and their median is shown, for wall time and
for the CPU time (user + system of the processes and all they waited for).
Every run starts in a fresh folder holding copies of the files the jobs
rewrite in place; that set-up is not timed. Separate and -j1 runs must leave
byte-identical folders.

Peak memory is the largest sum, over the batch's processes, of their
proportional set sizes (Pss in /proc/PID/smaps_rollup), sampled as fast as
this script can while the batch runs; the largest job alone is sampled the
same way.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

from runner import ALL_CORES, same_files, spawn

ONE_CORE = {min(ALL_CORES)}
TWO_CORES = set(sorted(ALL_CORES)[:2])


def quoted(argument):
    return "'" + argument.replace("'", "'\\''") + "'"


class Workload:
    def __init__(self, name, jobs, rewrites):
        self.name = name
        self.jobs = jobs  # argument lists
        self.rewrites = rewrites  # (source, name) copied into the folder before each run


def make_small_inputs(imbrix, input_dir, small):
    """The mix's inputs, made with imbrix from the bench workloads."""
    if os.path.isdir(small):
        shutil.rmtree(small)
    os.makedirs(small)
    shutil.copyfile(os.path.join(input_dir, "icon32.png"), os.path.join(small, "icon32.png"))
    shutil.copyfile(os.path.join(input_dir, "icon48.ico"), os.path.join(small, "icon48.ico"))
    for args in (["-fpng", "-s", "icon32.png", "colour32.png", "alpha32.png"],
                 ["-fpng", "-cico", "icon32.png", "two.ico"],
                 ["-fico", "-a", "two.ico", "icon48.ico"],
                 ["-fpng", "-t", "-w8", "-h8", "icon32.png", "cell", ".png"]):
        subprocess.run([imbrix] + args, cwd=small, check=True, stdout=subprocess.DEVNULL)
    shutil.copyfile(os.path.join(small, "cell0.png"), os.path.join(small, "tile8.png"))
    return {name: os.path.join(small, name) for name in os.listdir(small)}


def workloads(files, count):
    f = files
    convert = [["-fpng", "-ctga", f["icon32.png"], f"out{i}.tga"] for i in range(count)]
    operations = [
        lambda i: ["-fpng", "-ctga", f["icon32.png"], f"out{i}.tga"],
        lambda i: ["-fpng", "-s", f["icon32.png"], f"colour{i}.png", f"alpha{i}.png"],
        lambda i: ["-fpng", "-j", f["colour32.png"], f["alpha32.png"], f"joined{i}.png"],
        lambda i: ["-fico", "-m", f["two.ico"], f"page{i}_", ".ico"],
        lambda i: ["-fico", "-a", f"grow{i}.ico", f["icon48.ico"]],
        lambda i: ["-fpng", "-t", "-w8", "-h8", f["icon32.png"], f"tile{i}_", ".png"],
        lambda i: ["-fpng", "-i", "-w8", "-h8", "-c8", f"sheet{i}.png", f["tile8.png"]],
    ]
    mix = [operations[i % 7](i) for i in range(count)]
    rewrites = []
    for i in range(count):
        if i % 7 == 4:
            rewrites.append((f["two.ico"], f"grow{i}.ico"))
        if i % 7 == 6:
            rewrites.append((f["icon32.png"], f"sheet{i}.png"))
    return [Workload(f"{count} conversions of a 32² PNG to TGA", convert, []),
            Workload(f"{count} jobs, all seven operations on small files", mix, rewrites)]


def prepare(folder, workload):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for source, name in workload.rewrites:
        shutil.copyfile(source, os.path.join(folder, name))


def run_separately(imbrix, workload, folder):
    wall = cpu = 0.0
    for job in workload.jobs:
        elapsed, used, code = spawn([imbrix] + job, folder, ONE_CORE)
        if code != 0:
            sys.exit(f"{job}: exit code {code}")
        wall += elapsed
        cpu += used
    return wall, cpu


def write_batch_file(workload, path):
    with open(path, "w") as out:
        for job in workload.jobs:
            out.write(" ".join(quoted(a) for a in job) + "\n")


def run_batch(imbrix, batch_file, parallel, folder, cores):
    elapsed, used, code = spawn([imbrix, "-b", f"-j{parallel}", batch_file], folder, cores)
    if code != 0:
        sys.exit(f"batch -j{parallel}: exit code {code}")
    return elapsed, used


def measure_speed(imbrix, workload, work, rounds):
    batch_file = os.path.join(work, "jobs.txt")
    write_batch_file(workload, batch_file)
    folders = {way: os.path.join(work, way) for way in ("separate", "j1", "j2")}
    samples = {way: [] for way in folders}
    ways = list(folders)
    for number in range(rounds):
        order = ways if number % 2 == 0 else list(reversed(ways))
        for way in order:
            prepare(folders[way], workload)
            if way == "separate":
                samples[way].append(run_separately(imbrix, workload, folders[way]))
            elif way == "j1":
                samples[way].append(run_batch(imbrix, batch_file, 1, folders[way], ONE_CORE))
            else:
                samples[way].append(run_batch(imbrix, batch_file, 2, folders[way], TWO_CORES))
    same = same_files(folders["separate"], folders["j1"]) and same_files(folders["j1"], folders["j2"])
    for folder in folders.values():
        shutil.rmtree(folder, ignore_errors=True)

    def ratio(a, b, part):
        return statistics.median(x[part] / y[part] for x, y in zip(samples[a], samples[b]))

    count = len(workload.jobs)
    return {
        "per_job_ms": {w: statistics.median(s[0] for s in samples[w]) / count * 1000 for w in ways},
        "separate_over_j1": (ratio("separate", "j1", 0), ratio("separate", "j1", 1)),
        "j1_over_j2": (ratio("j1", "j2", 0), ratio("j1", "j2", 1)),
        "same": same,
    }


def descendants(pid):
    found = [pid]
    for child_pid in found:
        try:
            with open(f"/proc/{child_pid}/task/{child_pid}/children") as text:
                found.extend(int(p) for p in text.read().split())
        except OSError:
            pass
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as text:
            for line in text:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def sampled_peak(argv, folder, cores):
    """Runs argv and samples the summed PSS of it and its descendants;
    returns (peak of the sum, peak of the first process alone), in KiB."""
    os.sched_setaffinity(0, cores)
    try:
        process = subprocess.Popen(argv, cwd=folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    finally:
        os.sched_setaffinity(0, ALL_CORES)
    peak = own = 0
    while process.poll() is None:
        pids = descendants(process.pid)
        sizes = [pss_kib(p) for p in pids]
        peak = max(peak, sum(sizes))
        own = max(own, sizes[0])
    if process.returncode != 0:
        sys.exit(f"{argv}: exit code {process.returncode}")
    return peak, own


def measure_memory(imbrix, input_dir, files, work):
    big = ["-fpng", "-ctga", os.path.join(input_dir, "photo24.png"), "big.tga"]
    small = [["-fpng", "-ctga", files["icon32.png"], f"out{i}.tga"] for i in range(100)]
    workload = Workload("memory", small[:50] + [big] + small[50:], [])
    batch_file = os.path.join(work, "memory.txt")
    write_batch_file(workload, batch_file)
    folder = os.path.join(work, "memory")
    results = {}
    prepare(folder, workload)
    results["alone"], _ = sampled_peak([imbrix] + big, folder, ONE_CORE)
    for parallel, cores in ((1, ONE_CORE), (2, TWO_CORES)):
        prepare(folder, workload)
        results[f"j{parallel}"] = sampled_peak([imbrix, "-b", f"-j{parallel}", batch_file], folder,
                                               cores)
    shutil.rmtree(folder, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--imbrix", required=True)
    parser.add_argument("--input", required=True, help="folder of the workloads")
    parser.add_argument("--work", required=True, help="scratch folder")
    parser.add_argument("--quick", action="store_true", help="200 jobs, one round")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the full run")
    args = parser.parse_args()
    imbrix = os.path.abspath(args.imbrix)
    work = os.path.abspath(os.path.join(args.work, "batch"))
    os.makedirs(work, exist_ok=True)
    if len(ALL_CORES) < 2:
        sys.exit("the batch benchmark needs two cores")
    files = make_small_inputs(imbrix, os.path.abspath(args.input), os.path.join(work, "small"))
    count, rounds = (200, 1) if args.quick else (1000, args.rounds)

    print("| batch | ms per job: separate (1 core) / -b -j1 (1 core) / -b -j2 (2 cores) "
          "| separate ÷ -j1, wall / CPU | -j1 ÷ -j2, wall / CPU | same files |")
    print("|---|---:|---:|---:|:-:|")
    for workload in workloads(files, count):
        r = measure_speed(imbrix, workload, work, rounds)
        ms = r["per_job_ms"]
        print(f"| {workload.name} | {ms['separate']:.2f} / {ms['j1']:.2f} / {ms['j2']:.2f} "
              f"| {r['separate_over_j1'][0]:.2f} / {r['separate_over_j1'][1]:.2f} "
              f"| {r['j1_over_j2'][0]:.2f} / {r['j1_over_j2'][1]:.2f} "
              f"| {'yes' if r['same'] else 'NO'} |", flush=True)

    m = measure_memory(imbrix, os.path.abspath(args.input), files, work)
    print()
    print("| peak memory, 100 small conversions and one 4096² PNG → TGA | summed PSS, MiB "
          "| parent alone, MiB | ÷ (largest job alone + parent) |")
    print("|---|---:|---:|---:|")
    alone = m["alone"]
    print(f"| the 4096² job alone | {alone / 1024:.1f} | — | — |")
    for way in ("j1", "j2"):
        peak, parent = m[way]
        print(f"| -b -{way} | {peak / 1024:.1f} | {parent / 1024:.1f} "
              f"| {peak / (alone + parent):.3f} |")


if __name__ == "__main__":
    main()
