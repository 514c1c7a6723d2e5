/*
 * Writes the bitmap and the key and then lets the tool itself render the overlay files from them,
 * so the inputs must be in place before the render starts.
 */
#include "tools/folder_fixture.h"

#include "support/temp_dir.h"
#include "tools/tool_process.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace tessorin_test {

Picture folder_picture() {
    Picture picture = varied_picture(12, 8);
    picture.pixels[0] = {0x80, 0x80, 0x80};
    picture.pixels[1] = {0xFF, 0x00, 0xFF};
    picture.pixels[2] = {0xFF, 0x00, 0x0F};
    return picture;
}

void make_overlay_folder(const std::string &folder, const std::vector<std::string> &targets) {
    std::filesystem::create_directories(folder);
    write_bmp(folder + "/bmp", folder_picture());
    write_text(folder + "/pal", "808080\n");
    // Without a target there is nothing to render, and the folder is complete with bmp and pal.
    if (targets.empty()) {
        return;
    }
    std::vector<std::string> render = {"render", folder, "--max", "12x8"};
    for (const std::string &target : targets) {
        render.insert(render.end(), {"--target", target});
    }
    // Throws, so that a test stops here and does not go on to judge a folder without its overlay
    // files.
    if (const ToolRun run = run_tool(render); run.status != 0) {
        throw std::runtime_error("cannot render the fixture: " + run.out + run.err);
    }
}

void set_modified(const std::string &path, int seconds) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(seconds));
}

} // namespace tessorin_test
