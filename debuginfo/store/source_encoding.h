// Sources written in UTF-8. The engine's text is CP932, so the lines of a source file that is
// valid UTF-8 and not plain ASCII are converted when they are read for display; CP932 files are
// shown as they are.
#pragma once
#include "platform/host/host_files.h"

// Reads the open file h from its start: true when it is valid UTF-8 holding at least one
// character beyond ASCII. The file is left at its start.
bool IsUtf8Source(host::FileHandle h);
