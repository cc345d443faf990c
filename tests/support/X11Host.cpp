/*
 * Runs a virtual X server, puts a parent window on it and drives a plug-in's editor in that window
 * through the AEffect dispatcher. Construction goes server, DISPLAY, connection, window, and stops
 * at the first step that fails; destruction goes backwards. Input and screenshots come from the
 * command-line tools xdotool and import, started as child processes. While such a tool runs, the
 * editor is kept idling on the calling thread, so it can react in the meantime.
 */
#include "support/X11Host.h"

#include "support/TempDir.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testsupport
{

namespace
{

// Starts a program found on PATH and returns its pid, or -1 if it could not be started. The child
// inherits the current environment, DISPLAY included, and the caller has to wait for it.
int spawn(const std::vector<std::string>& args, const std::string& errorLog = {})
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Quiet children: the test's output stays readable.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errorLog.empty())
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

// The server picks a free display number itself and writes it to the pipe, so servers running side
// by side do not collide. If no number arrives, the name stays empty.
XvfbServer::XvfbServer(int width, int height, int depth, const std::string& log)
{
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    // -noreset: a connection made while the server resets after its last
    // client left would fail.
    std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                  "-nolisten", "tcp",        "-noreset",
                                  "-screen",   "0",          screen};
    if (!log.empty()) args.insert(args.end(), {"-audit", "2"});
    pid = spawn(args, log);
    // With this copy of the write end closed, read reports end of file if the server exits before
    // it has sent a number.
    close(fds[1]);
    if (pid > 0)
    {
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Reads one byte at a time up to the newline, so "99\n" gives ":99". The short poll lets
        // the deadline be checked about every 100 ms while nothing arrives.
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        if (!number.empty()) name = ":" + number;
    }
    close(fds[0]);
}

XvfbServer::~XvfbServer()
{
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // Waiting reaps the child and makes sure the server is gone when the destructor returns.
    waitpid(pid, &status, 0);
}

bool connectOnce(const std::string& display)
{
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

X11Host::X11Host(AEffect* effect, int width, int height, int depth) : effect(effect)
{
    // The screen is at least 320 x 240, even when the parent window asked for is smaller.
    server = std::make_unique<XvfbServer>(std::max(width, 320), std::max(height, 240), depth);
    if (server->display().empty()) return;
    displayEnv = std::make_unique<ScopedEnv>("DISPLAY", server->display());
    connection = XOpenDisplay(server->display().c_str());
    if (!connection) return;
    parentWindow = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0,
                                       unsigned(width), unsigned(height), 0, 0, 0);
    XMapWindow(connection, parentWindow);
    // The editor may use a connection of its own, so the server must have handled the window's
    // creation before its id is passed on.
    XSync(connection, False);
}

X11Host::~X11Host()
{
    // The connection goes before the server: Xlib's default handler ends the process when it finds
    // a connection broken.
    if (connection)
    {
        if (parentWindow) XDestroyWindow(connection, parentWindow);
        XCloseDisplay(connection);
    }
    displayEnv.reset();
    server.reset();
}

VstIntPtr X11Host::openEditor()
{
    // The pointer argument carries the window's id as a number, not an address.
    return effect->dispatcher(effect, effEditOpen, 0, 0,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(parentWindow)), 0);
}

void X11Host::closeEditor()
{
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0);
}

void X11Host::idleFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The body runs before the time is checked, so even 0 ms gives the editor one idle call.
    do
    {
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
}

bool X11Host::xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const int pid = spawn(command);
    if (pid <= 0) return false;
    int status = 0;
    for (;;)
    {
        // A blocking wait would stop the editor's idle calls; WNOHANG returns 0 while the tool
        // still runs.
        const int done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return false;
        idleFor(20);
    }
    // The tool's events may still be on their way when it exits, so the editor gets a little
    // longer to handle them.
    idleFor(100);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void X11Host::destroyParent()
{
    if (!parentWindow) return;
    XDestroyWindow(connection, parentWindow);
    XSync(connection, False);
    // The zero keeps a second call, and the destructor, from destroying the window again.
    parentWindow = 0;
}

std::vector<unsigned long> X11Host::children() const
{
    std::vector<unsigned long> result;
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    // The ids come in stacking order, bottom window first; if the query fails, the result is
    // empty.
    if (XQueryTree(connection, parentWindow, &root, &parent, &list, &count))
    {
        for (unsigned int i = 0; i < count; ++i)
            result.push_back(list[i]);
        if (list) XFree(list);
    }
    return result;
}

unsigned long X11Host::parentOf(unsigned long window) const
{
    // The window may already be gone, and Xlib's default error handler would end the process. The
    // quiet one lets the query fail, which gives 0.
    auto quiet = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window root = 0, parent = 0, *list = nullptr;
    unsigned int count = 0;
    const Status ok = XQueryTree(connection, window, &root, &parent, &list, &count);
    // Brings in errors still outstanding while the quiet handler is installed.
    XSync(connection, False);
    XSetErrorHandler(quiet);
    if (list) XFree(list);
    return ok ? parent : 0;
}

bool X11Host::screenshot(unsigned long window, int& width, int& height, std::vector<uint32_t>& rgb)
{
    TempDir dir;
    const std::string path = (dir.path() / "shot.ppm").string();
    const int pid =
        spawn({"import", "-window", std::to_string(window), "-depth", "8", "ppm:" + path});
    if (pid <= 0) return false;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        idleFor(20);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels; left unread, it would
    // shift every colour by one byte.
    in.get();
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0) return false;
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!in) return false;
    rgb.resize(size_t(width) * size_t(height));
    // Packs each pixel as 0xRRGGBB: the bytes 255, 128, 0 become 0xFF8000.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] =
            (uint32_t(bytes[3 * i]) << 16) | (uint32_t(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
    return true;
}

} // namespace testsupport
