#!/usr/bin/env python3
"""The device's instruction counts as a table of ratios: count_table.py COUNTS JOBS

COUNTS holds lines "JOB WORK PER_CALL" (count.sh's per-call figures), JOBS the driver's
jobs.txt, lines "JOB OUTPUT_PIXELS", each JOB a job and a picture ("1920x1080-720x576:photo").
The peers and the copy are counted on the photo-like picture alone and compared with both.
A ratio below 1 means overlay_scale executes fewer instructions than what it is compared
with."""
import sys

# Instructions per output pixel of overlay_scale on the photo-like picture before the
# scaler's rewrite (Release build, counted the same way).
BEFORE_PER_PIXEL = {"1920x1080-720x576:photo": 119, "1920x1080-720x480:photo": 131,
                    "720x576-1920x1080:photo": 61}


def main():
    counts = {}
    with open(sys.argv[1]) as f:
        for line in f:
            job, work, per_call = line.split()
            counts[(job, work)] = float(per_call)
    with open(sys.argv[2]) as f:
        pixels = {job: int(n) for job, n in (line.split() for line in f)}

    header = ["job", "overlay_scale", "per pixel", "memcpy", "x memcpy", "libyuv", "x libyuv",
              "libswscale", "x libswscale", "before", "x before"]
    print("Guest instructions of overlay_scale per call, then per output pixel for it and "
          "for what it is compared with; memcpy copies the bitmap's pixel block.\n")
    print("| " + " | ".join(header) + " |")
    print("|---" + "|---:" * (len(header) - 1) + "|")
    for job, n in pixels.items():
        scale = counts[(job, "overlay_scale")] / n
        row = [job, f"{counts[(job, 'overlay_scale')] / 1e6:.1f} M", f"{scale:.1f}"]
        # A build without the peers (scripts/device_count.sh --build) counts only memcpy
        # beside the library, and "before" was counted on Debian's build alone.
        for work in ("memcpy", "libyuv", "libswscale"):
            photo = (job.split(":")[0] + ":photo", work)
            if photo in counts:
                peer = counts[photo] / n
                row += [f"{peer:.1f}", f"{scale / peer:.2f}"]
            else:
                row += ["-", "-"]
        before = BEFORE_PER_PIXEL.get(job) if (job, "libyuv") in counts else None
        row += [str(before), f"{scale / before:.2f}"] if before else ["-", "-"]
        print("| " + " | ".join(row) + " |")
    hits = [(job, n) for (job, work), n in counts.items() if work == "tessorin_hit"]
    if hits:
        print("\nGuest instructions of a request that its overlay file answers (a cache hit), "
              "the platform stand-in's query included:\n")
        print("| job | tessorin hit |")
        print("|---|---:|")
        for job, n in hits:
            print(f"| {job} | {n:.0f} |")


if __name__ == "__main__":
    main()
