/*
 * Keeps a path in one text form and cuts, joins and compares it purely as text; only
 * createFolderChain and the registry functions reach outside. New text passes through sanitize and
 * then updateAbsolute, and a path cut or joined from pieces goes through both again. append,
 * replaceExtension, flattenDots, makeRelative and makeRooted instead write parts of the text
 * directly, past both steps.
 */
#include "services/FilePath_c.h"

#include "services/RegistryValues.h"

#include <vector>

namespace
{

constexpr char kSeparator = '\\';

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A letter, ":" and "\" at the start of the text.
bool startsWithDriveRoot(std::string_view text)
{
    return text.size() >= 3 && isAsciiLetter(text[0]) && text[1] == ':' && text[2] == kSeparator;
}

} // namespace

void FilePath_c::assign(const std::string& text)
{
    // The flag is taken from the cleaned text: "/a" first becomes "\a" and only then counts as
    // absolute.
    text_ = sanitize(text);
    updateAbsolute();
}

void FilePath_c::assignText(const char* text)
{
    assign(text ? std::string(text) : std::string());
}

std::string FilePath_c::sanitize(std::string_view text)
{
    String_c clean{std::string(text)};
    for (char& c : clean)
    {
        if (c == '*' || c == '|' || c == '"' || c == '?')
            c = '_';
        else if (c == '/')
            c = kSeparator;
    }
    // Starting at index 2 spares the drive's colon: "C:/a:b?.wav" ends as "C:\ab_.wav".
    clean.replaceAll(":", "", 2);
    if (!clean.empty() && clean[0] == ':')
    {
        clean[0] = ' ';
        clean.trim();
    }
    return clean;
}

void FilePath_c::updateAbsolute()
{
    absolute_ = text_.size() >= 2 && (startsWithDriveRoot(text_) || text_[0] == kSeparator);
}

bool FilePath_c::isDriveRoot() const
{
    return absolute_ && text_.size() == 3 && startsWithDriveRoot(text_);
}

FilePath_c FilePath_c::join(const FilePath_c& folder, const FilePath_c& component)
{
    if (component.absolute_ || folder.isEmpty()) return component;
    if (component.isEmpty()) return folder;
    if (folder.text_.back() == kSeparator) return FilePath_c(folder.text_ + component.text_);
    // The joined text is sanitised again, so "a" and "b:c" give "a\bc": the colon has moved past
    // index 1.
    return FilePath_c(folder.text_ + kSeparator + component.text_);
}

FilePath_c FilePath_c::joinText(const FilePath_c& folder, const char* text)
{
    return join(folder, FilePath_c(text));
}

// Appending "a" to an empty path would give "\a" that still counts as relative, so assign to an
// empty path instead, as createFolderChain does.
void FilePath_c::append(const FilePath_c& component)
{
    if (component.absolute_)
        *this = component;
    else if (!component.isEmpty())
    {
        text_ += kSeparator;
        text_ += component.text_;
    }
}

FilePath_c FilePath_c::fileName() const
{
    const size_t last = text_.rfind(kSeparator);
    if (last == std::string::npos) return *this;
    return FilePath_c(text_.substr(last + 1));
}

FilePath_c FilePath_c::parent() const
{
    if (isDriveRoot() || isEmpty()) return *this;
    const size_t last = text_.rfind(kSeparator);
    if (last == std::string::npos) return *this;
    return FilePath_c(text_.substr(0, last));
}

std::string FilePath_c::extension() const
{
    const size_t dot = text_.rfind('.');
    if (dot == std::string::npos) return std::string();
    return text_.substr(dot + 1);
}

// A dot before the last separator belongs to a folder name, so "D:\v1.2\kick" comes back whole.
FilePath_c FilePath_c::withoutExtension() const
{
    const size_t dot = text_.rfind('.');
    const size_t last = text_.rfind(kSeparator);
    if (dot != std::string::npos && (last == std::string::npos || last < dot))
        return FilePath_c(text_.substr(0, dot));
    return FilePath_c(text_);
}

// Pass the extension without its dot, which is added here.
void FilePath_c::replaceExtension(const std::string& extension)
{
    *this = withoutExtension();
    text_ += '.';
    text_ += extension;
}

void FilePath_c::flattenDots()
{
    // Saved first because the next step cuts it off: "a.b.kit" keeps "kit", "a.b" becomes "a_b",
    // and the result is "a_b.kit".
    const std::string kept = extension();
    *this = withoutExtension();
    for (char& c : text_)
        if (c == '.') c = '_';
    text_ += '.';
    text_ += kept;
}

bool FilePath_c::isWithin(const FilePath_c& folder) const
{
    FilePath_c step = *this;
    // The climb ends when parent no longer changes the text: "D:\Kits\a", "D:\Kits", "D:", then
    // "D:" again. It passes "D:" and not "D:\", which is why a drive root contains nothing below
    // it.
    while (!equalsIgnoreCase(step.text_, folder.text_))
    {
        FilePath_c up = step.parent();
        if (equalsIgnoreCase(up.text_, step.text_)) return false;
        step = std::move(up);
    }
    return true;
}

FilePath_c FilePath_c::withoutDrive() const
{
    if (absolute_ && startsWithDriveRoot(text_) && text_.size() > 2)
        return FilePath_c(text_.substr(2));
    return FilePath_c(text_);
}

void FilePath_c::makeRelative()
{
    if (!absolute_) return;
    // withoutDrive turns "D:\Kits\a" into "\Kits\a" and leaves a rooted path alone, so the
    // character cut here is a separator in both cases.
    text_ = withoutDrive().text_.substr(1);
    absolute_ = false;
}

FilePath_c FilePath_c::withoutFirstComponent() const
{
    FilePath_c relative = *this;
    relative.makeRelative();
    const size_t first = relative.text_.find(kSeparator);
    if (first == std::string::npos) return FilePath_c();
    return FilePath_c(relative.text_.substr(first + 1));
}

void FilePath_c::makeRooted()
{
    if (absolute_) return;
    text_.insert(text_.begin(), kSeparator);
    absolute_ = true;
}

bool createFolderChain(const FilePath_c& path)
{
    if (path.isDriveRoot()) return false;
    const std::string& text = path.text();
    std::string root;
    String_c rest{text};
    if (path.isAbsolute())
    {
        // "D:\Kits\New" splits into the root "D:\" and the rest "Kits\New".
        const bool drive = text.size() > 3 && text[1] == ':';
        root = drive ? text.substr(0, 3) : std::string(1, kSeparator);
        if (drive) rest = text.substr(3);
    }
    std::vector<std::string> components;
    rest.split(components, kSeparator);

    FilePath_c current(root);
    for (const std::string& component : components)
    {
        // A relative chain starts at its first component, not at the root.
        if (current.isEmpty())
            current = FilePath_c(component);
        else
            current.append(component);
        // Stops at the first level that cannot be created; levels made before it stay.
        if (pathExists(current.c_str()) != 1 && !createFolder(current.c_str())) return false;
    }
    return true;
}

bool readRegistryPath(std::string_view name, FilePath_c& path)
{
    std::string text;
    const bool found = readRegistryString(name, text);
    // The result of the read decides, so text left by a failed read is not used.
    path.assign(found ? text : std::string());
    return found;
}

bool writeRegistryPath(std::string_view name, const FilePath_c& path)
{
    return writeRegistryString(name, path.text());
}
