// The editor's tags on the product object as open writes them: unbound and
// fixed tags, the value display of named tags, the links that redraw other
// controls (seen through a recording editor double), the tags the undo
// history ignores, and where the oscillator, MIDI-learn and sound-info tags
// reach.
#include "instrument/ECS3_c.h"
#include "product/Veltrana_c.h"
#include "shell/ParamHistory.h"
#include "services/String_c.h"
#include "core/SynGloIns_c.h"
#include "support/FakeHost.h"
#include "support/RecordingEditor.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedPresenter.h"
#include "support/TempDir.h"
#include "support/UiLockHeld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::FakeHost;

namespace
{

// Records what the editor is asked to redraw: tags, and -1 for everything.
class RecordingEditor : public Veltrana_c
{
public:
    using Veltrana_c::Veltrana_c;
    // Closed before this part goes, as the product closes in its own
    // destructor: the idle timer may call the overrides until then.
    ~RecordingEditor() override { close(); }
    testsupport::RecordingEditor recorder{*this, true,
                                          testsupport::RecordingEditor::FullRefresh::listed};
    std::vector<int>& refreshed = recorder.refreshed;
};

class EditorTags : public ::testing::Test
{
protected:
    EditorTags()
    {
        plugin.open();
        plugin.setSampleRate(44100.0f);
        plugin.resume();
    }
    ~EditorTags() override { plugin.close(); }

    std::string nameReached(int tag)
    {
        Part_c* owner = nullptr;
        int index = -1, part = -1;
        if (!plugin.parameterService().mapGlobalParameter(tag, &owner, &index, &part))
            return "(none)";
        char name[64] = {};
        owner->getName(part, index, name);
        return name;
    }
    int undoEntries()
    {
        int n = 0;
        for (ParamHistory& h = plugin.parameterService().getParamHistory(); h.canUndo() && n < 10;
             ++n)
            h.undo();
        return n;
    }

    testsupport::TempDir temp;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() / "cfg").string()};
    testsupport::ScopedEnv machine{"XDG_CONFIG_DIRS", (temp.path() / "etc").string()};
    testsupport::ScriptedPresenter presenter;
    FakeHost host;
    RecordingEditor plugin{FakeHost::callback()};
    // The test's thread plays the host's user-interface thread and holds the
    // user-interface lock throughout, as the dispatcher holds it around each
    // call, so the idle timer's flush never runs beside a direct call.
    testsupport::UiLockHeld held{plugin};
};

} // namespace

TEST_F(EditorTags, UnboundTagsTakeNothingAndFixedTagsOnlyTheProductsOwnWrites)
{
    for (int tag : {1229, 1237, 2558})
    {
        EXPECT_EQ(nameReached(tag), "(none)") << tag;
        plugin.refreshed.clear();
        plugin.parameterService().setParameterInternal(tag, 0.8f, true);
        EXPECT_TRUE(plugin.refreshed.empty()) << tag;
        EXPECT_EQ(plugin.parameterService().getParameterInt(tag), 0) << tag;
    }
    VeltranaTmp_c& tmp = plugin.editorState();
    for (int tag = 1260; tag <= 1277; ++tag)
    {
        const float before = plugin.parameterService().getParameterNormalized(tag);
        plugin.parameterService().setParameterInternal(tag, before > 0.5f ? 0.0f : 1.0f, true);
        EXPECT_EQ(plugin.parameterService().getParameterNormalized(tag), before) << tag;
    }
    // The indicators move when the product sets them.
    tmp.setInt(0, 9, 1);
    EXPECT_EQ(plugin.parameterService().getParameterInt(1260), 1);
    const int bankShown = plugin.parameterService().getParameterInt(1244);
    plugin.parameterService().setParameterInternal(1244, bankShown ? 0.0f : 1.0f, true);
    EXPECT_EQ(plugin.parameterService().getParameterInt(1244), bankShown);
    std::string before;
    plugin.parameterService().getParameterString(1233, before);
    plugin.parameterService().setParameterInternal(1233, 0.5f, true);
    std::string after;
    plugin.parameterService().getParameterString(1233, after);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(plugin.parameterService().getParamHistory().canUndo());
}

TEST_F(EditorTags, NamedTagsShowTheirValueInTheGlobalDisplay)
{
    SynGloIns_c& settings = *plugin.settingsSets().partSettings();
    plugin.setParameterAutomated(1437, 1.0f);
    std::string text;
    settings.getString(0, SynGloIns_c::kGlobalDisplay, text);
    EXPECT_EQ(text, "Blend Shift 60 Semitones");
    EXPECT_TRUE(settings.isOn(0, SynGloIns_c::kGloDisplayActive));

    // Named with one blank: no name, only the value (its unit is empty).
    plugin.editorState().setString(0, 88, "Peak 12");
    plugin.setParameterAutomated(1234, 0.5f);
    settings.getString(0, SynGloIns_c::kGlobalDisplay, text);
    String_c shown(text);
    shown.trim();
    EXPECT_EQ(shown, "Peak 12");
}

TEST_F(EditorTags, LinksRedrawTheirControlsInOrder)
{
    const struct
    {
        int tag;
        std::vector<int> redrawn;
    } cases[] = {
        {553, {553, 554}},
        {1250, {1250, -1}},
        {1211, {1211, 1250, 1258}},
        {1258, {1258, 1211}},
        {1435, {1435, 1360, 1370, 1387, 1404, 1421}},
        {1300, {1300, 1302, 1301}},
        {115, {115, 128}},
        {128, {128, 115}},
        {594, {594, 595}},
        {595, {595, 594}},
    };
    for (const auto& c : cases)
    {
        plugin.refreshed.clear();
        plugin.editorConnection().notifyParameterAndLinks(c.tag, false, true);
        EXPECT_EQ(plugin.refreshed, c.redrawn) << "tag " << c.tag;
    }
    // No tag fills its 16 places, so no link was turned away.
    for (int tag = 0; tag < Veltrana_c::kTotalParameters; ++tag)
        EXPECT_TRUE(plugin.editorConnection().hasFreeLinkPlace(tag)) << tag;
}

TEST_F(EditorTags, BlendAndProcessingTagsLeaveNoUndoEntry)
{
    const struct
    {
        int tag;
        float value;
        int entries;
    } cases[] = {{1435, 0.7f, 0}, {1437, 0.7f, 0}, {1441, 0.0f, 0}, {1300, 0.5f, 1}};
    for (const auto& c : cases)
    {
        plugin.parameterService().getParamHistory().clear();
        plugin.parameterService().setParameterInternal(c.tag, c.value, true);
        EXPECT_EQ(undoEntries(), c.entries) << "tag " << c.tag;
    }
}

TEST_F(EditorTags, OscillatorLearnAndSoundInfoTagsReachTheirParameters)
{
    for (int k : {0, 127})
    {
        EXPECT_EQ(plugin.parameterService().mapGlobalParameter(1628 + 7 * k).index, 8 + 11 * k);
        EXPECT_EQ(nameReached(1628 + 7 * k), "EditIdx");
        EXPECT_EQ(plugin.parameterService().mapGlobalParameter(1627 + 7 * k).index, 12 + 11 * k);
        EXPECT_EQ(nameReached(1627 + 7 * k), "MIDI Ch");
        EXPECT_EQ(plugin.parameterService().mapGlobalParameter(1632 + 7 * k).owner, nullptr);
    }
    EXPECT_EQ(plugin.parameterService().mapGlobalParameter(1428).index, 148);
    EXPECT_EQ(nameReached(1428), "LP Offset");
    for (int tag = 2530; tag <= 2554; ++tag)
    {
        EXPECT_EQ(plugin.parameterService().mapGlobalParameter(tag).owner, &plugin.editorState());
        EXPECT_EQ(plugin.parameterService().mapGlobalParameter(tag).index, 123 + tag - 2530);
    }
}
