// The sound mapper's entry: a foreign record goes to the module of its type
// code, is read into that module's parameter set and translated; every
// problem the translation meets is one line of "Mapper.log".
#include "import/ImportSourceModel.h"

#include "platform/os/Clock.h"
#include "platform/os/FileSystem.h"
#include "platform/os/NumberText.h"
#include "product/Veltrana_c.h"
#include "services/FilePath_c.h"
#include "core/ParaSet_c.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace
{

constexpr const char* kLogFileName = "Mapper.log";

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int ImportSourceModel::mapForeignSound(uint32_t tag, int order, const uint8_t* data, int size,
                                       int part)
{
    if (!bound || !data || size < ParaSet_c::kHeaderBytes) return -1;
    // The codes are distinct; the order of the tests is the model's.
    if (tag == glo.getTypeId()) return mapPatchGlobals(data, size, part);
    if (tag == advLfo.getTypeId()) return mapLfo(order, data, size, part);
    if (tag == chorus.getTypeId()) return mapChorus(order, data, size, part);
    if (tag == waveSet.getTypeId()) return mapWaveSet(order, data, size, part);
    if (tag == oscDigital.getTypeId()) return mapDigitalOscillator(order, data, size, part);
    if (tag == oscAnalog.getTypeId()) return mapAnalogOscillator(order, data, size, part);
    if (tag == oscNoise.getTypeId()) return mapNoise(order, data, size, part);
    if (tag == stepSeq.getTypeId()) return mapStepSequencer(data, size, part);
    if (tag == pan.getTypeId()) return mapPan(order, data, size, part);
    if (tag == saturator.getTypeId()) return mapSaturator(order, data, size, part);
    if (tag == filterMoog.getTypeId()) return mapFilterModule(order, 0, data, size, part);
    if (tag == filterSv.getTypeId()) return mapFilterModule(order, 1, data, size, part);
    if (tag == filterXm.getTypeId()) return mapFilterModule(order, 2, data, size, part);
    if (tag == filterComb.getTypeId()) return mapFilterModule(order, 3, data, size, part);
    if (tag == envAdsfr.getTypeId()) return mapAdsfrEnvelope(order, data, size, part);
    if (tag == env5s.getTypeId()) return mapFiveStageEnvelope(order, data, size, part);
    if (tag == delay.getTypeId()) return mapDelay(order, data, size, part);
    return -1;
}

void ImportSourceModel::writeMapperLog(const char* message) const
{
    if (!plugin || !message) return;
    const int seconds = static_cast<int32_t>(os::millisecondsSinceBoot()) / 1000;
    const FilePath_c path =
        FilePath_c::joinText(plugin->modulePresets().getPlugInFolder(), kLogFileName);
    const std::optional<std::string> native = os::nativeWritePath(path.c_str());
    if (!native) return;
    const int fd = os::openRegularFile(native->c_str(), O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return;
    writeAll(fd, os::formatString("%5d %-40s <%s>\n", seconds, soundName.c_str(), message));
    ::close(fd);
}

// The patch globals describe the sound's structure: the steps run in this
// order, and a cross-modulation that needs a missing route ends them.
int ImportSourceModel::mapPatchGlobals(const uint8_t* data, int size, int part)
{
    readRecord(gloSet, data, size);
    // A sound of the older layout has its balance, first effect route and
    // spread at the older places; the module's own moves bring them over.
    glo.onParamChanged(0, -1);
    switchPitchBendToFilterOff(part);
    buildRouteTable(part);
    mapMatrix(part);
    mapMainVolume(part);
    mapLfoModes(part);
    switchRoutedOscillatorsOn(part);
    if (!mapGenerators(part)) return -1;
    mapFilters(part);
    mapFilterEnvelopeDepths(part);
    recordEnvelopeTypes(part);
    mapFirstEffectSlots(part);
    mapExactnessAndVoices(part);
    mapFilterPansAndVelocity(part);
    mapVelocityToVolume(part);
    applyFilterBalance(part);
    mapEffectRoutesAndLaterSlots(part);
    mapSpreads(part);
    return size;
}

std::string ImportSourceModel::gloText(int index) const
{
    std::string text;
    glo.getString(0, index, text);
    return text;
}

int ImportSourceModel::gloInt(int index) const
{
    return glo.getInt(0, index);
}

bool ImportSourceModel::gloOn(int index) const
{
    return glo.isOn(0, index);
}
