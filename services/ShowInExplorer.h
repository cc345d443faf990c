// Shows a file or folder of the program's own path form selected in the
// desktop's file manager (the product's "show library folder" command).
#pragma once

// False when the path cannot be mapped or no file manager could be started.
bool showInExplorer(const char* path);
