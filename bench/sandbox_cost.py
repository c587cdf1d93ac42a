#!/usr/bin/env python3
"""Times the confined imbrix against the same tool unconfined, job by job,
and prints one Markdown table of the ratios.

The jobs are those of runner.py, and a batch of small conversions. Every
round runs both binaries once each, in an order that turns round from one
pair of rounds to the next, and the ratios are taken within each round:
their median is reported, for wall time and for the CPU time the process
used, steadier on a busy machine. The unconfined binary is the tool built
from the commit before the confinement (bench/README.md says how).
"""

import argparse
import os
import shutil
import statistics
import sys

import runner


def batch_job(input_dir, work, count):
    """A batch of `count` conversions of a 32² PNG, as one job of runner.py."""
    listing = os.path.join(work, "conversions.txt")
    icon = os.path.join(input_dir, "icon32.png")
    with open(listing, "w") as lines:
        for n in range(count):
            lines.write(f"-fpng -ctga '{icon}' out_{n}.tga\n")
    return runner.Job(f"batch of {count} 32² PNG → TGA (-b)", ["-b", listing], None,
                      rounds=9)


def measure(job, binaries, work):
    folders = {name: os.path.join(work, "out", name) for name in binaries}
    times = {name: [] for name in binaries}
    cpu = {name: [] for name in binaries}
    names = list(binaries)
    for round_number in range(job.rounds):
        order = names if round_number % 4 < 2 else list(reversed(names))
        for name in order:
            total = total_cpu = 0.0
            for _ in range(job.batch):
                runner.prepare(folders[name], job)
                elapsed, used, code = runner.spawn([binaries[name]] + job.commands["imbrix"],
                                                   folders[name])
                if code != 0:
                    sys.exit(f"{job.name}: {name} exited with {code}")
                total += elapsed
                total_cpu += used
            times[name].append(total / job.batch)
            cpu[name].append(total_cpu / job.batch)
    same = runner.same_files(folders["confined"], folders["unconfined"])
    for folder in folders.values():
        shutil.rmtree(folder, ignore_errors=True)

    def ratio(samples):
        return statistics.median(a / b for a, b in zip(samples["confined"],
                                                       samples["unconfined"]))

    return statistics.median(times["confined"]), ratio(times), ratio(cpu), same


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--imbrix", required=True, help="the confined binary")
    parser.add_argument("--unconfined", required=True, help="the same tool, unconfined")
    parser.add_argument("--input", required=True, help="folder of the workloads")
    parser.add_argument("--work", required=True, help="scratch folder for outputs")
    parser.add_argument("--quick", action="store_true", help="fewer rounds, for trying out")
    parser.add_argument("--only", help="run only the jobs whose name contains this text")
    parser.add_argument("--rounds", type=int, help="rounds of every job")
    arguments = parser.parse_args()

    os.makedirs(arguments.work, exist_ok=True)
    binaries = {"confined": os.path.abspath(arguments.imbrix),
                "unconfined": os.path.abspath(arguments.unconfined)}
    jobs = runner.jobs(arguments.input, arguments.quick)
    jobs.append(batch_job(arguments.input, arguments.work, 200))
    print("| job | confined (median) | ÷ unconfined, wall | ÷ unconfined, CPU | same files |")
    print("|---|---:|---:|---:|:-:|")
    for job in jobs:
        if arguments.only and arguments.only not in job.name:
            continue
        if arguments.rounds:
            job.rounds = arguments.rounds
        seconds, wall, used, same = measure(job, binaries, arguments.work)
        print(f"| {job.name} | {runner.seconds_text(seconds)} | {wall:.3f} | {used:.3f} | "
              f"{runner.same_text(same)} |", flush=True)


if __name__ == "__main__":
    main()
