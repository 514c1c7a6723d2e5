/*
 * Builds a job's files in the constructor: the bitmap is written, scaled into picture_, saved as
 * the overlay and read back. The first failure sets fault_ and skips the rest, so check fault()
 * before using the results. The destructor releases picture_.
 */
#include "job_folder.h"

#include <cstdio>

namespace tessorin_bench {

// Both paths need dir_, which is declared before them and so initialised first. The target leads
// the overlay's name: 720x576_1920x1080.
JobFolder::JobFolder(const Job &job, const PictureKind &picture, const std::string &photo_folder)
    : job_(job), picture_kind_(picture), bitmap_(dir_.file("bmp")),
      overlay_(dir_.file(size_name(job.target) + "_" + size_name(job.source))) {
    build(photo_folder);
}

JobFolder::~JobFolder() {
    matrix_free(picture_);
}

void JobFolder::build(const std::string &photo_folder) {
    if (!write_picture(picture_kind_, job_.source, photo_folder, bitmap_)) {
        fault_ = "no photo " + bitmap_path(photo_folder, job_.source, picture_kind_.name);
        return;
    }
    char key[8];
    std::snprintf(key, sizeof key, "%02x%02x%02x", kKey.r, kKey.g, kKey.b);
    tessorin_test::write_text(dir_.file("pal"), key);

    if (overlay_scale(&picture_, bitmap_.c_str(), kKey.r, kKey.g, kKey.b, job_.step_y(),
                      job_.step_x()) != 0) {
        fault_ = "overlay_scale failed";
    } else if (picture_->width != 2 * job_.target.width || picture_->height != job_.target.height) {
        // The peers make exactly the target's size; the library must too, or the figures
        // would compare different amounts of work.
        fault_ = "overlay_scale made another size than " + size_name(job_.target);
    } else if (overlay_save(picture_, overlay_.c_str()) != 0) {
        fault_ = "overlay_save failed";
    } else {
        overlay_bytes_ = read_whole(overlay_);
        // header_size() subtracts this product unsigned, so a shorter file would wrap around;
        // 720x576 needs more than 829440 bytes.
        if (overlay_bytes_.size <= size_t{2} * job_.output_pixels()) {
            fault_ = "the overlay file cannot be read back";
        }
    }
}

} // namespace tessorin_bench
