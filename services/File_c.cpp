/*
 * Reads and writes one file through a C stream, walks folders entry by entry, and offers copy,
 * compare, size and temp-file helpers. A File_c owns two independent resources, the stream and the
 * scan, and its destructor releases both. startScan resolves a folder to one or more native
 * folders, nextRecord walks them in turn, the find methods filter, and scanFolder drives these to
 * fill a FileList_c. The scan position lives in the object, so each File_c runs one scan at a
 * time.
 */
#include "services/File_c.h"

#include "services/FileList_c.h"
#include "services/FileMaskList_c.h"
#include "services/Md5.h"
#include "services/MessageBoxes.h"

#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The program form of the temp folder, ending with its separator.
constexpr const char* kTempFolder = "C:\\temp\\";

FilePath_c pathFromNative(const std::string& native)
{
    const std::optional<std::string> program = os::programPath(native);
    return program ? FilePath_c(*program) : FilePath_c();
}

// Whether the stream holds a size we can read; its size is put in size.
bool streamSize(std::ifstream& stream, int64_t& size)
{
    const std::streamoff start = stream.tellg();
    stream.seekg(0, std::ios::end);
    const std::streamoff end = stream.tellg();
    if (!stream.good() || start < 0 || end < start) return false;
    size = int64_t(end - start);
    // Goes back to the starting position, because filesEqual hashes the same stream after sizing
    // it.
    stream.seekg(start, std::ios::beg);
    return stream.good();
}

// A folder opens as a stream too, but holds no bytes to size or compare.
std::unique_ptr<std::ifstream> openGoodInput(const FilePath_c& path)
{
    if (pathExists(path.c_str()) != 1 || !isFile(path.c_str())) return nullptr;
    std::unique_ptr<std::ifstream> stream = openInputStream(path.c_str(), true);
    return stream && stream->is_open() && stream->good() ? std::move(stream) : nullptr;
}

std::string digestOf(std::ifstream& stream)
{
    Md5 digest;
    char block[1024];
    // The final short read sets the fail state but its bytes still count: 2500 bytes arrive as
    // 1024, 1024 and 452, and gcount keeps stale buffer bytes out of the digest.
    while (stream)
    {
        stream.read(block, sizeof block);
        digest.update(reinterpret_cast<const uint8_t*>(block), size_t(stream.gcount()));
    }
    return digest.hexDigest();
}

} // namespace

bool isSubfolderEntry(const FindRecord& record)
{
    return record.folder && !record.name.empty() && record.name[0] != '.';
}

File_c::~File_c()
{
    close();
    closeScan();
}

bool File_c::open(const char* path, bool forReading, bool binary)
{
    if (!path || !*path) return false;
    const std::optional<std::string> native =
        forReading ? os::nativeReadPath(path) : os::nativeWritePath(path);
    if (!native || native->empty()) return false;
    const int flags = forReading ? O_RDONLY : (O_WRONLY | O_CREAT);
    const int fd = os::openRegularFile(native->c_str(), flags);
    if (fd < 0) return false;
    // Neither the flags above nor fdopen with a "w" mode truncate, so without this step the tail
    // of a longer old file would remain. It runs only once openRegularFile has delivered a
    // descriptor.
    if (!forReading && ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return false;
    }
    const char* mode = forReading ? (binary ? "rb" : "rt") : (binary ? "wb" : "wt");
    handle_ = ::fdopen(fd, mode);
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (!handle_) ::close(fd);
    return handle_ != nullptr;
}

void File_c::close()
{
    if (!handle_) return;
    std::fclose(handle_);
    handle_ = nullptr;
}

// Gives the length without the line ending, -1 without an open file, and -2 at the end, on a read
// error or for bad arguments. A line longer than n - 1 bytes comes in pieces over several calls.
int File_c::readLine(char* buffer, int n)
{
    if (!handle_) return -1;
    if (!buffer || n < 1 || !std::fgets(buffer, n, handle_)) return -2;
    int length = int(std::strlen(buffer));
    if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = 0;
    if (length > 0 && buffer[length - 1] == '\r') buffer[--length] = 0;
    if (length > 0 && buffer[length - 1] == '\n') buffer[--length] = 0;
    return length;
}

// Takes at most 319 bytes a call, so a 400-byte line comes as 319 and 81. An empty line and a
// failure both clear line; only the result, 0 or negative, tells them apart.
int File_c::readLineString(std::string& line)
{
    char buffer[320];
    const int result = readLine(buffer, sizeof buffer);
    if (result > 0)
        line.assign(buffer, size_t(result));
    else
        line.clear();
    return result;
}

int File_c::read(void* buffer, int n)
{
    if (!handle_) return -1;
    if (!buffer || n <= 0) return 0;
    return int(std::fread(buffer, 1, size_t(n), handle_));
}

// The low byte comes first whatever the machine's own order: hex 10 27 00 00 reads as 10000. A
// short read gives -2 and leaves word alone.
int File_c::readInt32(int32_t& word)
{
    if (!handle_) return -1;
    uint8_t bytes[4];
    if (std::fread(bytes, 1, 4, handle_) != 4) return -2;
    word = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                   uint32_t(bytes[3]) << 24);
    return 4;
}

int File_c::write(const void* bytes, int n)
{
    if (!handle_) return -1;
    if (!bytes || n <= 0) return 0;
    return int(std::fwrite(bytes, 1, size_t(n), handle_));
}

int File_c::writeText(const char* text)
{
    if (!handle_) return -1;
    return std::fputs(text ? text : "", handle_);
}

bool File_c::startScan(const char* folderText)
{
    closeScan();
    scanPattern_.reset();
    if (!folderText) return false;
    const String_c pattern(std::string(folderText) + "\\*.*");
    scanPattern_ = pattern.toWide();
    if (!scanPattern_) return false;
    scanFolders_ = os::nativeFolders(folderText);
    return !scanFolders_.empty();
}

void File_c::closeScan()
{
    if (scanDir_) closedir(static_cast<DIR*>(scanDir_));
    scanDir_ = nullptr;
    scanFolders_.clear();
    scanIndex_ = 0;
    scanSeen_.clear();
}

// The next entry of any of the scan's folders; a name the program's form
// cannot express, or one an earlier folder already gave, is passed over.
bool File_c::nextRecord(FindRecord& record)
{
    while (scanIndex_ < scanFolders_.size())
    {
        const std::string& folder = scanFolders_[scanIndex_];
        if (!scanDir_) scanDir_ = opendir(folder.c_str());
        // The 64-bit forms: on 32-bit builds the plain ones fail on large inode numbers.
        const dirent64* entry = scanDir_ ? readdir64(static_cast<DIR*>(scanDir_)) : nullptr;
        // Reached at the end of a folder and also when opendir failed, so a folder that cannot be
        // opened is skipped and the next one tried.
        if (!entry)
        {
            if (scanDir_) closedir(static_cast<DIR*>(scanDir_));
            scanDir_ = nullptr;
            ++scanIndex_;
            continue;
        }
        const std::optional<std::string> name = os::programPath(entry->d_name);
        if (!name) continue;
        bool seen = false;
        for (const std::string& earlier : scanSeen_)
            seen = seen || earlier == *name;
        if (seen) continue;
        if (scanFolders_.size() > 1) scanSeen_.push_back(*name);
        struct stat64 info;
        const std::string native = folder + "/" + entry->d_name;
        // stat64 follows links, so a link to a folder counts as a folder. When it fails, as for a
        // dangling link, the entry is still returned, with size 0.
        const bool known = stat64(native.c_str(), &info) == 0;
        record.folder = known && S_ISDIR(info.st_mode);
        record.sizeBytes = known && !record.folder ? uint64_t(info.st_size) : 0;
        record.name = *name;
        return true;
    }
    return false;
}

int File_c::findFirstFolder(const char* folderText, FindRecord& record)
{
    if (!startScan(folderText)) return -1;
    return findNextFolder(0, record);
}

int File_c::findNextFolder(int handle, FindRecord& record)
{
    if (handle < 0) return -1;
    while (nextRecord(record))
        if (isSubfolderEntry(record)) return 0;
    // Releases the scan as soon as the entries run out; record may then hold an entry that was
    // passed over, so use it only after a result of 0.
    closeScan();
    return -1;
}

int File_c::findFirstMatch(const char* folderText, FindRecord& record, const FileMaskList_c& masks)
{
    if (!startScan(folderText)) return -1;
    return findNextMatch(0, record, masks);
}

int File_c::findNextMatch(int handle, FindRecord& record, const FileMaskList_c& masks)
{
    if (handle < 0) return -1;
    while (nextRecord(record))
        if (matchesMask(masks, FilePath_c(record.name).text())) return 0;
    closeScan();
    return -1;
}

// Masks are bare extensions compared whole: "fxp" accepts "Bass.FXP", but an entry "*.fxp" accepts
// nothing. A list without entries accepts each non-empty name.
bool File_c::matchesMask(const FileMaskList_c& masks, const std::string& name)
{
    if (name.empty()) return false;
    if (!masks.hasTokens()) return true;
    const std::string extension = FilePath_c(name).extension();
    for (int i = 0; i < masks.count(); ++i)
        if (equalsIgnoreCase(extension, masks.at(i))) return true;
    return false;
}

void File_c::scanFolder(FileList_c& list, const char* folderText, bool folders,
                        const FileMaskList_c& masks, int maximum)
{
    FindRecord record;
    int handle =
        folders ? findFirstFolder(folderText, record) : findFirstMatch(folderText, record, masks);
    for (int allowed = maximum; handle != -1; --allowed)
    {
        // With a maximum of 2 and three matches, the third is found with allowed at 0 and dropped;
        // the scan must be closed here because it has not run to its end.
        if (allowed <= 0)
        {
            closeScan();
            break;
        }
        // A name the list excludes still uses up one of the allowed entries.
        list.addEntry(FilePath_c(record.name));
        handle = folders ? findNextFolder(handle, record) : findNextMatch(handle, record, masks);
    }
}

FilePath_c currentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? FilePath_c() : pathFromNative(folder.string());
}

void setCurrentFolder(const FilePath_c& path)
{
    if (path.isEmpty()) return;
    if (const std::optional<std::string> native = os::nativePath(path.text()))
        if (chdir(native->c_str()) != 0) return;
}

// Finds the library or program that contains the address, so pass the address of something defined
// in that module. Links are resolved, which gives the real file's folder.
FilePath_c moduleFolder(const void* addressInModule)
{
    Dl_info info;
    if (!addressInModule || !dladdr(addressInModule, &info) || !info.dli_fname) return FilePath_c();
    // The main program may be named without its folder.
    const std::string file =
        std::strchr(info.dli_fname, '/') ? std::string(info.dli_fname) : "/proc/self/exe";
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    return error ? FilePath_c() : pathFromNative(real.string()).parent();
}

// A relative path lands below kTempFolder, an absolute one stays. path receives the resolved
// target even when opening or writing then fails; bad arguments leave it unchanged.
int writeTempFile(const void* bytes, int n, FilePath_c& path)
{
    if (n < 0 || (n > 0 && !bytes)) return -1;
    FilePath_c target(kTempFolder);
    if (path.isAbsolute())
        target = path;
    else if (!path.isEmpty())
        target.append(path);
    path = target;
    const std::optional<std::string> native = os::nativeWritePath(target.c_str());
    if (!native || native->empty()) return -1;
    const int handle = ::open(native->c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (handle < 0) return -1;
    const ssize_t written = n > 0 ? ::write(handle, bytes, size_t(n)) : 0;
    ::close(handle);
    // A short write counts as failure, though the file stays; n of 0 creates an empty file and
    // gives 0.
    return written == n ? n : -1;
}

void copyFile(const FilePath_c& source, const FilePath_c& target)
{
    if (pathExists(target.c_str()) != 0 || pathExists(source.c_str()) != 1) return;
    std::unique_ptr<std::ifstream> in = openInputStream(source.c_str(), true);
    std::unique_ptr<std::ofstream> out = openOutputStream(target.c_str(), true);
    // Inserting an empty buffer would set the fail state of out, hence the peek; an empty source
    // still gives an empty target, created by opening it.
    if (in && out && in->is_open() && out->is_open() && in->peek() != EOF) *out << in->rdbuf();
}

FilePath_c copyToFolder(const FilePath_c& file, const FilePath_c& folder)
{
    if (file.isEmpty() || folder.isEmpty()) return FilePath_c();
    const FilePath_c target = FilePath_c::join(folder, file.fileName());
    // Without this check, a file copied into its own folder would, once the user agrees, be
    // deleted as the existing target before it is read.
    if (equalsIgnoreCase(target.text(), file.text())) return target;
    if (pathExists(target.c_str()) == 1)
    {
        if (!askYesNoString("Overwrite existing file ?", os::displayPath(target.text())))
            return FilePath_c();
        // Needed because copyFile does nothing while the target exists.
        deleteFile(target.c_str());
    }
    copyFile(file, target);
    return target;
}

FilePath_c buildTargetPath(const FilePath_c& file, const FilePath_c& folder,
                           const std::string& extension, bool flatten)
{
    if (file.isEmpty() || folder.isEmpty()) return FilePath_c();
    FilePath_c name = file.fileName();
    // Flattened before joining so that dots in the folder survive: "a.b.kit" into "E:\v1.2" with
    // "fxp" gives "E:\v1.2\a_b.fxp".
    if (flatten) name.flattenDots();
    FilePath_c result = FilePath_c::join(folder, name);
    if (!extension.empty()) result.replaceExtension(extension);
    return result;
}

void prependFolder(const FilePath_c& folder, FilePath_c& path)
{
    if (!path.isEmpty() && !folder.isEmpty() && !path.containsSeparator())
        path = FilePath_c::join(folder, path);
}

// Sizes are compared first, so files of different length are not read through; equal digests then
// count as equal contents. A file that cannot be opened equals nothing, not even itself.
bool filesEqual(const FilePath_c& a, const FilePath_c& b)
{
    std::unique_ptr<std::ifstream> first = openGoodInput(a);
    std::unique_ptr<std::ifstream> second = first ? openGoodInput(b) : nullptr;
    int64_t firstSize = 0;
    int64_t secondSize = 0;
    if (!second || !streamSize(*first, firstSize) || !streamSize(*second, secondSize) ||
        firstSize != secondSize)
        return false;
    return equalsIgnoreCase(digestOf(*first), digestOf(*second));
}

// -1 stands for a missing or unreadable file or a folder; 0 is a real, empty file.
int64_t fileSize(const FilePath_c& path)
{
    std::unique_ptr<std::ifstream> stream = openGoodInput(path);
    int64_t size = 0;
    return stream && streamSize(*stream, size) ? size : -1;
}
