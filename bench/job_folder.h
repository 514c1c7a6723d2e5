// One job's overlay folder for one of the pictures, made once for all of the job's benchmarks: the
// bitmap "bmp" (made, or copied from the photo folder), the colour key "pal", and the overlay file
// that tessorin() names for the job, first written by the library itself so that its bytes can be
// written again by the floor and the peers.
#ifndef TESSORIN_BENCH_JOB_FOLDER_H
#define TESSORIN_BENCH_JOB_FOLDER_H

#include "file_io.h"
#include "jobs.h"
#include "picture.h"
#include "support/temp_dir.h"
#include "tessorin.h"

#include <string>

namespace tessorin_bench {

class JobFolder {
  public:
    JobFolder(const Job &job, const PictureKind &picture, const std::string &photo_folder);
    ~JobFolder();
    JobFolder(const JobFolder &) = delete;
    JobFolder &operator=(const JobFolder &) = delete;

    const Job &job() const { return job_; }
    const PictureKind &picture_kind() const { return picture_kind_; }
    // Empty when the folder is ready, else what went wrong.
    const std::string &fault() const { return fault_; }

    const std::string &folder() const { return dir_.path(); }
    const std::string &bitmap() const { return bitmap_; }
    const std::string &overlay() const { return overlay_; }
    // overlay_scale's result for the job, and the overlay file's bytes (header and picture).
    const matrix *picture() const { return picture_; }
    const Bytes &overlay_bytes() const { return overlay_bytes_; }
    size_t header_size() const { return overlay_bytes_.size - size_t{2} * job_.output_pixels(); }

  private:
    void build(const std::string &photo_folder);

    Job job_;
    PictureKind picture_kind_;
    tessorin_test::TempDir dir_;
    std::string bitmap_;
    std::string overlay_;
    matrix *picture_ = nullptr;
    Bytes overlay_bytes_;
    std::string fault_;
};

} // namespace tessorin_bench

#endif
