/*
 * Builds the commands that reveal a path and runs them in a detached process. showInFolder
 * resolves each program and lays out the argument arrays first, then forks twice: the middle child
 * exits at once and is reaped, while the grandchild tries the commands in order. The calling
 * process therefore never learns which command worked.
 */
#include "platform/os/ShowInFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os
{

namespace
{

// Between fork and exec only async-signal-safe calls are made: the host may
// run other threads that hold the allocator's locks.
void quietStdio()
{
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0)
    {
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        // When a standard descriptor was closed, open may return 0, 1 or 2 itself; closing that
        // would undo the redirection.
        if (devNull > 2) ::close(devNull);
    }
}

} // namespace

std::string fileUri(const std::string& nativePath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : nativePath)
    {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain)
        {
            uri += ch;
        }
        else
        {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::vector<ArgumentVector> showInFolderCommands(const std::string& nativePath)
{
    std::string item = nativePath;
    // With its trailing slash, "/a/b/" would have "/a/b" as parent path; trimmed, it gives "/a".
    // The size check keeps "/" itself.
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    std::string folder = std::filesystem::path(item).parent_path().string();
    if (folder.empty()) folder = "/";
    return {
        {"dbus-send", "--session", "--print-reply", "--reply-timeout=3000",
         "--dest=org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
         "org.freedesktop.FileManager1.ShowItems", "array:string:" + fileUri(item), "string:"},
        {"xdg-open", folder},
    };
}

bool showInFolder(const std::string& nativePath)
{
    // Everything the children need is built here, before forking.
    std::vector<ArgumentVector> commands;
    for (ArgumentVector& command : showInFolderCommands(nativePath))
    {
        std::string program = findProgram(command.front());
        if (program.empty()) continue;
        command.front() = std::move(program);
        commands.push_back(std::move(command));
    }
    if (commands.empty()) return false;
    // These pointers lead into the strings held by commands, which must not be changed or moved
    // from here until the exec calls. execve needs the closing null.
    std::vector<std::vector<char*>> argvs;
    for (ArgumentVector& command : commands)
    {
        std::vector<char*>& argv = argvs.emplace_back();
        for (std::string& arg : command)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
    }

    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0)
    {
        // The grandchild is adopted by init when this child exits at once.
        if (::fork() != 0) ::_exit(0);
        ::setsid();
        quietStdio();
        // Every command but the last runs in a child of its own so that its exit status can be
        // checked; the last one replaces the grandchild. With a single command the loop does not
        // run.
        for (size_t i = 0; i + 1 < argvs.size(); ++i)
        {
            const pid_t attempt = ::fork();
            if (attempt == 0)
            {
                ::execve(argvs[i][0], argvs[i].data(), environ);
                ::_exit(127);
            }
            int status = 0;
            // --print-reply makes dbus-send wait for the answer, so status 0 means the file
            // manager accepted the call.
            if (attempt > 0 && ::waitpid(attempt, &status, 0) == attempt && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
                ::_exit(0);
        }
        ::execve(argvs.back()[0], argvs.back().data(), environ);
        ::_exit(127);
    }
    int status = 0;
    // Only the short-lived middle child is awaited, so this returns quickly; a signal just repeats
    // the wait.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return true;
}

} // namespace os
