/*
 * The local static is built on first use, so other load-time initialisers can call emptyPath in
 * any order.
 */
#include "services/StartupGlobals.h"

#include "services/FilePath_c.h"

const FilePath_c& emptyPath()
{
    static const FilePath_c path;
    return path;
}

namespace
{
[[maybe_unused]] const FilePath_c& sLoadTimeEmptyPath = emptyPath();
} // namespace

const float kOneOver512 = 1.0f / 512.0f;
