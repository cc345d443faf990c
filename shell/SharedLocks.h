// The process-wide locks created when the library is loaded and never
// released: the editors' shared bitmap cache lock and the legacy import
// model's wave-table lock. A failed allocation leaves a pointer null; the
// users then go on without locking.
#pragma once

class Lock_c;

extern Lock_c* const sSharedLock;
extern Lock_c* const sWaveTableLock;
