/*
 * Maps program paths to native ones and carries out file operations on the result. Reads resolve
 * through readPlace and writes through writePlace; both translate the text with nativePath, then
 * ask overlayOf whether an unwritable plug-in folder redirects it to the data folder. The choice
 * of plug-in folder is shared state behind gPlaceMutex, copied out under the lock so that file
 * access happens without it. replaceFile, openRegularFile and FolderLock take native paths and
 * skip the mapping.
 */
#include "platform/os/FileSystem.h"

#include "platform/os/FileReplace.h"
#include "platform/os/Utf16.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace os
{

namespace
{

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Whether text is lowerWord with ASCII letters in either case.
bool equalsLowerWord(std::string_view text, std::string_view lowerWord)
{
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != lowerWord[i])
            return false;
    }
    return true;
}

// The native form of a path text: "/" separators, runs of them collapsed.
std::string withSlashes(std::string_view text)
{
    // Leading runs collapse too: "\\a\/b" becomes "/a/b".
    std::string native;
    native.reserve(text.size());
    for (const char c : text)
        if (!isSeparator(c))
            native += c;
        else if (native.empty() || native.back() != '/')
            native += '/';
    return native;
}

// Length of "temp" and the separators before it when a path after drive C
// names the temp folder ("\temp", "\\Temp\x"); 0 otherwise.
size_t tempPrefixLength(std::string_view afterDrive)
{
    size_t i = 0;
    while (i < afterDrive.size() && isSeparator(afterDrive[i]))
        ++i;
    if (i == 0 || !equalsLowerWord(afterDrive.substr(i, 4), "temp")) return 0;
    const size_t end = i + 4;
    // The name must end here: "\temp\x" gives 5, while "\temperature" gives 0 because an "e"
    // follows.
    return end == afterDrive.size() || isSeparator(afterDrive[end]) ? end : 0;
}

} // namespace

std::string tempFolder()
{
    if (const char* tmp = std::getenv("TMPDIR"))
    {
        std::string folder(tmp);
        // Trailing separators go because nativePath appends a remainder that starts with one; a
        // lone "/" is kept.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        struct stat info;
        if (!folder.empty() && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return folder;
    }
    return "/tmp";
}

std::optional<std::string> nativePath(std::string_view programPath)
{
    if (!isValidUtf8(programPath)) return std::nullopt;
    const bool hasDrive =
        programPath.size() >= 2 && isAsciiLetter(programPath[0]) && programPath[1] == ':';
    const std::string_view rest = hasDrive ? programPath.substr(2) : programPath;
    // The drive's colon is already cut off, so a colon found here is refused. The explicit length
    // 6 keeps the null character in the set.
    if (rest.find_first_of(std::string_view(":*?|\"\0", 6)) != std::string_view::npos)
        return std::nullopt;
    // Setting bit 0x20 folds "C" to "c". With the temp folder at "/tmp", "C:\Temp\x" leaves "\x"
    // after the prefix and becomes "/tmp/x"; "D:\a\b" simply becomes "/a/b".
    if (hasDrive && (programPath[0] | 0x20) == 'c')
        if (const size_t length = tempPrefixLength(rest))
            return tempFolder() + withSlashes(rest.substr(length));
    return withSlashes(rest);
}

std::optional<std::string> programPath(std::string_view nativePath)
{
    // A native backslash is refused because it would come back from nativePath as a separator and
    // name another file.
    if (!isValidUtf8(nativePath) ||
        nativePath.find_first_of(std::string_view(":*?|\"\\\0", 7)) != std::string_view::npos)
        return std::nullopt;
    std::string program(nativePath);
    for (char& c : program)
        if (c == '/') c = '\\';
    return program;
}

std::string displayPath(std::string_view programPath)
{
    std::optional<std::string> native = nativePath(programPath);
    return native ? *native : std::string(programPath);
}

namespace
{

struct PluginPlace
{
    std::string folder; // native, without a trailing separator
    bool writable;
};

// Guards the two override values below, so that a reader never pairs one call's folder with
// another call's flag.
std::mutex gPlaceMutex;
std::string gOverrideFolder; // empty: the binary's own folder
bool gOverrideWritable = true;

std::string binaryFolder()
{
    std::string file;
    Dl_info info;
    // The address of this very function identifies the loaded object that holds it. A name without
    // a slash gives no folder to work from, so it is not used.
    if (dladdr(reinterpret_cast<void*>(&binaryFolder), &info) && info.dli_fname &&
        std::strchr(info.dli_fname, '/'))
        file = info.dli_fname;
    else
        file = "/proc/self/exe"; // the main program carries this code
    std::error_code error;
    // Symbolic links are resolved, so the result is the folder of the real binary, not of a link
    // to it.
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    return error ? std::string() : real.parent_path().string();
}

PluginPlace currentPlace()
{
    {
        std::lock_guard<std::mutex> hold(gPlaceMutex);
        // The override's flag is taken as given; the folder's real permissions are not tested.
        if (!gOverrideFolder.empty()) return {gOverrideFolder, gOverrideWritable};
    }
    const std::string folder = pluginFolder();
    // An unknown folder counts as writable, which switches the redirection off.
    return {folder, folder.empty() || access(folder.c_str(), W_OK) == 0};
}

// The data folder's counterpart of a native path below an unwritable plug-in
// folder; empty for any other path.
std::string overlayOf(const std::string& native)
{
    const PluginPlace place = currentPlace();
    if (place.writable || native.empty() || native[0] != '/') return std::string();
    // Lexically normal, so "..", "." and doubled separators cannot escape.
    const std::string normal = std::filesystem::path(native).lexically_normal().string();
    const std::string& folder = place.folder;
    // A matching prefix must end at a component boundary: with folder "/opt/p", "/opt/p/a" matches
    // but "/opt/pq" does not. The root already ends in its separator, so it is exempt.
    if (normal.compare(0, folder.size(), folder) != 0 ||
        (normal.size() > folder.size() && normal[folder.size()] != '/' && folder != "/"))
        return std::string();
    const std::string data = dataFolder();
    if (data.empty()) return std::string();
    std::string sub = normal.substr(folder.size());
    while (!sub.empty() && sub.back() == '/')
        sub.pop_back();
    // Only the root as plug-in folder leaves a remainder without its leading separator, "a" from
    // "/a".
    if (!sub.empty() && sub[0] != '/') sub.insert(sub.begin(), '/');
    return data + sub;
}

bool exists(const std::string& native)
{
    struct stat info;
    // lstat does not follow links, so a dangling link in the data folder still counts as an entry
    // there.
    return lstat(native.c_str(), &info) == 0;
}

// Where a program path is read: its data-folder copy when that exists.
std::optional<std::string> readPlace(const char* path)
{
    if (!path) return std::nullopt;
    std::optional<std::string> native = nativePath(path);
    if (native)
    {
        std::string overlay = overlayOf(*native);
        if (!overlay.empty() && exists(overlay)) return overlay;
    }
    return native;
}

// Where a program path is written: below an unwritable plug-in folder, in the
// data folder, whose folders above the entry are created as needed.
std::optional<std::string> writePlace(const char* path)
{
    if (!path) return std::nullopt;
    std::optional<std::string> native = nativePath(path);
    if (!native) return native;
    std::string overlay = overlayOf(*native);
    if (overlay.empty()) return native;
    std::error_code ignored;
    // Only the folders above the entry are made, so createFolder can still create the last level
    // itself. An error here is left to surface in the operation that follows.
    std::filesystem::create_directories(std::filesystem::path(overlay).parent_path(), ignored);
    return overlay;
}

// pathExists's answer, with the folder flag when present.
int statusOf(const char* path, bool* folder)
{
    const std::optional<std::string> native = readPlace(path);
    if (!native) return 0;
    struct stat info;
    // stat follows links, so a link whose target is missing reports as absent.
    if (stat(native->c_str(), &info) == 0)
    {
        if (folder) *folder = S_ISDIR(info.st_mode);
        return 1;
    }
    switch (errno)
    {
    case ENOENT:
    case ENOTDIR:
        return 0;
    case EACCES:
    case EPERM:
        return -1;
    default:
        return -2;
    }
}

} // namespace

std::string pluginFolder()
{
    // Worked out once, on first use, and kept for the life of the process.
    static const std::string folder = binaryFolder();
    return folder;
}

std::string dataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored and the home folder is tried next. An empty result in the end
    // makes overlayOf give up redirecting.
    if (xdg && xdg[0] == '/') return withSlashes(std::string(xdg) + "/Korbeth");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlashes(std::string(home) + "/.local/share/Korbeth");
    return std::string();
}

void usePluginFolder(const std::string& folder, bool writable)
{
    std::lock_guard<std::mutex> hold(gPlaceMutex);
    gOverrideFolder = folder;
    // overlayOf expects a separator right after the folder's text, so a trailing one must not be
    // part of it.
    while (gOverrideFolder.size() > 1 && gOverrideFolder.back() == '/')
        gOverrideFolder.pop_back();
    gOverrideWritable = writable;
}

std::string currentPluginFolder()
{
    {
        std::lock_guard<std::mutex> hold(gPlaceMutex);
        if (!gOverrideFolder.empty()) return gOverrideFolder;
    }
    return pluginFolder();
}

std::vector<std::string> nativeFolders(std::string_view programFolder)
{
    std::vector<std::string> folders;
    const std::optional<std::string> native = nativePath(programFolder);
    if (!native) return folders;
    const std::string overlay = overlayOf(*native);
    if (!overlay.empty() && exists(overlay)) folders.push_back(overlay);
    // The folder itself is listed without a check that it exists.
    folders.push_back(*native);
    return folders;
}

int pathExists(const char* path)
{
    return statusOf(path, nullptr);
}

bool isFile(const char* path)
{
    bool folder = false;
    return statusOf(path, &folder) == 1 && !folder;
}

bool isFolder(const char* path)
{
    bool folder = false;
    return statusOf(path, &folder) == 1 && folder;
}

bool deleteFile(const char* path)
{
    const std::optional<std::string> native = readPlace(path);
    // isFile comes first because it is false for an unmappable path, which keeps the empty
    // optional from being dereferenced. When a data-folder copy is deleted, an entry of the same
    // name in the plug-in's folder becomes visible again.
    return isFile(path) && unlink(native->c_str()) == 0;
}

bool createFolder(const char* path)
{
    // Only a path known to be present is refused here; after an access or other error the attempt
    // goes on and mkdir decides.
    if (!path || !*path || statusOf(path, nullptr) == 1) return false;
    const std::optional<std::string> native = writePlace(path);
    return native && !native->empty() && mkdir(native->c_str(), 0777) == 0;
}

std::unique_ptr<std::ifstream> openInputStream(const char* path, bool binary)
{
    const std::optional<std::string> native = readPlace(path);
    if (!native) return nullptr;
    const int fd = openRegularFile(native->c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    // The stream opens the very file the check passed, through its descriptor.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // Opening through the descriptor's path gives the stream a descriptor of its own, so fd can be
    // closed straight after.
    auto stream = std::make_unique<std::ifstream>(self, binary ? std::ios::in | std::ios::binary
                                                               : std::ios::in);
    ::close(fd);
    return stream;
}

int openRegularFile(const char* nativePath, int flags, unsigned mode)
{
    if (!nativePath || !*nativePath) return -1;
    // O_NONBLOCK lets a read-only open of a FIFO return without waiting for a writer, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd =
        ::open(nativePath, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    if (fd < 0) return -1;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // A status of -1 stands both for a file that is not regular and for a failed query, so both
    // take the same closing path.
    const int status = regular ? ::fcntl(fd, F_GETFL) : -1;
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::unique_ptr<std::ofstream> openOutputStream(const char* path, bool binary)
{
    const std::optional<std::string> native = writePlace(path);
    if (!native) return nullptr;
    // Opening this way empties an existing file at once; replaceFile is the route that keeps the
    // old content until the new is complete.
    return std::make_unique<std::ofstream>(*native, binary ? std::ios::out | std::ios::binary
                                                           : std::ios::out);
}

std::optional<std::string> nativeReadPath(const char* path)
{
    return readPlace(path);
}

std::optional<std::string> nativeWritePath(const char* path)
{
    return writePlace(path);
}

std::optional<std::string> nativeWriteTarget(const char* path)
{
    if (!path) return std::nullopt;
    std::optional<std::string> native = nativePath(path);
    if (!native) return native;
    std::string overlay = overlayOf(*native);
    return overlay.empty() ? native : std::optional<std::string>(overlay);
}

bool replaceFile(const std::string& nativeFile, std::string_view bytes)
{
    const std::filesystem::path target(nativeFile);
    if (!target.has_filename()) return false;
    // Temporary names begin with '.' and end with random letters.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + "-XXXXXX")).string();
    // mkostemp fills in the X letters in place, so temp then holds the real name. It lies in the
    // target's folder because rename cannot cross file systems.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // The new file keeps the old one's permissions; a first file gets rw-r--r--.
    struct stat old;
    ::fchmod(fd, ::stat(nativeFile.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    bool ok = true;
    while (ok && !bytes.empty())
    {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A short write loops for the remainder; a write of zero bytes counts as failure, so the
        // loop cannot spin forever.
        ok = n > 0;
        if (ok) bytes.remove_prefix(static_cast<size_t>(n));
    }
    // The data is flushed before the rename, so the new name does not appear ahead of its content.
    // The calls stand left of the && so that they run even after a failed write and the descriptor
    // is closed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), nativeFile.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

FolderLock::FolderLock(const std::string& nativeFolder)
{
    // O_DIRECTORY makes the open fail on anything but a folder.
    fd_ = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result;
    do
        result = ::flock(fd_, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        ::close(fd_);
        // held() reads this value, and the destructor then has nothing to close.
        fd_ = -1;
    }
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_); // closing releases the lock
}

} // namespace os
