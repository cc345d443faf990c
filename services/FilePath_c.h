// The path string: every file and folder name travels as a FilePath_c, a
// UTF-8 text in the program's own path form ("\" separators, an optional
// drive such as "D:") plus a flag saying whether it is absolute. Every new
// text from outside is sanitised (characters Windows refuses in file names are
// replaced or removed) and its flag recomputed; copies keep text and flag as
// they are. Native paths enter through os::programPath, never directly, so a
// native name the program's form cannot express is refused rather than
// sanitised into a different file's name.
//
// The free functions that ask the file system about a path live in
// platform/os/FileSystem.h and are offered here under their plain names.
#pragma once

#include "platform/os/FileSystem.h"
#include "services/String_c.h"

#include <string>
#include <string_view>

class FilePath_c
{
public:
    FilePath_c() = default;
    FilePath_c(const std::string& text) { assign(text); }
    FilePath_c(const char* text) { assignText(text); }

    void assign(const std::string& text);
    // A null text gives an empty path.
    void assignText(const char* text);

    bool isAbsolute() const { return absolute_; }
    bool isEmpty() const { return text_.empty(); }
    const char* c_str() const { return text_.c_str(); }
    const std::string& text() const { return text_; }

    // "*", "|", '"', "?" become "_", "/" becomes "\", every ":" from index 2
    // on is removed, and a leading ":" becomes a blank that is trimmed away.
    static std::string sanitize(std::string_view text);
    // Absolute: a letter, ":" and "\" at its start, or "\" followed by more.
    void updateAbsolute();
    bool isDriveRoot() const;

    // The component alone when it is absolute or the folder is empty; else
    // folder and component with one separator between them.
    static FilePath_c join(const FilePath_c& folder, const FilePath_c& component);
    static FilePath_c joinText(const FilePath_c& folder, const char* text);
    // In place: an absolute component replaces the path; any other non-empty
    // one is added after a separator, always added (D:\ and a give D:\\a).
    // The flag stays as it was.
    void append(const FilePath_c& component);
    void append(const std::string& text) { append(FilePath_c(text)); }
    void append(const char* text) { append(FilePath_c(text)); }
    void appendText(const char* text) { append(FilePath_c(text)); }

    // The text after the last separator (empty when the path ends with one).
    FilePath_c fileName() const;
    // The text before the last separator; a drive root gives itself, so does
    // a text without separator; D:\a gives the relative D:.
    FilePath_c parent() const;
    // The text after the last "." (folder names count), without the dot.
    std::string extension() const;
    FilePath_c withoutExtension() const;
    void replaceExtension(const std::string& extension);
    // Every "." before the extension becomes "_"; ends with "." and the extension.
    void flattenDots();
    // This path or one of its parents equals folder (ignoring case); never
    // within a drive root.
    bool isWithin(const FilePath_c& folder) const;
    FilePath_c withoutDrive() const;
    // Absolute paths lose drive and leading separator.
    void makeRelative();
    FilePath_c withoutFirstComponent() const;
    // Relative paths get a leading separator and count as absolute.
    void makeRooted();
    bool containsSeparator() const { return text_.find('\\') != std::string::npos; }

private:
    std::string text_; // always sanitised
    bool absolute_ = false;
};

using os::createFolder;
using os::deleteFile;
using os::isFile;
using os::isFolder;
using os::openInputStream;
using os::openOutputStream;
using os::pathExists;

// A path kept as a string value under the maker's key. Reading sanitises the
// stored text as any assignment does; a missing value leaves an empty path.
bool readRegistryPath(std::string_view name, FilePath_c& path);
bool writeRegistryPath(std::string_view name, const FilePath_c& path);

// Creates every missing level of the path; true when all exist afterwards.
// A drive root gives false.
bool createFolderChain(const FilePath_c& path);
