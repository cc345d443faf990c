// Process-wide values created when the library is loaded, before any plug-in
// object: the empty path passed where an operation needs a path but has none,
// and the constants shared by the legacy import model.
#pragma once

class FilePath_c;

// An empty path, never changed.
const FilePath_c& emptyPath();

// 1/512, computed at load.
extern const float kOneOver512;
