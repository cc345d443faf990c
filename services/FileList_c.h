// The names of one folder, its files passing a list of extensions or its
// sub-folders, in a fixed case-insensitive order: the program lists, the
// wave and filter-shape tables and the next/previous file buttons.
//
// A scan takes at most the maximum entries in the system's order, then
// sorts; the maximum is -1 until set, so an unprepared list stays empty.
#pragma once

#include "services/FileMaskList_c.h"
#include "services/FilePath_c.h"

#include <set>
#include <string>
#include <vector>

// a sorts before b: bytes folded to lower case (ASCII letters) compared as
// signed values, so non-ASCII bytes come first; a prefix sorts first.
bool compareFileNames(const FilePath_c& a, const FilePath_c& b);

class FileList_c
{
public:
    static constexpr int kNotFound = -3;
    static constexpr int kEmptyPath = -4;

    FileList_c() = default;

    // Copies the masks (bare extensions) and sets the maximum; no scan.
    void setMasks(const FileMaskList_c& masks, int maximum);
    // Ignored for an empty path; else stores the folder and scans.
    void setFolder(const FilePath_c& folder, bool folders);
    // Rebuilds the entries: sub-folders with the flag, else files.
    void scan(bool folders);

    int count() const { return int(entries_.size()); }
    int getMaximum() const { return maximum_; }
    bool isValidIndex(int i) const { return i >= 0 && i < count(); }
    // Entry i, with the folder in front when asked; "empty" when out of
    // range. The reference holds until the next entry, entryStem or folder call.
    const FilePath_c& entry(int i, bool withFolder);
    // Entry i without its extension; empty when out of range.
    const FilePath_c& entryStem(int i);
    // The first entry equal ignoring case, kNotFound when none.
    int indexOf(const FilePath_c& name) const;
    // The index of the file (with the flag: of its folder among its sibling
    // folders) after a fresh scan of its folder; kEmptyPath or kNotFound.
    int locate(const FilePath_c& file, bool folders);
    const FilePath_c& folder();

    // Keeps the text by reference; at most 3. The count before the call.
    int addExclusion(const char* name);
    // Appends the name unless it equals an excluded name ignoring case.
    void addEntry(const FilePath_c& name);

private:
    static constexpr int kMaxExclusions = 3;

    int maximum_ = -1;
    std::vector<FilePath_c> entries_;
    FilePath_c result_;
    FilePath_c folder_;
    FileMaskList_c masks_;
    int exclusionCount_ = 0;
    const char* exclusions_[kMaxExclusions] = {};
};

// Paths ordered ignoring case.
struct PathLessIgnoreCase
{
    bool operator()(const FilePath_c& a, const FilePath_c& b) const
    {
        return lessIgnoreCase(a.text(), b.text());
    }
};
using PathSet = std::set<FilePath_c, PathLessIgnoreCase>;

// The first file of the folder (with its folder) into path; false when none.
// An empty folder gives false and leaves path as it was.
bool findFirstFile(const FilePath_c& folder, FilePath_c& path, const FileMaskList_c& masks,
                   int maximum);
bool findFirstFxpFile(const FilePath_c& folder, FilePath_c& path, int maximum);
// The first drive-kit file of another product.
bool findFirstKitFile(const FilePath_c& folder, FilePath_c& path, int maximum);
// The next (forward) or previous file of file's folder into path, or an empty
// path at either end; true when the folder lists any file.
bool findNeighbourFile(bool forward, const FilePath_c& file, FilePath_c& path,
                       const FileMaskList_c& masks, int maximum);
// Every entry with its folder; always true.
bool listFilesIntoSet(const FilePath_c& folder, const std::string& masks, PathSet& set,
                      int maximum);
bool listFoldersIntoSet(const FilePath_c& folder, PathSet& set, int maximum);
bool listFilesIntoVector(const FilePath_c& folder, const std::string& masks,
                         std::vector<FilePath_c>& list, int maximum);
bool listFoldersIntoVector(const FilePath_c& folder, std::vector<FilePath_c>& list, int maximum);
