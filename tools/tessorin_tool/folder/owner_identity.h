// Work on another user's folder with that user's identity: what root reads there through
// links that user planted is then only what that user may read, as the kernel decides.
#ifndef TESSORIN_TOOL_OWNER_IDENTITY_H
#define TESSORIN_TOOL_OWNER_IDENTITY_H

#include "tessorin_tool/folder/opened_folder.h"

#include <functional>

namespace tessorin_tool {

// Runs `work` and returns its exit status. When the caller is root and the folder belongs
// to another user, `work` runs in a child process with the owner's user and group (their
// primary group, or the folder's when the user is unknown; never root's) and no other group,
// and the parent returns the child's status once it ends: the child goes on to leave the
// program as the command would, so nothing after this call runs twice.
int as_folder_owner(const Folder &folder, const std::function<int()> &work);

} // namespace tessorin_tool

#endif
