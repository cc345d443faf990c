// The plug-in library hands the product its editor class when it is loaded.
#include "editor/VeltranaEditor_c.h"
#include "product/VeltranaEditorCreator.h"

namespace
{
const bool editorHookedUp = (setVeltranaEditorCreator(&VeltranaEditor_c::create), true);
}
