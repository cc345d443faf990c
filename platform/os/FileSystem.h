// The file system at the operating-system boundary. The program keeps its
// own path form: "\" separators and an optional drive ("D:\a\b"). Here that
// form meets the native one: "\" becomes "/", a leading drive is dropped, and
// "C:\temp" stands for the system temp folder. Native names that the
// program's form cannot express (holding ":", "*", "?", "|", '"' or "\")
// and program texts that would have to be rewritten to reach a file
// (unsanitised characters, broken UTF-8) are refused, so an operation fails
// cleanly instead of reaching a different file. Paths shown to a person are
// shown in the native form.
//
// The plug-in's folder is the folder of its own binary. When the program
// writes below it and that folder is not writable (a system-wide install),
// the same sub-path under the data folder is used instead: writes go there,
// and reads find an entry there first, then in the plug-in's folder.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os
{

// The native path of a program path, or nothing when it cannot be mapped.
// The plain mapping: the data folder is not consulted.
std::optional<std::string> nativePath(std::string_view programPath);

// The program path of a native path, or nothing when the program's form
// cannot express it.
std::optional<std::string> programPath(std::string_view nativePath);

// The native form for showing to a person; the text itself when unmappable.
std::string displayPath(std::string_view programPath);

// The native folders that hold a program folder's entries: the data folder's
// copy first when there is one, then the folder itself; none when unmappable.
std::vector<std::string> nativeFolders(std::string_view programFolder);

// The folder of the binary holding this code: the plug-in's .so, or a test
// program's own folder.
std::string pluginFolder();

// Where writes below an unwritable plug-in folder go: $XDG_DATA_HOME/Korbeth,
// by default ~/.local/share/Korbeth.
std::string dataFolder();

// Makes another folder count as the plug-in's folder, writable or not (tests
// and tools); an empty folder returns to the binary's own.
void usePluginFolder(const std::string& folder, bool writable);

// The folder "C:\temp" stands for: $TMPDIR when it is a folder, else /tmp.
std::string tempFolder();

// All below take program paths; a null text or one that cannot be mapped
// counts as absent (0 / false / null).

// 1 present, 0 absent, -1 access denied, -2 any other error.
int pathExists(const char* path);
bool isFile(const char* path);
bool isFolder(const char* path);
// Deletes a file; refuses folders and absent paths.
bool deleteFile(const char* path);
// Creates one folder level; false for an empty text, an existing path or a failure.
bool createFolder(const char* path);
// A new stream on the path (opening may still fail: check is_open), or null
// when the path cannot be mapped or names something other than a regular file.
std::unique_ptr<std::ifstream> openInputStream(const char* path, bool binary);
std::unique_ptr<std::ofstream> openOutputStream(const char* path, bool binary);
// The native file a program path is read from (its data-folder copy first)
// or written to (folders above a data-folder copy are created).
std::optional<std::string> nativeReadPath(const char* path);
std::optional<std::string> nativeWritePath(const char* path);

// Opens a native path without blocking and keeps the descriptor only for a
// regular file: a FIFO, device or folder under a file's name is refused
// before any byte moves, so no reader of outside files can hang on one. The
// descriptor is blocking again on return (close-on-exec); -1 when refused.
int openRegularFile(const char* nativePath, int flags, unsigned mode = 0666);

} // namespace os
