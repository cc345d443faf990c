// The file handle: owns one buffered file opened from a program path, reads
// and writes bytes, 32-bit words and text lines, and reports failures as small
// negative numbers (-1 no file open, -2 end of file or read error). The same
// object runs the folder enumerations of the sorted file lists.
//
// Beside it: the folder utilities and the whole-file operations (copy, copy
// into a folder with an overwrite question, compare, size).
#pragma once

#include "services/FilePath_c.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class FileList_c;
class FileMaskList_c;

// One entry of a folder enumeration; the name is in the program's form.
struct FindRecord
{
    bool folder = false;
    uint64_t sizeBytes = 0;
    std::string name;
};

// A folder whose name does not begin with ".".
bool isSubfolderEntry(const FindRecord& record);

class File_c
{
public:
    File_c() = default;
    ~File_c();
    File_c(const File_c&) = delete;
    File_c& operator=(const File_c&) = delete;

    // False for an empty or unmappable path or a failed open.
    bool open(const char* path, bool forReading, bool binary);
    bool openForReading(const char* path) { return open(path, true, true); }
    bool openForWriting(const char* path) { return open(path, false, true); }
    void close();
    bool isOpen() const { return handle_ != nullptr; }

    // Reads at most n - 1 bytes up to the next line feed and strips the line
    // end (LF or CR LF). The length left, -1 no file open, -2 end of file.
    int readLine(char* buffer, int n);
    // readLine through a 320-byte buffer: longer lines arrive in pieces.
    int readLineString(std::string& line);
    // Bytes read, -1 no file open.
    int read(void* buffer, int n);
    // Four bytes as a little-endian word: 4, -2 when fewer were left, -1 no file open.
    int readInt32(int32_t& word);
    // Bytes written, -1 no file open.
    int write(const void* bytes, int n);
    // Non-negative on success, -1 no file open.
    int writeText(const char* text);

    // One-level enumeration of a program folder, feeding list.addEntry with
    // at most maximum names (sub-folders, or files passing the masks).
    void scanFolder(FileList_c& list, const char* folderText, bool folders,
                    const FileMaskList_c& masks, int maximum);
    // Enumeration steps: a handle (0) while entries come, -1 when exhausted
    // (the enumeration is closed then).
    int findFirstFolder(const char* folderText, FindRecord& record);
    int findNextFolder(int handle, FindRecord& record);
    int findFirstMatch(const char* folderText, FindRecord& record, const FileMaskList_c& masks);
    int findNextMatch(int handle, FindRecord& record, const FileMaskList_c& masks);
    void closeScan();
    // An empty name fails; no masks pass everything; else the extension
    // must equal a mask ignoring case.
    static bool matchesMask(const FileMaskList_c& masks, const std::string& name);

private:
    bool startScan(const char* folderText);
    bool nextRecord(FindRecord& record);

    std::FILE* handle_ = nullptr;
    std::unique_ptr<char16_t[]> scanPattern_;
    // The native folders of the enumeration (data-folder copy first), the
    // one being read and the names already given.
    std::vector<std::string> scanFolders_;
    size_t scanIndex_ = 0;
    void* scanDir_ = nullptr;
    std::vector<std::string> scanSeen_;
};

// The process's current folder; empty on failure.
FilePath_c currentFolder();
// Does nothing for an empty path.
void setCurrentFolder(const FilePath_c& path);
// The folder of the binary holding the address (the plug-in's .so for its
// own code); empty on failure.
FilePath_c moduleFolder(const void* addressInModule);
// Writes n bytes into path: as given when absolute, else below the temp
// folder; the path written is stored back. n, or -1 on failure.
int writeTempFile(const void* bytes, int n, FilePath_c& path);

// Copies only when the target is absent and the source present.
void copyFile(const FilePath_c& source, const FilePath_c& target);
// Copies file into folder, asking before replacing an existing file. The
// target, or empty when either path is empty or replacing was declined.
FilePath_c copyToFolder(const FilePath_c& file, const FilePath_c& folder);
FilePath_c buildTargetPath(const FilePath_c& file, const FilePath_c& folder,
                           const std::string& extension, bool flatten);
// Puts folder in front of a bare name.
void prependFolder(const FilePath_c& folder, FilePath_c& path);
// Both files exist and hold the same bytes (size, then MD5 digest).
bool filesEqual(const FilePath_c& a, const FilePath_c& b);
// Size in bytes, -1 when absent or unreadable.
int64_t fileSize(const FilePath_c& path);
