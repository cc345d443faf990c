/*
 * Maps the program path to its native form before asking the desktop to show it.
 */
#include "services/ShowInExplorer.h"

#include "platform/os/FileSystem.h"
#include "platform/os/ShowInFolder.h"

bool showInExplorer(const char* path)
{
    if (!path || !*path) return false;
    const auto native = os::nativePath(path);
    return native && os::showInFolder(*native);
}
