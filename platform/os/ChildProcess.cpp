/*
 * Looks up executables in the search path and runs a program to its end while collecting what it
 * prints. runAndCapture does no lookup of its own, so a bare name goes through findProgram first.
 * The parent drains the pipe before it reaps the child, so the call blocks until the output has
 * ended and the program has exited.
 */
#include "platform/os/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace os
{

std::string findProgram(const std::string& name)
{
    const char* env = std::getenv("PATH");
    std::string_view dirs = env ? env : "/usr/bin:/bin";
    while (!dirs.empty())
    {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // An empty entry, as in "/bin::/usr/bin", is skipped rather than read as the current
        // folder.
        if (!dir.empty())
        {
            std::string candidate = std::string(dir) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        dirs.remove_prefix(colon == std::string_view::npos ? dirs.size() : colon + 1);
    }
    return {};
}

bool runAndCapture(const ArgumentVector& command, std::string& output, size_t maxOutputBytes)
{
    output.clear();
    if (command.empty() || command.front().empty()) return false;
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // The array ends in a null pointer, as exec requires; the other pointers borrow command's
    // strings, which outlive the spawn.
    argv.push_back(nullptr);

    // Close-on-exec, so other children started meanwhile by the host do not
    // inherit the pipe and keep it open.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 does not inherit close-on-exec, so it survives into the
    // program.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0)
    {
        ::close(pipeEnds[0]);
        return false;
    }

    char buffer[4096];
    for (;;)
    {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        // Zero means that no write end is left open, which is why the parent closed its own first.
        if (n <= 0) break;
        // Past the limit the rest is read and dropped, so the child never
        // blocks on a full pipe.
        const size_t room = maxOutputBytes - std::min(maxOutputBytes, output.size());
        output.append(buffer, std::min(room, static_cast<size_t>(n)));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    // Output cut at the limit still counts as success; death by a signal does not.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace os
