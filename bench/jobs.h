// The jobs the benchmarks measure: a 1920 x 1080 overlay for the display's usual smaller
// output resolutions, and a 720 x 576 one enlarged for 1920 x 1080.
#ifndef TESSORIN_BENCH_JOBS_H
#define TESSORIN_BENCH_JOBS_H

#include <cstdint>
#include <string>

namespace tessorin_bench {

struct Size {
    uint32_t width;
    uint32_t height;
};

struct Job {
    Size source;
    Size target;

    bool reduces() const { return target.width < source.width; }
    // Source pixels per output pixel, as tessorin() derives them from the two resolutions.
    float step_y() const { return static_cast<float>(source.height) / target.height; }
    float step_x() const { return static_cast<float>(source.width) / target.width; }
    uint64_t output_pixels() const { return uint64_t{target.width} * target.height; }
};

inline constexpr Job kJobs[] = {
    {{1920, 1080}, {720, 576}},
    {{1920, 1080}, {720, 480}},
    {{1920, 1080}, {1280, 720}},
    {{720, 576}, {1920, 1080}},
};

inline std::string size_name(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// "1920x1080-720x576"
inline std::string job_name(const Job &job) {
    return size_name(job.source) + "-" + size_name(job.target);
}

// The bitmap file of a picture of the size `source` in `folder`, as scripts/photos.sh names
// a photo's too: one per source size and picture.
inline std::string bitmap_path(const std::string &folder, Size source, const std::string &picture) {
    return folder + "/" + size_name(source) + "-" + picture + ".bmp";
}

} // namespace tessorin_bench

#endif
