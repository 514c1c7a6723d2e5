#ifndef TESSORIN_OVERLAY_FILE_STALE_TEMPS_H
#define TESSORIN_OVERLAY_FILE_STALE_TEMPS_H

namespace tsr {

// Removes from `folder` (a handle opened for reading) the temporary files for `name` that
// writers left when they died: those whose lock can be taken. A temporary that a live
// writer is still filling stays, and so does anything else. Failures are not reported:
// a leftover that cannot be removed now is tried again by the next save of `name`.
void remove_stale_temps(int folder, const char *name) noexcept;

} // namespace tsr

#endif
