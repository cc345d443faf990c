// The file system at the operating-system boundary. The program keeps its
// own path form: "\" separators and an optional drive ("D:\a\b"). Here that
// form meets the native one: "\" becomes "/", a leading drive is dropped, and
// "C:\temp" stands for the system temp folder. Native names that the
// program's form cannot express (holding ":", "*", "?", "|", '"' or "\")
// and program texts that would have to be rewritten to reach a file
// (unsanitised characters, broken UTF-8) are refused, so an operation fails
// cleanly instead of reaching a different file. Paths shown to a person are
// shown in the native form.
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace os
{

// The native path of a program path, or nothing when it cannot be mapped.
std::optional<std::string> nativePath(std::string_view programPath);

// The program path of a native path, or nothing when the program's form
// cannot express it.
std::optional<std::string> programPath(std::string_view nativePath);

// The native form for showing to a person; the text itself when unmappable.
std::string displayPath(std::string_view programPath);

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
// when the path cannot be mapped.
std::unique_ptr<std::ifstream> openInputStream(const char* path, bool binary);
std::unique_ptr<std::ofstream> openOutputStream(const char* path, bool binary);

} // namespace os
