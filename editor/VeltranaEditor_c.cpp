/*
 * Creates the plug-in's editor, loads its pictures and opens its window. The constructor loads the
 * images once, in the order of imageIds(), and getImage() relies on that shared order to turn a
 * resource id into a position. openEditor() then builds the frames and controls and fills them
 * with the current values. Later parameter changes pass through updateParameter() to the base
 * class.
 */
#include "editor/VeltranaEditor_c.h"

#include "product/Veltrana_c.h"

#include <algorithm>

namespace
{

// The layout's images, in ranges of resource ids (first, last).
constexpr int kImageRanges[][2] = {
    {1, 4},     {9, 9},     {14, 19},   {21, 21},   {24, 26},   {28, 29},   {31, 36},
    {38, 42},   {44, 44},   {49, 64},   {70, 71},   {75, 77},   {81, 88},   {91, 93},
    {98, 103},  {105, 129}, {131, 134}, {137, 161}, {163, 163}, {165, 170}, {173, 173},
    {176, 180}, {182, 184}, {186, 189}, {192, 192}, {195, 199}};

// Ranges include both ends, so {14, 19} yields six ids. Ids beyond kImageCount are dropped, and
// places left over stay zero.
std::array<int, VeltranaEditor_c::kImageCount> listImageIds()
{
    std::array<int, VeltranaEditor_c::kImageCount> ids{};
    size_t n = 0;
    for (const auto& range : kImageRanges)
        for (int id = range[0]; id <= range[1] && n < ids.size(); ++id)
            ids[n++] = id;
    return ids;
}

} // namespace

const std::array<int, VeltranaEditor_c::kImageCount>& VeltranaEditor_c::imageIds()
{
    static const std::array<int, kImageCount> ids = listImageIds();
    return ids;
}

VeltranaEditor_c::VeltranaEditor_c(Synth* synth)
    : SynthEditor_c(synth, kTags, kViewSlots, kMainBitmap, -1, true),
      product(dynamic_cast<Veltrana_c*>(synth))
{
    resetControlTables();
    textColour = {232, 231, 226, 255};
    loadBitmaps();
}

VeltranaEditor_c::~VeltranaEditor_c() = default;

AEffEditor* VeltranaEditor_c::create(Veltrana_c& plugin)
{
    return new VeltranaEditor_c(&plugin);
}

void VeltranaEditor_c::loadBitmaps()
{
    for (size_t i = 0; i < images.size(); ++i)
        images[i] = loadBitmap(imageIds()[i]);
}

VSTGUI::CBitmap* VeltranaEditor_c::getImage(int id) const
{
    const auto& ids = imageIds();
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? nullptr : images[static_cast<size_t>(it - ids.begin())];
}

bool VeltranaEditor_c::openEditor(void* window)
{
    if (!product || !product->lifeCycle().hasResources()) return false;
    if (!SynthEditor_c::openEditor(window) || !frame) return false;
    // Holds the busy state until the function returns, over building and first refresh alike.
    LifeCycle::HostBusyScope busy(product->lifeCycle());
    buildFrames();
    // Has to come after buildFrames() and before the refreshes, since refreshMatrixRows() does
    // nothing while it is false.
    controlsBuilt = true;
    refreshExtraDisplays();
    refreshMatrixRows();
    requestFullRefresh();
    refreshAllParameters();
    return true;
}

void VeltranaEditor_c::updateParameter(int tag, bool fromIdle)
{
    // A changed modulation destination also affects the extra displays, so they are refreshed
    // before the base class handles the tag.
    if (tag >= kFirstModDestTag && tag < kFirstModDestTag + kModDestTags) refreshExtraDisplays();
    SynthEditor_c::updateParameter(tag, fromIdle);
}

void VeltranaEditor_c::swapMainFrames()
{
    // The product shows its setup page instead of a second main frame.
    if (!product) return;
    product->parameterService().setParameterInt(kSetupVisibleTag, 1);
    product->parameterService().setParameterInt(kEditPageTag, 1);
    product->editorConnection().refreshEditor();
}
