// Starting other programs: found on $PATH, started from argument vectors
// (never through a shell), their standard input and error on /dev/null.
#pragma once

#include <string>
#include <vector>

namespace os
{

using ArgumentVector = std::vector<std::string>;

// The absolute path of an executable program found on $PATH, or empty.
std::string findProgram(const std::string& name);

// Runs the program at command[0] (an absolute path) with the other entries
// as its arguments and waits for it. Its standard output, up to
// maxOutputBytes, lands in output. True when it ran and exited with status 0.
bool runAndCapture(const ArgumentVector& command, std::string& output,
                   size_t maxOutputBytes = 65536);

} // namespace os
