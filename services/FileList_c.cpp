/*
 * Gathers the names in one folder that pass the masks, or its sub-folders, and hands them out
 * sorted ignoring ASCII case. setMasks comes first, because setFolder scans at once with the masks
 * and maximum then in force. scan lets a temporary File_c walk the folder; that object passes
 * names back through addEntry, and scan sorts what was kept. The free find and list functions work
 * on a temporary list and copy the paths out, since entry reuses one result object.
 */
#include "services/FileList_c.h"

#include "services/File_c.h"

#include <algorithm>

namespace
{

// The signed result fixes the order whatever the sign of plain char: 'B' (66) folds to 98, while
// the byte 0xC3 becomes -61 and sorts before it.
signed char foldedByte(char c)
{
    return static_cast<signed char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// A temporary list of folder's files or sub-folders.
void listFolder(FileList_c& list, const FilePath_c& folder, const std::string& masks, bool folders,
                int maximum)
{
    list.setMasks(FileMaskList_c(masks), maximum);
    list.setFolder(folder, folders);
}

template <typename Add> void addEntriesWithFolder(FileList_c& list, Add add)
{
    for (int i = 0; i < list.count(); ++i)
        add(list.entry(i, true));
}

} // namespace

// Must stay a strict ordering for std::sort. "Kick" and "kick 2" agree on the first 4 bytes, so
// the sizes 4 and 6 decide; names differing only in ASCII case count as equal and may come out in
// either order.
bool compareFileNames(const FilePath_c& a, const FilePath_c& b)
{
    const std::string& x = a.text();
    const std::string& y = b.text();
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        const signed char p = foldedByte(x[i]);
        const signed char q = foldedByte(y[i]);
        if (p != q) return p < q;
    }
    return x.size() < y.size();
}

void FileList_c::setMasks(const FileMaskList_c& masks, int maximum)
{
    masks_ = masks;
    maximum_ = maximum;
}

void FileList_c::setFolder(const FilePath_c& folder, bool folders)
{
    if (folder.isEmpty()) return;
    folder_ = folder;
    scan(folders);
}

void FileList_c::scan(bool folders)
{
    entries_.clear();
    if (folder_.isEmpty()) return;
    File_c enumeration;
    enumeration.scanFolder(*this, folder_.c_str(), folders, masks_, maximum_);
    std::sort(entries_.begin(), entries_.end(), compareFileNames);
}

const FilePath_c& FileList_c::entry(int i, bool withFolder)
{
    if (!isValidIndex(i))
        result_ = FilePath_c("empty");
    else if (withFolder && !folder_.isEmpty())
        result_ = FilePath_c::join(folder_, entries_[size_t(i)]);
    else
        result_ = entries_[size_t(i)];
    return result_;
}

const FilePath_c& FileList_c::entryStem(int i)
{
    result_ = isValidIndex(i) ? entries_[size_t(i)].withoutExtension() : FilePath_c();
    return result_;
}

int FileList_c::indexOf(const FilePath_c& name) const
{
    for (int i = 0; i < count(); ++i)
        if (equalsIgnoreCase(entries_[size_t(i)].text(), name.text())) return i;
    return kNotFound;
}

int FileList_c::locate(const FilePath_c& file, bool folders)
{
    if (file.isEmpty()) return kEmptyPath;
    // For D:\Kits\Snare\a.kit with the flag, Snare is sought among the sub-folders of D:\Kits.
    const FilePath_c sought = folders ? file.parent().fileName() : file.fileName();
    const FilePath_c folder = folders ? file.parent().parent() : file.parent();
    // setFolder returns without scanning when the folder is empty, as for the parent of "\a";
    // clearing first keeps indexOf from searching an earlier folder's entries.
    entries_.clear();
    setFolder(folder, folders);
    return indexOf(sought);
}

const FilePath_c& FileList_c::folder()
{
    result_ = folder_;
    return result_;
}

int FileList_c::addExclusion(const char* name)
{
    const int before = exclusionCount_;
    // A fourth name is dropped, and the call then returns 3. Exclusions outlive a rescan, which
    // clears only the entries.
    if (exclusionCount_ < kMaxExclusions) exclusions_[exclusionCount_++] = name;
    return before;
}

void FileList_c::addEntry(const FilePath_c& name)
{
    for (int i = 0; i < exclusionCount_; ++i)
        if (exclusions_[i] && equalsIgnoreCase(name.text(), exclusions_[i])) return;
    entries_.push_back(name);
}

bool findFirstFile(const FilePath_c& folder, FilePath_c& path, const FileMaskList_c& masks,
                   int maximum)
{
    if (folder.isEmpty()) return false;
    // Cleared before the scan so that a failed search leaves no old path behind; folder must
    // therefore be a different object from path.
    path = FilePath_c();
    FileList_c list;
    list.setMasks(masks, maximum);
    list.setFolder(folder, false);
    if (list.count() > 0) path = list.entry(0, true);
    return list.count() > 0;
}

bool findFirstFxpFile(const FilePath_c& folder, FilePath_c& path, int maximum)
{
    return findFirstFile(folder, path, FileMaskList_c("fxp"), maximum);
}

bool findFirstKitFile(const FilePath_c& folder, FilePath_c& path, int maximum)
{
    return findFirstFile(folder, path, FileMaskList_c("kit drm dkt sfz"), maximum);
}

bool findNeighbourFile(bool forward, const FilePath_c& file, FilePath_c& path,
                       const FileMaskList_c& masks, int maximum)
{
    if (file.isEmpty()) return false;
    path = FilePath_c();
    FileList_c list;
    list.setMasks(masks, maximum);
    const int k = list.locate(file, false);
    // With 3 files, going forward from index 2 fails 2 < 2 and path stays empty. The negative
    // codes from locate fail both tests.
    if (forward && k >= 0 && k < list.count() - 1) path = list.entry(k + 1, true);
    if (!forward && k >= 1) path = list.entry(k - 1, true);
    return list.count() > 0;
}

bool listFilesIntoSet(const FilePath_c& folder, const std::string& masks, PathSet& set, int maximum)
{
    set.clear();
    FileList_c list;
    listFolder(list, folder, masks, false, maximum);
    // The set merges paths that differ only in case and applies its own order; the vector versions
    // keep each entry in list order.
    addEntriesWithFolder(list, [&](const FilePath_c& path) { set.insert(path); });
    return true;
}

bool listFoldersIntoSet(const FilePath_c& folder, PathSet& set, int maximum)
{
    set.clear();
    FileList_c list;
    listFolder(list, folder, std::string(), true, maximum);
    addEntriesWithFolder(list, [&](const FilePath_c& path) { set.insert(path); });
    return true;
}

bool listFilesIntoVector(const FilePath_c& folder, const std::string& masks,
                         std::vector<FilePath_c>& list, int maximum)
{
    list.clear();
    FileList_c files;
    listFolder(files, folder, masks, false, maximum);
    addEntriesWithFolder(files, [&](const FilePath_c& path) { list.push_back(path); });
    return true;
}

bool listFoldersIntoVector(const FilePath_c& folder, std::vector<FilePath_c>& list, int maximum)
{
    list.clear();
    FileList_c folders;
    listFolder(folders, folder, std::string(), true, maximum);
    addEntriesWithFolder(folders, [&](const FilePath_c& path) { list.push_back(path); });
    return true;
}
