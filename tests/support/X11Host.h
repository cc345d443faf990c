// A host's window under Xvfb for the GUI tests: each fixture starts an X
// server of its own (one per test: ctest runs tests side by side and xdotool
// moves the one pointer of a display), makes a parent window on its own
// connection, opens the plug-in's editor in it through the AEffect and
// sends effEditIdle every 20 ms while xdotool or the test waits.
#pragma once

#include "support/ScopedEnv.h"
#include "platform/vst/VstAbi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace testsupport
{

class XvfbServer
{
public:
    // Starts Xvfb with one screen of the given size and depth; display()
    // is empty when it did not start. With a log path, the server writes
    // there every client that connects.
    XvfbServer(int width = 640, int height = 480, int depth = 24, const std::string& log = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    const std::string& display() const { return name; }

private:
    int pid = -1;
    std::string name;
};

// Opens and closes one connection to display; false when it failed.
bool connectOnce(const std::string& display);

class X11Host
{
public:
    // A parent window of width x height at the screen's corner, on a server
    // of the given depth; DISPLAY names that server while the host lives.
    X11Host(AEffect* effect, int width, int height, int depth = 24);
    ~X11Host();
    bool ready() const { return connection != nullptr; }
    Display* getConnection() const { return connection; }
    unsigned long parent() const { return parentWindow; }

    VstIntPtr openEditor();
    void closeEditor();
    // effEditIdle every 20 ms for ms milliseconds (at least once).
    void idleFor(int ms);
    // Runs xdotool with these arguments (the editor is idled meanwhile),
    // then idles 100 ms more; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args);
    // The host destroys its window (and with it the editor's) without effEditClose.
    void destroyParent();
    // The windows directly inside the parent.
    std::vector<unsigned long> children() const;
    // The parent of window, 0 when the window does not exist.
    unsigned long parentOf(unsigned long window) const;
    // The window's pixels as 0xRRGGBB, row by row, through `import`.
    bool screenshot(unsigned long window, int& width, int& height, std::vector<uint32_t>& rgb);

private:
    AEffect* effect;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<ScopedEnv> displayEnv;
    Display* connection = nullptr;
    unsigned long parentWindow = 0;
};

} // namespace testsupport
