// Stands in a host kind without a host that names it.
#pragma once

#include "shell/HostIdentity.h"

struct HostIdentityProbe
{
    static void setHostKind(HostIdentity& host, int kind) { host.hostKind = kind; }
};
