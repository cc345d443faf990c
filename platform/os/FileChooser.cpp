/*
 * Turns a file request into command lines for two chooser programs, runs the first one installed
 * and checks its answer. Each builder translates the same request into its program's own options.
 * runFileChooser swaps the bare program name for the path that findProgram returns, since the
 * runner does no lookup, then reduces the captured output to one path or an empty string.
 */
#include "platform/os/FileChooser.h"

#include <algorithm>

namespace os
{

namespace
{

std::string joinMasks(const std::vector<std::string>& masks)
{
    std::string joined;
    for (const std::string& mask : masks)
    {
        if (!joined.empty()) joined += ' ';
        joined += mask;
    }
    return joined;
}

// zenity's filter is "name | patterns" and kdialog's "patterns|name": a
// bar inside the name would split it.
std::string filterName(const FileRequest& request)
{
    std::string name = request.filterName;
    std::replace(name.begin(), name.end(), '|', '/');
    return name;
}

ArgumentVector zenityCommand(const FileRequest& request)
{
    ArgumentVector command{"zenity", "--file-selection"};
    // Open adds no option of its own, being what zenity does by default.
    if (request.choice == FileChoice::Save) command.push_back("--save");
    if (request.choice == FileChoice::Folder) command.push_back("--directory");
    if (!request.title.empty()) command.push_back("--title=" + request.title);
    // A trailing separator opens the folder itself rather than naming a file in it.
    if (!request.initialFolder.empty())
        command.push_back("--filename=" + request.initialFolder +
                          (request.initialFolder.back() == '/' ? "" : "/"));
    if (request.choice != FileChoice::Folder && !request.masks.empty())
    {
        const std::string name = filterName(request);
        // Name "Envelope Parameters" with mask "*.mod" gives "--file-filter=Envelope Parameters |
        // *.mod"; without a name only the patterns remain.
        command.push_back("--file-filter=" + (name.empty() ? "" : name + " | ") +
                          joinMasks(request.masks));
    }
    return command;
}

ArgumentVector kdialogCommand(const FileRequest& request)
{
    ArgumentVector command{"kdialog"};
    if (!request.title.empty())
    {
        command.push_back("--title");
        command.push_back(request.title);
    }
    switch (request.choice)
    {
    case FileChoice::Open:
        command.push_back("--getopenfilename");
        break;
    case FileChoice::Save:
        command.push_back("--getsavefilename");
        break;
    case FileChoice::Folder:
        command.push_back("--getexistingdirectory");
        break;
    }
    // The start folder is positional and the filter follows it, so something must stand here even
    // when no folder was asked for.
    command.push_back(request.initialFolder.empty() ? "." : request.initialFolder);
    if (request.choice != FileChoice::Folder && !request.masks.empty())
    {
        const std::string name = filterName(request);
        // The same filter reads "*.mod|Envelope Parameters" here, patterns first.
        command.push_back(joinMasks(request.masks) + (name.empty() ? "" : "|" + name));
    }
    return command;
}

} // namespace

std::vector<ArgumentVector> fileChooserCommands(const FileRequest& request)
{
    return {zenityCommand(request), kdialogCommand(request)};
}

std::string runFileChooser(const FileRequest& request)
{
    for (ArgumentVector& command : fileChooserCommands(request))
    {
        std::string program = findProgram(command.front());
        if (program.empty()) continue;
        command.front() = std::move(program);
        std::string chosen;
        // A cancelled or failed chooser ends the request; the next program is tried only when this
        // one is not installed.
        if (!runAndCapture(command, chosen) || chosen.empty()) return {};
        if (chosen.back() == '\n') chosen.pop_back();
        // One line holds one path; anything else is not an answer.
        if (chosen.empty() || chosen.find('\n') != std::string::npos ||
            chosen.find('\0') != std::string::npos)
            return {};
        if (request.choice == FileChoice::Save && !request.defaultExtension.empty())
        {
            // The dot is sought in the last path component only: with "mod" as the default,
            // "/a.b/take" becomes "/a.b/take.mod", while "/a/take.x" stays as it is.
            const size_t slash = chosen.rfind('/');
            const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
            if (nameStart < chosen.size() && chosen.find('.', nameStart) == std::string::npos)
                chosen += "." + request.defaultExtension;
        }
        return chosen;
    }
    return {};
}

} // namespace os
