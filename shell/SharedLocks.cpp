/*
 * Creates both locks at static initialisation; the header's extern gives the const pointers
 * external linkage.
 */
#include "shell/SharedLocks.h"

#include "core/Lock_c.h"

#include <new>

Lock_c* const sSharedLock = new (std::nothrow) Lock_c;
Lock_c* const sWaveTableLock = new (std::nothrow) Lock_c;
