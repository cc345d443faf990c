// One file dialog: open a file, save a file or choose a folder.
//
// A caller sets title, filter description, masks, mode and either the name
// of the registry value that remembers the last folder or an explicit start
// folder, calls show once and destroys the dialog. The start folder is
// resolved against the owner's library folder ("..\" climbs, ".\" stays).
// The folder the dialog opened in, or the one the chosen file lies in, is
// stored under the remember key when a file is chosen, and again by the
// destructor whenever show found a folder, chosen or not. The process's
// current folder is never changed. The chooser itself is the installed
// presenter's (os::Presenter::chooseFile).
#pragma once

#include "services/FileMaskList_c.h"
#include "services/FilePath_c.h"

#include <optional>
#include <string>

class FileDialogOwner;

class FileDialog_c
{
public:
    enum Mode : int
    {
        kOpenFile = 0,
        kSaveFile = 1,
        kChooseFolder = 2,
    };
    static constexpr int kFilterBytes = 261;
    static constexpr const char* kDefaultKey = "FileDialog";
    static constexpr const char* kOverwriteQuestion = "Overwrite existing file ?";

    explicit FileDialog_c(FileDialogOwner* owner);
    virtual ~FileDialog_c();
    FileDialog_c(const FileDialog_c&) = delete;
    FileDialog_c& operator=(const FileDialog_c&) = delete;

    // The chosen path in the program's form, or an empty path.
    virtual FilePath_c show();
    // Null is ignored.
    virtual void setRememberKey(const char* key);
    virtual void setStartFolder(const FilePath_c& folder);
    virtual void setMasks(const FileMaskList_c& masks);
    // Blank-separated wildcard patterns ("*.vkg *.vkf"); null counts as empty.
    virtual void setMaskText(const char* text);

    // The filter in its system layout: the description, a zero byte, the
    // masks joined by ";", a zero byte and a second zero byte; never more
    // than kFilterBytes. The description is cut so that the first mask fits,
    // and masks that no longer fit are left out whole.
    std::string filterBytes() const;
    // The first mask's extension without the dot ("*.vkg" gives "vkg");
    // empty when it holds a wildcard ("*.*").
    std::string defaultExtension() const;
    const std::string& getRememberKey() const { return rememberKey_; }
    const FilePath_c& getLastFolder() const { return lastFolder_; }

    // Referenced, not copied: the texts must outlive show.
    const char* title = "File Dialog"; // also the caption of the overwrite question
    const char* description = "Any File";
    int mode = kOpenFile;

private:
    void chooseStartingFolder();

    FileMaskList_c masks_{"*.*"};
    std::string rememberKey_ = kDefaultKey;
    std::optional<FilePath_c> startFolder_;
    FilePath_c lastFolder_; // where the dialog opens, and what it stores
    FileDialogOwner* owner_;
};
