// The library's resource table while no generated art is built in: empty.
#include "platform/gui/Resources.h"

namespace gui {
ResourceTable builtInResources() { return {}; }
}  // namespace gui
