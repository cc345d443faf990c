// Runs the built command-line host as a user runs it (under the x86 tree's
// emulator where there is one) and keeps what it printed.
#pragma once

#include "support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport
{

inline std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

struct VhostRun
{
    int exitCode = -1;
    std::string out; // standard output
    std::string err; // standard error
};

inline std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

inline VhostRun runVhostSplit(const std::string& arguments)
{
    TempDir dir;
    const std::string out = (dir.path() / "out").string(), err = (dir.path() / "err").string();
    std::string command = std::string(VELTRANA_EMULATOR);
    if (!command.empty()) command += " ";
    command +=
        quoted(VELTRANA_VHOST_PATH) + " " + arguments + " >" + quoted(out) + " 2>" + quoted(err);
    VhostRun run;
    run.exitCode = std::system(command.c_str());
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

} // namespace testsupport
