/*
 * Stores named values as small files and finds them again. The typed methods pass a kind to read
 * or write, which check or place the matching header line before the data, while fileNameOf maps
 * the value name to its file. A read asks the user folder, then the machine folders in order, and
 * the first file with the right header wins. The object holds only folder paths, with no cache, so
 * each read goes to the files themselves.
 */
#include "platform/os/Registry.h"

#include "platform/os/FileSystem.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os
{

namespace
{

// The newline belongs to the header: read strips exactly this prefix, so the data starts on the
// second line and may hold further newlines or zero bytes.
constexpr std::string_view kStringHeader = "REG_SZ\n";
constexpr std::string_view kDwordHeader = "REG_DWORD\n";

// Far above anything the program stores (a settings block is a few kilobytes);
// a larger file is not one of ours and is not loaded whole.
constexpr int64_t kMaxValueFileBytes = int64_t{64} << 20;

// Escaped names longer than this keep a prefix and a hash, so that the file
// name with the store's temporary suffix stays under the usual 255 bytes.
constexpr size_t kMaxPlainFileName = 200;
// A shortened name is at most 150 + 1 + 16 = 167 bytes: prefix, '~' and sixteen hash digits.
constexpr size_t kHashedPrefix = 150;

std::filesystem::path homeFolder()
{
    // A relative HOME is ignored, since the store would then move with the working directory; the
    // password entry is asked next.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

bool readWholeFile(const std::filesystem::path& file, std::string& out)
{
    // A FIFO or device in place of a value is refused without blocking.
    const int fd = openRegularFile(file.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st
    {
    };
    // The size is checked before the buffer is resized, so an oversized file costs no allocation.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 &&
              static_cast<int64_t>(st.st_size) <= kMaxValueFileBytes;
    if (ok)
    {
        out.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < out.size())
        {
            const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // A file that shrank under us was replaced meanwhile; its old inode is
        // still whole, so a short read only means it was shorter than stat said.
        out.resize(done);
    }
    ::close(fd);
    return ok;
}

bool writeAll(int fd, std::string_view bytes)
{
    // write may take only part of the bytes, so the loop drops what was accepted and offers the
    // rest.
    while (!bytes.empty())
    {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes a rename inside the folder durable. It reports nothing, because the new value is already
// in place by the time it runs.
void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}

// The ranges are spelled out so that the result does not follow the locale. Leaving out '.', '/',
// '%', '@' and '~' keeps a name from forming a path and leaves those characters free for special
// uses in fileNameOf and write.
bool isPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ' ';
}

} // namespace

Registry::Registry(std::filesystem::path userFolder,
                   std::vector<std::filesystem::path> machineFolders)
    : userFolder_(std::move(userFolder)), machineFolders_(std::move(machineFolders))
{
}

Registry Registry::forMaker(std::string_view maker)
{
    const std::filesystem::path sub = std::filesystem::path(maker) / "registry";

    std::filesystem::path configHome;
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && *env == '/')
        configHome = env;
    else
        configHome = homeFolder() / ".config";

    std::vector<std::filesystem::path> machine;
    std::string_view dirs = "/etc/xdg";
    if (const char* env = std::getenv("XDG_CONFIG_DIRS"); env && *env) dirs = env;
    // Takes one entry per round; without a colon, substr yields the rest and the view is emptied.
    // "/a:b:/c" gives stores under /a and /c, and the relative b is skipped.
    while (!dirs.empty())
    {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') machine.push_back(std::filesystem::path(dir) / sub);
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
    }
    return Registry(configHome / sub, std::move(machine));
}

std::string Registry::fileNameOf(std::string_view name)
{
    // No other name maps to "@", since a literal '@' is escaped to %40.
    if (name.empty()) return "@";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string file;
    file.reserve(name.size());
    for (const char ch : name)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (isPlainNameByte(c))
        {
            file += ch;
        }
        else
        {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 15];
        }
    }
    if (file.size() <= kMaxPlainFileName) return file;

    // FNV-1a over the whole name; '~' never appears in a plain escaped name.
    uint64_t hash = 14695981039346656037ull;
    // Hashes the raw name, not the shortened file name, so bytes past the cut still count.
    for (const char ch : name)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    size_t cut = kHashedPrefix;
    // An escape is three bytes, so a '%' in either of the last two places means it is incomplete.
    // With '%' at index 148, the cut goes from 150 to 149 to 148; an escape at 147 to 149 is kept
    // whole.
    while (cut > 0 && (file[cut - 1] == '%' || (cut > 1 && file[cut - 2] == '%')))
        --cut; // never split an escape
    file.resize(cut);
    file += '~';
    for (int shift = 60; shift >= 0; shift -= 4)
        file += kHex[(hash >> shift) & 15];
    return file;
}

bool Registry::read(std::string_view name, Kind kind, std::string& data) const
{
    const std::string file = fileNameOf(name);
    const std::string_view header = kind == Kind::String ? kStringHeader : kDwordHeader;
    // data is assigned only after the header matches, so a failed read leaves the caller's string
    // as it was.
    auto tryFolder = [&](const std::filesystem::path& folder)
    {
        std::string bytes;
        if (!readWholeFile(folder / file, bytes) || !bytes.starts_with(header)) return false;
        data = bytes.substr(header.size());
        return true;
    };
    if (tryFolder(userFolder_)) return true;
    for (const auto& folder : machineFolders_)
        if (tryFolder(folder)) return true;
    return false;
}

bool Registry::write(std::string_view name, Kind kind, std::string_view data) const
{
    std::error_code ec;
    std::filesystem::create_directories(userFolder_, ec);
    if (ec) return false;

    // Temporary names begin with '.', which no value's file name does.
    std::string temp = (userFolder_ / ".write-XXXXXX").string();
    // mkostemp fills in the X's in place, so temp afterwards holds the real name. The file is made
    // in the user folder itself because rename cannot cross file systems.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const std::string_view header = kind == Kind::String ? kStringHeader : kDwordHeader;
    // The sync must come before the rename; otherwise a crash could leave the value's name on a
    // file whose data never reached the disk.
    bool ok = writeAll(fd, header) && writeAll(fd, data) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when writing failed.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), (userFolder_ / fileNameOf(name)).c_str()) == 0;
    if (!ok)
    {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(userFolder_);
    return true;
}

bool Registry::readString(std::string_view name, std::string& out) const
{
    return read(name, Kind::String, out);
}

bool Registry::writeString(std::string_view name, std::string_view text) const
{
    return write(name, Kind::String, text);
}

bool Registry::readDword(std::string_view name, uint32_t& out) const
{
    std::string text;
    if (!read(name, Kind::Dword, text) || text.empty()) return false;
    uint32_t value = 0;
    // from_chars accepts no blanks or sign and reports overflow, and the end check refuses
    // trailing text: "12x" and "4294967296" both fail, leaving out untouched.
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool Registry::writeDword(std::string_view name, uint32_t value) const
{
    return write(name, Kind::Dword, std::to_string(value));
}

} // namespace os
