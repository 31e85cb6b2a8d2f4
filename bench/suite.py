#!/usr/bin/env python3
"""Runs every benchmark in one go and prints their figures side by side.

    bench/suite.py [--runs N] [--no-build] [--baseline DIR]

1. The machine against Lua 5.4 on the five programs (bench/run.py).
2. Frames: the room of 10,000 instances with a step event, the same work done by one
   `with` block over them, the collision room (zorvex-bench-motion) and 10,000 sprites
   drawn a frame (zorvex-bench-sprites, plain quads). Each program prints its own median;
   the figure here is the median of those over the runs.
3. Start-up and loading: an empty game and a 31 MB file of 150 texture pages
   (bench/startup.py).

--baseline DIR also runs another build's bin/ in the same alternation and prints the
ratio current/baseline for each frame figure (below 1: faster now); bench/run.py gets
it too, and the start-up figures are printed for both builds.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "release", "bin")

# name, program and arguments, the pattern of its median, the unit it prints
FRAMES = [
    ("step room, 10,000 instances", ["zorvex-bench-frame", "10000", "300"], r"median ([0-9.]+) us", "us"),
    ("with over 10,000 instances", ["zorvex-bench-frame", "10000", "300", "--with"], r"median ([0-9.]+) us", "us"),
    ("collision room, 2,000 movers", ["zorvex-bench-motion"], r"median ([0-9.]+) us", "us"),
    ("10,000 sprites", ["zorvex-bench-sprites", "10000", "60", "plain"], r"median ([0-9.]+) ms", "ms"),
]


def median_of(bin_dir, command, pattern):
    """The median one run of a frame program prints, or None when it cannot run."""
    program = os.path.join(bin_dir, command[0])
    if not os.path.exists(program):
        return None
    done = subprocess.run([program] + command[1:], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    found = re.search(pattern, done.stdout)
    if done.returncode != 0 or not found:
        return None
    return float(found.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5, help="runs per side (default 5)")
    parser.add_argument("--no-build", action="store_true", help="use the existing Release build")
    parser.add_argument("--baseline", metavar="DIR", help="another build's bin/ to time alongside")
    args = parser.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    common = ["--runs", str(args.runs)]
    print("== The machine against Lua 5.4", flush=True)
    vm = [sys.executable, os.path.join(here, "run.py")] + common
    if args.no_build:
        vm.append("--no-build")
    if args.baseline:
        vm += ["--baseline", args.baseline]
    if subprocess.run(vm).returncode != 0:
        sys.exit("bench/run.py failed")

    print("\n== Frames (medians of each program's median over the runs)", flush=True)
    sides = ([args.baseline] if args.baseline else []) + [BIN]
    header = f"{'':<30}"
    if args.baseline:
        header += f"{'before':>12}"
    header += f"{'now':>12}" + (f"{'ratio':>8}" if args.baseline else "")
    print(header)
    for name, command, pattern, unit in FRAMES:
        values = [[] for _ in sides]
        for _ in range(args.runs):
            for k, bin_dir in enumerate(sides):
                v = median_of(bin_dir, command, pattern)
                if v is not None:
                    values[k].append(v)
        figures = [statistics.median(v) if v else None for v in values]
        line = f"{name:<30}"
        for f in figures:
            line += f"{f:>9.1f} {unit}" if f is not None else f"{'-':>12}"
        if args.baseline and None not in figures:
            line += f"{figures[1] / figures[0]:>8.2f}"
        print(line, flush=True)

    print("\n== Start-up and loading", flush=True)
    for bin_dir in sides:
        if args.baseline:
            print(f"-- {bin_dir}", flush=True)
        startup = [sys.executable, os.path.join(here, "startup.py"), "--runs", str(args.runs), "--bin", bin_dir]
        if subprocess.run(startup).returncode != 0:
            sys.exit("bench/startup.py failed")


if __name__ == "__main__":
    main()
