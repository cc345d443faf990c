// The plug-in library hands the product its legacy importer when it is
// loaded. Every program built on the library (tests, tools, benchmarks)
// compiles this file in too, so its product imports as the plug-in does.
#include "import/ImportSourceModel.h"
#include "product/ForeignSoundImport.h"

namespace
{
const bool importHookedUp = (setForeignSoundImportMaker(&ImportSourceModel::make), true);
}
