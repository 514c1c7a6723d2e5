// Speed and heap use of the library beside its floor and its peers, for each job: the floor
// (reading the bitmap file, writing the overlay's bytes), overlay_scale, overlay_save (also
// followed by a sync of its folder), tessorin() on a miss and on a hit, and libyuv's and
// libswscale's pipelines, which read the same file and are then followed by the same write.
// Reductions run twice where memory is allocated: on touched memory and on fresh pages. Every
// benchmark reports the output pixels per second and the peak heap use of one call above what was
// in use before it.
#include "file_io.h"
#include "heap_peak.h"
#include "job_folder.h"
#include "page_mode.h"
#include "peer_file.h"
#include "peers.h"
#include "picture.h"
#include "tessorin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>
#include <vector>

namespace tessorin_bench {
namespace {

using Call = std::function<bool(benchmark::State &)>;

void measure(benchmark::State &state, const JobFolder &folder, Pages pages, const Call &call) {
    if (!folder.fault().empty()) {
        state.SkipWithError(folder.fault().c_str());
        return;
    }
    use_pages(pages);
    // The platform's host stand-in reports this maximum resolution to tessorin().
    setenv("MARDEL_MAX_RESOLUTION", size_name(folder.job().source).c_str(), 1);
    const size_t before = heap_in_use();
    reset_heap_peak();
    for (auto _ : state) {
        if (!call(state)) {
            state.SkipWithError("the call failed");
            break;
        }
    }
    state.counters["peak_heap"] = static_cast<double>(heap_peak() - before);
    state.counters["out_bytes"] = static_cast<double>(folder.overlay_bytes().size);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<int64_t>(folder.job().output_pixels()));
}

// The peers read the bitmap file and make the whole overlay file's bytes: the library's
// header, then their picture.
Call with_file(const JobFolder &f, std::function<bool(const uint8_t *, uint8_t *)> convert,
               bool write) {
    return [&f, convert, write](benchmark::State &state) {
        Bytes out;
        const PeerRun run =
            run_peer(f.bitmap(), f.overlay_bytes().size, f.header_size(), convert, out);
        if (run == PeerRun::not_converted) {
            state.SkipWithError("the peer's conversion failed");
        }
        if (run != PeerRun::ok) {
            return false;
        }
        std::memcpy(out.data.get(), f.overlay_bytes().data.get(), f.header_size());
        return !write || write_replacing(f.overlay(), out.data.get(), out.size);
    };
}

Call libyuv_call(const JobFolder &f, bool write) {
    return with_file(
        f,
        [&f](const uint8_t *pixels, uint8_t *uyvy) {
            return libyuv_uyvy(pixels, f.job().source, uyvy, f.job().target);
        },
        write);
}

Call libswscale_call(const JobFolder &f, bool write) {
    const auto context = std::make_shared<SwscaleUyvy>(f.job().source, f.job().target);
    if (!context->ready()) {
        return [](benchmark::State &) { return false; };
    }
    return with_file(
        f,
        [context](const uint8_t *pixels, uint8_t *uyvy) { return context->convert(pixels, uyvy); },
        write);
}

bool sync_folder(const std::string &folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return synced;
}

// tessorin() writes the overlay's name into the folder buffer, so it gets a fresh copy.
Call tessorin_call(const JobFolder &f, bool miss) {
    return [&f, miss](benchmark::State &state) {
        if (miss) {
            state.PauseTiming();
            unlink(f.overlay().c_str());
            state.ResumeTiming();
        }
        char path[4096];
        std::snprintf(path, sizeof path, "%s", f.folder().c_str());
        uint32_t y = 0;
        uint32_t x = 0;
        return tessorin(path, 0, &y, &x, f.job().target.height, f.job().target.width) == 0;
    };
}

void register_job(const JobFolder &f) {
    const Job &job = f.job();
    const auto add = [&f, &job](const char *what, Pages pages, Call call) {
        const std::string name = std::string(what) + "/" + job_name(job) + ":" +
                                 f.picture_kind().name + "/" + page_name(pages);
        benchmark::RegisterBenchmark(
            name.c_str(),
            [&f, pages, call](benchmark::State &state) { measure(state, f, pages, call); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    std::vector<Pages> allocating{Pages::touched};
    if (job.reduces()) {
        allocating.push_back(Pages::fresh);
    }

    for (Pages pages : allocating) {
        add("read", pages, [&f](benchmark::State &) { return read_whole(f.bitmap()).size > 0; });
    }
    add("write", Pages::touched, [&f](benchmark::State &) {
        return write_replacing(f.overlay(), f.overlay_bytes().data.get(), f.overlay_bytes().size);
    });
    for (Pages pages : allocating) {
        add("overlay_scale", pages, [&f](benchmark::State &) {
            matrix *out = nullptr;
            const int result = overlay_scale(&out, f.bitmap().c_str(), kKey.r, kKey.g, kKey.b,
                                             f.job().step_y(), f.job().step_x());
            matrix_free(out);
            return result == 0;
        });
    }
    add("overlay_save", Pages::touched,
        [&f](benchmark::State &) { return overlay_save(f.picture(), f.overlay().c_str()) == 0; });
    // What a sync of the folder after the rename would cost a save, which does not make it.
    add("overlay_save_folder_sync", Pages::touched, [&f](benchmark::State &) {
        return overlay_save(f.picture(), f.overlay().c_str()) == 0 && sync_folder(f.folder());
    });
    add("tessorin_miss", Pages::touched, tessorin_call(f, true));
    add("tessorin_hit", Pages::touched, tessorin_call(f, false));
    for (Pages pages : allocating) {
        add("libyuv", pages, libyuv_call(f, false));
        add("libswscale", pages, libswscale_call(f, false));
    }
    add("libyuv_write", Pages::touched, libyuv_call(f, true));
    add("libswscale_write", Pages::touched, libswscale_call(f, true));
}

} // namespace
} // namespace tessorin_bench

int main(int argc, char **argv) {
    using namespace tessorin_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // scripts/bench.sh names the folder of the real photos.
    const char *photos = std::getenv("TESSORIN_BENCH_PHOTOS");
    const std::string photo_folder = photos != nullptr ? photos : "";
    std::vector<std::unique_ptr<JobFolder>> folders;
    for (const Job &job : kJobs) {
        for (const PictureKind &picture : bench_pictures(photo_folder)) {
            folders.push_back(std::make_unique<JobFolder>(job, picture, photo_folder));
            register_job(*folders.back());
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
