// Writing a shared file safely at the operating-system boundary: where a
// write of a program path lands (without creating anything), replacing a
// file whole through a temporary file, and a lock on a folder that
// processes sharing a file in it take around read-merge-write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os
{

// The folder that counts as the plug-in's: the one usePluginFolder set, else
// the binary's own.
std::string currentPluginFolder();

// Where a write of the program path would land (its data-folder place below
// an unwritable plug-in folder), creating nothing; nothing when unmappable.
std::optional<std::string> nativeWriteTarget(const char* path);

// Writes bytes to a new file in the native file's folder and renames it over
// the file, so a reader sees the old file or the new one, never a part. The
// file keeps its permissions; a first file gets rw-r--r--.
bool replaceFile(const std::string& nativeFile, std::string_view bytes);

// An exclusive advisory lock (flock) on a native folder, held while the
// object lives; processes that take it on the same folder wait for each
// other. held() is false when the folder is missing or cannot be locked.
class FolderLock
{
public:
    explicit FolderLock(const std::string& nativeFolder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace os
