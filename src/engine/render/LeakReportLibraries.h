#pragma once
// Leak reports are written at exit, after the GL driver has unloaded its libraries; frames in
// them would read as unknown modules, which no suppression can name. Sanitizer builds keep
// every library loaded at that point until the process ends, so the suppressions file can
// name the driver's libraries and nothing else.

namespace sg {

/// In sanitizer builds, pins every library loaded so far; does nothing otherwise.
void KeepLoadedLibrariesForLeakReports();

}  // namespace sg
