/*
 * Runs work under the identity of a folder's owner when root calls it on another user's folder,
 * and directly in the caller otherwise. The child of a fork gives up root and does the work, while
 * the parent waits and returns its exit status.
 */
#include "tessorin_tool/folder/owner_identity.h"

#include "tessorin_tool/text/tool_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessorin_tool {

namespace {

constexpr gid_t kNoGroup = 65534;

gid_t owner_group(const Folder &folder) {
    const passwd *entry = getpwuid(folder.owner());
    const gid_t group = entry != nullptr ? entry->pw_gid : folder.group();
    // Group 0 is replaced so that the child does not keep root's group.
    return group == 0 ? kNoGroup : group;
}

// In the child: the owner's identity for good, or a ToolError that ends the child.
void become_owner(const Folder &folder) {
    const gid_t group = owner_group(folder);
    // The order matters: setuid comes last because it gives up the privilege that setgroups and
    // setgid need.
    if (setgroups(1, &group) != 0 || setgid(group) != 0 || setuid(folder.owner()) != 0 ||
        geteuid() != folder.owner()) {
        throw file_error(folder.path(),
                         std::string("cannot take its owner's identity: ") + std::strerror(errno));
    }
}

} // namespace

int as_folder_owner(const Folder &folder, const std::function<int()> &work) {
    // An unopened folder reports owner 0 without having one, so open_error() is asked too.
    if (geteuid() != 0 || folder.open_error() != 0 || folder.owner() == 0) {
        return work();
    }
    std::cout.flush(); // nothing buffered is written twice
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        throw ToolError(std::string("cannot start a process as the folder's owner: ") +
                        std::strerror(errno));
    }
    if (child == 0) {
        become_owner(folder);
        return work();
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        // An interrupted wait is repeated, as the child is still running.
        if (errno != EINTR) {
            throw ToolError(std::string("cannot wait for the work as the folder's owner: ") +
                            std::strerror(errno));
        }
    }
    if (!WIFEXITED(status)) {
        throw file_error(folder.path(), "the work as its owner ended by signal " +
                                            std::to_string(WTERMSIG(status)));
    }
    return WEXITSTATUS(status);
}

} // namespace tessorin_tool
