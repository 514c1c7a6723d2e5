#ifndef TESSORIN_OVERLAY_FILE_REPLACE_FILE_H
#define TESSORIN_OVERLAY_FILE_REPLACE_FILE_H

#include "overlay_file/overlay_contents.h"

#include <sys/types.h>

namespace tsr {

// Writes `contents` to a new file beside `path` and renames it over `path`, so that the
// name shows either what stood there before or the whole new file, never a part of it.
// The new file gets the permission bits of `*kept_mode` when it is given (the mode of the
// file it replaces), else 0666 less the umask, as a newly created file would. Returns true on
// success; on failure nothing of the attempt is left and `path` is unchanged. A writer killed
// during the call leaves its temporary file; the next call for the same `path` removes it, and
// those of other dead writers of `path`, first.
bool replace_file(const char *path, const mode_t *kept_mode,
                  const OverlayContents &contents) noexcept;

} // namespace tsr

#endif
