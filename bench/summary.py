#!/usr/bin/env python3
"""Tables of ratios from tessorin_bench's JSON output: summary.py RESULTS.json

Each figure is the median over the repetitions of one run. A ratio below 1 means the
library takes less time (or memory) than what it is compared with."""
import json
import statistics
import sys
from collections import defaultdict

# x86-64 medians of the scaler before its rewrite, in ms (one run on the development
# machine): a request that builds the 720 x 576 overlay with its save, and the enlargement.
# On the photo-like picture, the only one then.
BEFORE_MISS_MS = {"1920x1080-720x576:photo": 9.6, "720x576-1920x1080:photo": 17.6}


def load(path):
    """{(what, job, pages): (median ms, peak heap bytes, output file bytes)}, and the context."""
    with open(path) as f:
        data = json.load(f)
    times = defaultdict(list)
    counters = {}
    for run in data["benchmarks"]:
        if run.get("run_type") != "iteration" or "error_occurred" in run:
            continue
        what, job, pages = run["run_name"].split("/")[:3]
        times[(what, job, pages)].append(run["real_time"])
        counters[(what, job, pages)] = (run["peak_heap"], run["out_bytes"])
    figures = {k: (statistics.median(v),) + counters[k] for k, v in times.items()}
    return figures, data["context"]


def ms(t):
    if t is None:
        return "-"
    return f"{t:.3g}" if t < 100 else f"{t:.0f}"


def us(t):
    return "-" if t is None else f"{t * 1000:.1f} us"


def mb(size):
    return "-" if size is None else f"{size / 1e6:.2f} MB"


def ratio(a, b):
    return f"{a / b:.2f}" if a is not None and b else "-"


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" if i == 0 else "---:" for i in range(len(header))) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()


def main():
    figures, context = load(sys.argv[1])
    jobs = list(dict.fromkeys(job for _, job, _ in figures))

    def t(what, job, pages="touched"):
        f = figures.get((what, job, pages))
        return f[0] if f else None

    def heap(what, job):
        f = figures.get((what, job, "touched"))
        return f[1] if f else None

    print(f"x86-64, {context['num_cpus']} cores at {context['mhz_per_cpu']} MHz, "
          f"{context['date'][:10]}; medians in ms of one run.\n")

    print("overlay_scale (file to packed picture) beside reading the file and the peers' "
          "read, scale and convert, in ms:\n")
    rows = []
    for job in jobs:
        for pages in ("touched", "fresh"):
            scale = t("overlay_scale", job, pages)
            if scale is None:
                continue
            read, yuv, sws = (t(w, job, pages) for w in ("read", "libyuv", "libswscale"))
            rows.append([job, pages, ms(read), ms(scale), ratio(scale, read), ms(yuv),
                         ratio(scale, yuv), ms(sws), ratio(scale, sws)])
    table(["job", "memory", "read", "overlay_scale", "x read", "libyuv", "x libyuv",
           "libswscale", "x libswscale"], rows)

    print("Writing, and whole requests, on touched memory, in ms; the floor is the read and "
          "the plain write together:\n")
    rows = []
    for job in jobs:
        write, save, read = t("write", job), t("overlay_save", job), t("read", job)
        floor = read + write if read is not None and write is not None else None
        miss = t("tessorin_miss", job)
        yuv, sws = t("libyuv_write", job), t("libswscale_write", job)
        before = BEFORE_MISS_MS.get(job)
        rows.append([job, ms(write), ms(save), ratio(save, write), ms(floor), ms(miss),
                     ratio(miss, floor), ms(yuv), ratio(miss, yuv), ms(sws), ratio(miss, sws),
                     ratio(miss, before), us(t("tessorin_hit", job))])
    table(["job", "write", "overlay_save", "x write", "floor", "tessorin miss", "x floor",
           "libyuv + write", "x libyuv", "libswscale + write", "x libswscale", "x before",
           "tessorin hit"], rows)

    rows = []
    for job in jobs:
        save, synced = t("overlay_save", job), t("overlay_save_folder_sync", job)
        if save is not None and synced is not None:
            rows.append([job, ms(save), ms(synced), ms(synced - save), ratio(synced, save)])
    if rows:
        print("overlay_save and the same save followed by a sync of its folder, which the "
              "library does not make, in ms:\n")
        table(["job", "overlay_save", "+ folder sync", "difference", "x overlay_save"], rows)

    print("Peak heap of one call above what was in use before it, against the overlay "
          "file's size:\n")
    rows = []
    for job in jobs:
        out = next(f[2] for (_, j, _), f in figures.items() if j == job)
        scale = heap("overlay_scale", job)
        rows.append([job, mb(out), mb(scale), ratio(scale, out), mb(heap("tessorin_miss", job)),
                     mb(heap("libyuv", job)), mb(heap("libswscale", job))])
    table(["job", "output", "overlay_scale", "x output", "tessorin miss", "libyuv",
           "libswscale"], rows)


if __name__ == "__main__":
    main()
