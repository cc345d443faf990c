// The slot through which the product creates its editor without seeing the
// editor's classes: the plug-in library fills it when it is loaded, before
// any plug-in object exists. Empty, the product has no editor.
#pragma once

class AEffEditor;
class Veltrana_c;

// Creates the editor of plugin; the editor registers itself with it.
using VeltranaEditorCreator = AEffEditor* (*)(Veltrana_c& plugin);

void setVeltranaEditorCreator(VeltranaEditorCreator creator);
VeltranaEditorCreator getVeltranaEditorCreator();
