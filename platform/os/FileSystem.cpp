#include "platform/os/FileSystem.h"

#include "platform/os/Utf16.h"

#include <cerrno>
#include <cstdlib>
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

std::string withSlashes(std::string_view text)
{
    std::string native(text);
    for (char& c : native)
        if (c == '\\') c = '/';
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
    return end == afterDrive.size() || isSeparator(afterDrive[end]) ? end : 0;
}

} // namespace

std::string tempFolder()
{
    if (const char* tmp = std::getenv("TMPDIR"))
    {
        std::string folder(tmp);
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
    if (rest.find_first_of(std::string_view(":*?|\"\0", 6)) != std::string_view::npos)
        return std::nullopt;
    if (hasDrive && (programPath[0] | 0x20) == 'c')
        if (const size_t length = tempPrefixLength(rest))
            return tempFolder() + withSlashes(rest.substr(length));
    return withSlashes(rest);
}

std::optional<std::string> programPath(std::string_view nativePath)
{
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

// pathExists's answer, with the folder flag when present.
int statusOf(const char* path, bool* folder)
{
    if (!path) return 0;
    const std::optional<std::string> native = nativePath(path);
    if (!native) return 0;
    struct stat info;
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
    return isFile(path) && unlink(nativePath(path)->c_str()) == 0;
}

bool createFolder(const char* path)
{
    if (!path || !*path) return false;
    const std::optional<std::string> native = nativePath(path);
    return native && !native->empty() && mkdir(native->c_str(), 0777) == 0;
}

std::unique_ptr<std::ifstream> openInputStream(const char* path, bool binary)
{
    const std::optional<std::string> native = path ? nativePath(path) : std::nullopt;
    if (!native) return nullptr;
    return std::make_unique<std::ifstream>(*native,
                                           binary ? std::ios::in | std::ios::binary : std::ios::in);
}

std::unique_ptr<std::ofstream> openOutputStream(const char* path, bool binary)
{
    const std::optional<std::string> native = path ? nativePath(path) : std::nullopt;
    if (!native) return nullptr;
    return std::make_unique<std::ofstream>(*native, binary ? std::ios::out | std::ios::binary
                                                           : std::ios::out);
}

} // namespace os
