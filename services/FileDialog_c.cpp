/*
 * Runs the open, save and folder choosers: it turns masks, a description and a title into a
 * request for the platform's presenter and hands back the chosen path, empty when nothing was
 * chosen. The setters and the public fields must be filled in before show, which settles the
 * starting folder first and builds the request from it. That folder comes from the registry under
 * the remember key, or from a start folder resolved against the owner's base folder. A folder
 * newly chosen is stored under the key only when no start folder was set.
 */
#include "services/FileDialog_c.h"

#include "platform/os/FileChooser.h"
#include "platform/os/Presenter.h"
#include "platform/os/Utf16.h"
#include "services/FileDialogOwner.h"
#include "services/File_c.h"
#include "services/MessageBoxes.h"

#include <algorithm>

namespace
{

// At most n bytes of the text, never ending inside a UTF-8 sequence.
std::string cutUtf8(std::string text, size_t n)
{
    if (text.size() <= n) return text;
    // text[n] is the first byte to be dropped; while it is a continuation byte the cut would split
    // a character. With bytes 61 C3 A9 and n = 2, text[2] is A9, so n falls to 1 and only 61
    // stays.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

struct Filter
{
    std::string description;
    std::vector<std::string> masks;
};

// The description keeps what the first mask leaves of the buffer; masks
// follow whole while they fit.
Filter buildFilter(const char* description, const FileMaskList_c& masks)
{
    // Room for the texts: the buffer less the zero after the description
    // and the two closing zeros.
    constexpr size_t kRoom = FileDialog_c::kFilterBytes - 3;
    const size_t first = masks.at(0).size();
    Filter filter;
    filter.description =
        cutUtf8(description ? description : "", first <= kRoom ? kRoom - first : kRoom);
    size_t used = filter.description.size();
    for (int i = 0; i < masks.count(); ++i)
    {
        std::string mask = masks.at(i);
        // Masks after the first cost one byte more for the semicolon that filterBytes puts between
        // them.
        const size_t needed = mask.size() + (filter.masks.empty() ? 0 : 1);
        // Stops at the first mask that does not fit, so shorter ones behind it are left out too.
        if (used + needed > kRoom) break;
        used += needed;
        filter.masks.push_back(std::move(mask));
    }
    return filter;
}

} // namespace

FileDialog_c::FileDialog_c(FileDialogOwner* owner) : owner_(owner) {}

FileDialog_c::~FileDialog_c()
{
    if (!lastFolder_.isEmpty()) writeRegistryPath(rememberKey_, lastFolder_);
}

void FileDialog_c::setRememberKey(const char* key)
{
    // Null keeps the present key.
    if (key) rememberKey_ = key;
}

void FileDialog_c::setStartFolder(const FilePath_c& folder)
{
    // Even an empty path counts as set: the dialog then opens in the owner's base folder and the
    // registry is not read.
    startFolder_ = folder;
}

void FileDialog_c::setMasks(const FileMaskList_c& masks)
{
    masks_.assign(masks);
}

void FileDialog_c::setMaskText(const char* text)
{
    masks_.set(text ? text : "");
}

// Layout: description, zero, masks joined by semicolons, two zeros; buildFilter's limit keeps the
// whole within kFilterBytes.
std::string FileDialog_c::filterBytes() const
{
    const Filter filter = buildFilter(description, masks_);
    std::string bytes = filter.description;
    bytes += '\0';
    for (size_t i = 0; i < filter.masks.size(); ++i)
    {
        if (i > 0) bytes += ';';
        bytes += filter.masks[i];
    }
    bytes.append(2, '\0');
    return bytes;
}

// Only the first mask counts: "*.vkg" gives "vkg", while "*.*" gives none because a wildcard
// cannot be appended to a file name.
std::string FileDialog_c::defaultExtension() const
{
    const std::string mask = masks_.at(0);
    const size_t dot = mask.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = mask.substr(dot + 1);
    if (extension.find_first_of("*?") != std::string::npos) return {};
    return extension;
}

void FileDialog_c::chooseStartingFolder()
{
    lastFolder_ = FilePath_c();
    if (!startFolder_)
    {
        readRegistryPath(rememberKey_, lastFolder_);
        return;
    }
    FilePath_c base = owner_->getDialogBaseFolder();
    FilePath_c rest = *startFolder_;
    // Each step drops a component, so both walks end.
    while (rest.text().starts_with(".."))
    {
        base = base.parent();
        rest = rest.withoutFirstComponent();
    }
    // Must follow the loop above, since ".." also starts with "." and would be dropped here
    // without moving base up. With base A\B, "..\C" ends as A\C.
    while (rest.text().starts_with("."))
        rest = rest.withoutFirstComponent();
    if (!rest.isEmpty()) base.append(rest);
    lastFolder_ = base;
}

FilePath_c FileDialog_c::show()
{
    // Masks are required in folder mode as well.
    if (!owner_ || !masks_.hasTokens()) return FilePath_c();
    chooseStartingFolder();

    os::FileRequest request;
    switch (mode)
    {
    case kOpenFile:
        request.choice = os::FileChoice::Open;
        break;
    case kSaveFile:
        request.choice = os::FileChoice::Save;
        break;
    case kChooseFolder:
        request.choice = os::FileChoice::Folder;
        break;
    default:
        return FilePath_c();
    }
    // Texts that cannot be converted are passed as absent.
    if (title && os::isValidUtf8(title)) request.title = title;
    Filter filter = buildFilter(description, masks_);
    const bool filterValid =
        os::isValidUtf8(filter.description) &&
        std::all_of(filter.masks.begin(), filter.masks.end(),
                    [](const std::string& mask) { return os::isValidUtf8(mask); });
    // Description and masks go together: one text that is not valid UTF-8 leaves the request
    // without a filter.
    if (filterValid)
    {
        request.filterName = std::move(filter.description);
        request.masks = std::move(filter.masks);
    }
    request.defaultExtension = defaultExtension();
    if (!os::isValidUtf8(request.defaultExtension)) request.defaultExtension.clear();
    if (!lastFolder_.isEmpty())
        request.initialFolder = os::nativePath(lastFolder_.text()).value_or(std::string());

    FilePath_c chosen;
    const std::string native = os::currentPresenter().chooseFile(request);
    // A path that programPath cannot convert leaves chosen empty, the same result as a cancelled
    // dialog.
    if (!native.empty())
        if (const std::optional<std::string> program = os::programPath(native))
            chosen = FilePath_c(*program);
    // Any answer but Yes counts as cancelling, so the folder is not stored below either.
    if (mode == kSaveFile && !chosen.isEmpty() && pathExists(chosen.c_str()) == 1 &&
        messageBox(request.title, kOverwriteQuestion, true, false) != os::MessageAnswer::Yes)
        chosen = FilePath_c();

    if (!chosen.isEmpty() && !startFolder_)
    {
        // A file chooser leaves the chosen file's folder behind; a folder
        // choice leaves the folder the dialog opened in.
        if (mode != kChooseFolder)
            lastFolder_ = chosen.parent();
        else if (lastFolder_.isEmpty())
            lastFolder_ = currentFolder();
        writeRegistryPath(rememberKey_, lastFolder_);
    }
    return chosen;
}
