#!/usr/bin/python3
"""Times hushlet-render beside ffmpeg's deesser filter on the same spoken files:
each tool as a whole process per file and as one process for the whole set,
the two taking turns (the order alternating every round), so that load from
elsewhere on the machine hits both alike. Prints medians of wall-clock time, of
processor time (user and system) and the ratio. Run through
tools/bench-ffmpeg.sh, which builds the renderer and makes the files."""

import argparse
import os
import resource
import statistics
import subprocess
import time


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def describe(path):
    def soxi(option):
        return subprocess.run(["soxi", option, path], check=True, capture_output=True, text=True).stdout.strip()
    return float(soxi("-D")), int(soxi("-c")), int(soxi("-b"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--renderer", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--out", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    os.makedirs(args.out, exist_ok=True)
    info = {f: describe(f) for f in args.files}

    def ours(f):
        return [args.renderer, "--jobs", "1", "--quiet", f, "-o", os.path.join(args.out, "ours-" + os.path.basename(f))]

    def theirs(f):
        return ["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", f, "-af", "deesser",
                "-c:a", "pcm_s%dle" % info[f][2], os.path.join(args.out, "ffmpeg-" + os.path.basename(f))]

    ours_batch = [args.renderer, "--jobs", "1", "--quiet"] + args.files + ["--out-dir", os.path.join(args.out, "ours-batch")]
    os.makedirs(os.path.join(args.out, "ours-batch"), exist_ok=True)
    theirs_batch = ["ffmpeg", "-nostdin", "-v", "error", "-y"]
    for f in args.files:
        theirs_batch += ["-i", f]
    for i, f in enumerate(args.files):
        theirs_batch += ["-map", "%d:a" % i, "-af", "deesser", "-c:a", "pcm_s%dle" % info[f][2],
                         os.path.join(args.out, "ffmpeg-batch-" + os.path.basename(f))]

    jobs = [(f, ours(f), theirs(f)) for f in args.files] + [("batch", ours_batch, theirs_batch)]
    times = {name: {"ours": [], "ffmpeg": []} for name, _, _ in jobs}

    print("machine: %d cores, load average %s at the start" % (os.cpu_count(), os.getloadavg()))

    for round_index in range(args.rounds):
        for name, our_command, their_command in jobs:
            pair = [("ours", our_command), ("ffmpeg", their_command)]
            if round_index % 2 == 1:
                pair.reverse()
            for tool, command in pair:
                times[name][tool].append(timed(command))

    print("load average %s at the end, %d rounds\n" % (os.getloadavg(), args.rounds))
    print("| File | Length | hushlet-render | ffmpeg deesser | ffmpeg / ours (wall) | CPU ours | CPU ffmpeg |")
    print("|---|---|---|---|---|---|---|")

    total = sum(seconds for seconds, _, _ in info.values())

    for name, _, _ in jobs:
        if name == "batch":
            label, seconds = "all %d as one process" % len(args.files), total
        else:
            seconds, channels, bits = info[name]
            label = "%s (%s, %d-bit)" % (os.path.basename(name), "stereo" if channels == 2 else "mono", bits)
        wall = {tool: statistics.median(w for w, _ in times[name][tool]) for tool in ("ours", "ffmpeg")}
        cpu = {tool: statistics.median(c for _, c in times[name][tool]) for tool in ("ours", "ffmpeg")}
        print("| %s | %.0f s | %.3f s (%.0fx) | %.3f s (%.0fx) | %.2f | %.3f s | %.3f s |" % (
            label, seconds, wall["ours"], seconds / wall["ours"], wall["ffmpeg"], seconds / wall["ffmpeg"],
            wall["ffmpeg"] / wall["ours"], cpu["ours"], cpu["ffmpeg"]))


if __name__ == "__main__":
    main()
