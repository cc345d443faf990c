// Shows a file or folder in the desktop's file manager, selected in the window
// of the folder that holds it.
//
// The file manager is asked over the session bus (dbus-send calling the
// FileManager1 "ShowItems" method); when that fails, the holding folder is
// opened with xdg-open. Programs are started from argument vectors, never
// through a shell, in a detached grandchild, so the caller neither waits for
// them nor leaves a zombie behind.
#pragma once

#include "platform/os/ChildProcess.h"

#include <string>
#include <vector>

namespace os
{

// The commands tried in turn for an absolute native path.
std::vector<ArgumentVector> showInFolderCommands(const std::string& nativePath);

// The path as a file URI, every byte outside the unreserved set and '/'
// percent-encoded (so a comma cannot split dbus-send's array argument).
std::string fileUri(const std::string& nativePath);

// True when at least one of the programs exists and was launched.
bool showInFolder(const std::string& nativePath);

} // namespace os
