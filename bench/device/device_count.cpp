// The driver for the device's instruction counts (scripts/device_count.sh): one thread that
// repeats one piece of work for one job REPS times, REPS taken from the environment, so that
// the difference of two runs' counts gives the cost of a call alone.
//
//   tessorin_device_count pictures FOLDER [PHOTOS]   the jobs' bitmaps, those of the photos of
//                                                   the photo folder PHOTOS among them, and
//                                                   FOLDER/jobs.txt
//   tessorin_device_count JOB WORK FOLDER            REPS calls for JOB on one of the pictures
//                                                   ("1920x1080-720x576:overlay")
//
// WORK: overlay_scale (file to packed picture), libyuv or libswscale (each reading the file,
// then converting into a block of its own; only where the build has the peers), memcpy (of
// the bitmap's pixel block, read once), tessorin_hit (a request whose overlay file stands
// already, in a folder beside the bitmap that the first call's setup makes).
#include "file_io.h"
#include "jobs.h"
#include "peer_file.h"
#include "picture.h"
#include "tessorin.h"
#ifdef TESSORIN_DEVICE_COUNT_PEERS
#include "peers.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace tessorin_bench {
namespace {

const Job *first_with_source(Size source) {
    for (const Job &job : kJobs) {
        if (job.source.width == source.width && job.source.height == source.height) {
            return &job;
        }
    }
    return nullptr;
}

int write_pictures(const std::string &folder, const std::string &photo_folder) {
    std::FILE *list = std::fopen((folder + "/jobs.txt").c_str(), "w");
    if (list == nullptr) {
        return 1;
    }
    bool written = true;
    for (const Job &job : kJobs) {
        for (const PictureKind &picture : bench_pictures(photo_folder)) {
            // One bitmap per source size: the first job of that size writes it.
            if (&job == first_with_source(job.source)) {
                written = written && write_picture(picture, job.source, photo_folder,
                                                   bitmap_path(folder, job.source, picture.name));
            }
            std::fprintf(list, "%s:%s %llu\n", job_name(job).c_str(), picture.name.c_str(),
                         static_cast<unsigned long long>(job.output_pixels()));
        }
    }
    return std::fclose(list) == 0 && written ? 0 : 1;
}

bool scale_once(const Job &job, const std::string &bitmap) {
    matrix *out = nullptr;
    const bool ok = overlay_scale(&out, bitmap.c_str(), kKey.r, kKey.g, kKey.b, job.step_y(),
                                  job.step_x()) == 0 &&
                    out->width == 2 * job.target.width && out->height == job.target.height;
    matrix_free(out);
    return ok;
}

#ifdef TESSORIN_DEVICE_COUNT_PEERS
// Reads the file and converts its pixel block into a block of the output's size.
template <class Convert>
bool peer_once(const Job &job, const std::string &bitmap, const Convert &convert) {
    Bytes out;
    return run_peer(bitmap, size_t{2} * job.output_pixels(), 0, convert, out) == PeerRun::ok;
}
#endif

// A request answered by the overlay file that stands under its name, for the platform
// stand-in's maximum of 1920 x 1080.
bool hits(const Job &job, const std::string &bitmap, long reps) {
    const std::string folder = bitmap + ".hit";
    const std::string name = folder + "/" + std::to_string(job.target.width) + "x" +
                             std::to_string(job.target.height) + "_1920x1080";
    mkdir(folder.c_str(), 0755);
    std::FILE *overlay = std::fopen(name.c_str(), "wb");
    if (overlay == nullptr || std::fputs("og20", overlay) < 0 || std::fclose(overlay) != 0) {
        return false;
    }
    char path[4096];
    for (long i = 0; i < reps; ++i) {
        std::memcpy(path, folder.c_str(), folder.size() + 1);
        uint32_t y = 540;
        uint32_t x = 960;
        if (tessorin(path, 0, &y, &x, job.target.height, job.target.width) != 0) {
            return false;
        }
    }
    return true;
}

int repeat(const Job &job, const std::string &work, const std::string &bitmap, long reps) {
    if (work == "tessorin_hit") {
        return hits(job, bitmap, reps) ? 0 : 1;
    }
    if (work == "overlay_scale") {
        for (long i = 0; i < reps; ++i) {
            if (!scale_once(job, bitmap)) {
                return 1;
            }
        }
#ifdef TESSORIN_DEVICE_COUNT_PEERS
    } else if (work == "libyuv") {
        const auto convert = [&job](const uint8_t *pixels, uint8_t *uyvy) {
            return libyuv_uyvy(pixels, job.source, uyvy, job.target);
        };
        for (long i = 0; i < reps; ++i) {
            if (!peer_once(job, bitmap, convert)) {
                return 1;
            }
        }
    } else if (work == "libswscale") {
        const SwscaleUyvy context(job.source, job.target);
        const auto convert = [&context](const uint8_t *pixels, uint8_t *uyvy) {
            return context.convert(pixels, uyvy);
        };
        for (long i = 0; i < reps && context.ready(); ++i) {
            if (!peer_once(job, bitmap, convert)) {
                return 1;
            }
        }
        return context.ready() ? 0 : 1;
#endif
    } else if (work == "memcpy") {
        // Between two blocks of malloc's alignment: the file's block starts at byte 54, where
        // a copy would cost more for the misalignment alone.
        const Bytes file = read_whole(bitmap);
        const size_t size = file.size > kBitmapPixelsAt ? file.size - kBitmapPixelsAt : 0;
        const Bytes pixels = allocate(size);
        const Bytes copy = allocate(size);
        if (!pixels.data || !copy.data) {
            return 1;
        }
        std::memcpy(pixels.data.get(), file.data.get() + kBitmapPixelsAt, size);
        for (long i = 0; i < reps; ++i) {
            std::memcpy(copy.data.get(), pixels.data.get(), size);
        }
        // A read of the copy that the compiler must keep, so the copies are kept too.
        const volatile uint8_t copied = copy.data.get()[size / 2];
        (void)copied;
    } else {
        std::fprintf(stderr, "unknown work %s\n", work.c_str());
        return 2;
    }
    return 0;
}

// The job of a name "JOB:PICTURE", whatever the picture; null when there is none.
const Job *find_job(const std::string &name) {
    for (const Job &job : kJobs) {
        if (name.starts_with(job_name(job) + ":")) {
            return &job;
        }
    }
    return nullptr;
}

} // namespace
} // namespace tessorin_bench

int main(int argc, char **argv) {
    using namespace tessorin_bench;
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "pictures") == 0) {
        return write_pictures(argv[2], argc == 4 ? argv[3] : "");
    }
    const Job *job = argc == 4 ? find_job(argv[1]) : nullptr;
    if (job == nullptr) {
        std::fprintf(stderr,
                     "usage: %s pictures FOLDER [PHOTOS] | JOB WORK FOLDER (REPS from the "
                     "environment)\n",
                     argv[0]);
        return 2;
    }
    const std::string picture = std::string(argv[1]).substr(job_name(*job).size() + 1);
    const char *reps = std::getenv("REPS");
    const int status = repeat(*job, argv[2], bitmap_path(argv[3], job->source, picture),
                              reps ? std::atol(reps) : 1);
    if (status == 1) {
        std::fprintf(stderr, "%s %s failed\n", argv[1], argv[2]);
    }
    return status;
}
