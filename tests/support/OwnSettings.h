// Home, settings, system-settings and data folders of one test's own, so
// nothing another test or the user left behind (a GUI size, a broken program
// file, a remembered folder) reaches the plug-in.
#pragma once

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace testsupport
{

struct OwnSettings
{
    TempDir temp;
    ScopedEnv home{"HOME", temp.str()};
    ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    ScopedEnv data{"XDG_DATA_HOME", (temp.path() / "data").string()};
};

} // namespace testsupport
