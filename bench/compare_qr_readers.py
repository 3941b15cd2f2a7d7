#!/usr/bin/python3
"""Runs scan_frame_bench of several build trees, each built with another QR reader
(TAVRIN_QR_READER), in turns, and prints one table: per frame, whether each reader read the code
(or, for the frames without one, found nothing) and the median of its runs' median milliseconds
per frame.

    bench/compare_qr_readers.py [--rounds N] [--min-time S] build build-qr-go build-qr-zbar

The builds run one after another in each round, in the same order every round, on the same frames
(the benchmark makes them the same way each time)."""

import argparse
import json
import os
import statistics
import subprocess
import sys


def run_once(build, min_time):
    out = subprocess.run([os.path.join(build, "scan_frame_bench"), "--benchmark_format=json",
                          f"--benchmark_min_time={min_time}"],
                         check=True, capture_output=True, text=True).stdout
    cases = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["name"].removeprefix("scan_frame/")
        read = not b.get("error_occurred", False)
        cases[name] = (read, b.get("median_ms"), b.get("floor_ms"))
    return cases


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.3, help="seconds per case and run")
    args = parser.parse_args()

    runs = {b: [] for b in args.builds}
    for r in range(args.rounds):
        for b in args.builds:
            print(f"round {r + 1}/{args.rounds}: {b}", file=sys.stderr, flush=True)
            runs[b].append(run_once(b, args.min_time))

    names = list(runs[args.builds[0]][0])
    print("| frame | " + " | ".join(args.builds) + " |")
    print("|---|" + "---|" * len(args.builds))
    for name in names:
        cells = []
        for b in args.builds:
            results = [run[name] for run in runs[b] if name in run]
            if not all(read for read, _, _ in results):
                cells.append("missed")
                continue
            ms = statistics.median(m for _, m, _ in results)
            floor = statistics.median(f for _, _, f in results)
            cells.append(f"{ms:.1f} ms (reader alone {floor:.1f})")
        print(f"| {name} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
