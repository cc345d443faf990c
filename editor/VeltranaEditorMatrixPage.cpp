// The modulation matrix's rows, twelve per page.
#include "editor/VeltranaEditor_c.h"

void VeltranaEditor_c::seamBuildMatrixPage(CModulFrameKb* matrixFrame, int page)
{
    (void)matrixFrame;
    (void)page;
}
