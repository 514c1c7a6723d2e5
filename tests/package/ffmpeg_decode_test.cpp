// The documented ffmpeg command, run as written on an overlay file of known colours: ffmpeg
// gives those colours back only when it is told that the overlay uses the full range.
#include "tessorin.h"

#include "support/bmp_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using tessorin_test::Picture;
using tessorin_test::Rgb;

// The names in the documented command.
constexpr char kOverlayFolder[] = "out/demo/overlay";
constexpr char kOverlayFile[] = "out/demo/overlay/720x576_1920x1080";
constexpr char kDecoded[] = "out/demo/decoded-720x576.png";
constexpr uint32_t kWidth = 720;
constexpr uint32_t kHeight = 576;

// Vertical bars across a 1920 x 1080 picture, 90 columns each at 720 x 576: mid-tones,
// which a decoder of the wrong range shifts, and the extremes, which it clips.
const std::vector<Rgb> kBars = {{200, 80, 40},   {40, 160, 200}, {128, 128, 128}, {90, 90, 200},
                                {230, 200, 150}, {20, 60, 30},   {255, 0, 0},     {250, 250, 250}};
constexpr uint32_t kBarColumns = kWidth / 8;
// A chroma pair that straddles two bars mixes them, so columns this near an edge are not
// compared.
constexpr uint32_t kEdgeMargin = 3;
constexpr int kTolerance = 3;

// The documents' fenced block marked `marker`, as the test command extracts it.
std::string readme_block(const std::string &marker) {
    const std::string command =
        "bash '" TESSORIN_SOURCE_DIR "/scripts/readme_blocks.sh' show '" + marker + "'";
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            text.append(chunk, got);
        }
        EXPECT_EQ(pclose(pipe), 0) << command;
    }
    return text;
}

int run_shell(const std::string &folder, const std::string &script) {
    tessorin_test::write_text(folder + "/decode.sh", script);
    return std::system(("cd '" + folder + "' && bash -euo pipefail decode.sh").c_str());
}

// Makes the overlay file the documented command reads, through a request as a host makes it.
void write_overlay(const std::string &folder) {
    const std::string overlay = folder + "/" + kOverlayFolder;
    std::filesystem::create_directories(overlay);
    tessorin_test::write_bmp(overlay + "/bmp", Picture(1920, 1080, [](uint32_t, uint32_t column) {
                                 return kBars[column / (1920 / kBars.size())];
                             }));
    const tessorin_test::ScopedEnv platform("MARDEL_MAX_RESOLUTION", "1920x1080");
    char path[4096] = {};
    std::strcpy(path, overlay.c_str());
    uint32_t y = 0, x = 0;
    ASSERT_EQ(tessorin(path, 0, &y, &x, kHeight, kWidth), 0);
    ASSERT_EQ(std::string(path), folder + "/" + kOverlayFile);
}

TEST(FfmpegDecode, TheDocumentedCommandGivesBackTheColoursOfTheBitmap) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "ffmpeg is not installed: the documented decoding command is not checked";
    }
    const tessorin_test::TempDir dir;
    write_overlay(dir.path());
    const std::string command = readme_block("test ffmpeg-decode");
    ASSERT_NE(command.find("ffmpeg"), std::string::npos) << "no ffmpeg block in the documents";

    ASSERT_EQ(run_shell(dir.path(), command), 0) << command;
    ASSERT_EQ(run_shell(dir.path(), std::string("ffmpeg -v error -i ") + kDecoded +
                                        " -f rawvideo -pix_fmt rgb24 -y decoded.rgb\n"),
              0);

    const std::vector<uint8_t> rgb = tessorin_test::read_file(dir.file("decoded.rgb"));
    ASSERT_EQ(rgb.size(), std::size_t{kWidth} * kHeight * 3);
    int worst = 0;
    for (uint32_t row = 0; row < kHeight; ++row) {
        for (uint32_t column = 0; column < kWidth; ++column) {
            const uint32_t into_bar = column % kBarColumns;
            if (into_bar < kEdgeMargin || into_bar >= kBarColumns - kEdgeMargin) {
                continue;
            }
            const Rgb &expected = kBars[column / kBarColumns];
            const uint8_t *got = &rgb[(std::size_t{row} * kWidth + column) * 3];
            for (const int difference :
                 {got[0] - expected.r, got[1] - expected.g, got[2] - expected.b}) {
                worst = std::max(worst, std::abs(difference));
            }
        }
    }
    EXPECT_LE(worst, kTolerance) << "ffmpeg's colours are off by up to " << worst << " levels";
}

} // namespace
