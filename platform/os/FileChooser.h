// The desktop's file chooser: what a dialog asks for, and the default way of
// asking on this platform, an external chooser program (zenity, else
// kdialog) started from an argument vector, never through a shell. Without
// either program every request is cancelled.
#pragma once

#include "platform/os/ChildProcess.h"

#include <string>
#include <vector>

namespace os
{

enum class FileChoice
{
    Open,  // an existing file
    Save,  // a file name to write
    Folder // an existing folder
};

struct FileRequest
{
    FileChoice choice = FileChoice::Open;
    std::string title;              // window title; empty: the chooser's own
    std::string filterName;         // what the masks stand for, "Envelope Parameters"
    std::vector<std::string> masks; // wildcard patterns, "*.mod"
    std::string defaultExtension;   // without the dot; given to a saved name that has none
    std::string initialFolder;      // native; empty: the chooser's own choice
};

// The commands tried in turn, each a program name and its arguments.
std::vector<ArgumentVector> fileChooserCommands(const FileRequest& request);

// Runs the first chooser program found on $PATH and waits for it. The chosen
// native path (a saved name without extension gets the default one), or
// empty when the person cancelled or no chooser could run.
std::string runFileChooser(const FileRequest& request);

} // namespace os
