// What a file dialog asks of the plug-in object it belongs to: the folder
// that relative start folders are resolved against. The plug-in object
// implements it.
#pragma once

#include "services/FilePath_c.h"

class FileDialogOwner
{
public:
    // The library folder of the system settings (loaded first when needed).
    virtual FilePath_c getDialogBaseFolder() = 0;

protected:
    ~FileDialogOwner() = default;
};
