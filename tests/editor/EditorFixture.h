// A small editor on the stand-in plug-in: the base frames plus a panel and
// named alternatives for the control groups, and a record of every update the
// editor asks for. The test's thread holds the plug-in's user-interface lock
// unless the fixture says otherwise.
#pragma once

#include "editor/SynthEditor_c.h"
#include "shell/EPAS_c.h"
#include "support/FakeHost.h"
#include "support/HostIdentityProbe.h"
#include "support/ModuleFixture.h"
#include "support/StandInSynth.h"

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace edtest
{

// The stand-in with a host kind of the test's choice and, once open, one
// parameter (kGroupParameter, 0..1000) for the control groups.
class KindSynth : public testsupport::StandInSynth
{
public:
    static constexpr int kGroupParameter = 5;

    explicit KindSynth(UiLock mode = UiLock::held)
        : StandInSynth(testsupport::FakeHost::callback(), mode)
    {
    }
    ~KindSynth() override { close(); }
    void setHostKind(int kind) { HostIdentityProbe::setHostKind(hostIdentity(), kind); }
    bool isEditorOpenForTest() const { return editorConnection().editorIsOpen(); }
    void open() override
    {
        if (lifeCycle().isOpen) return;
        StandInSynth::open();
        if (!lifeCycle().isOpen) return;
        int row = -1;
        moduleTable().registerModuleRow(&row, &module, 2, 1, ModuleTable::kSetsPerPart,
                                        ModuleTable::kStoredInPrograms);
        parameterService()
            .parameterMapEntry(kGroupParameter)
            ->set(kGroupParameter, "Group", true, -1, 0, &module, 1, false);
    }

private:
    testsupport::FakeModule module{testsupport::typeCode("TST0")};
};

class TestEditor : public SynthEditor_c
{
public:
    static constexpr int kPanel = 1;       // child of the main edit frame
    static constexpr int kFirstMember = 2; // 2, 3, 4: alternatives for the panel
    static constexpr int kLooseFrame = 5;  // under no container

    TestEditor(Synth* synth, int backBitmapId = -1, bool zoom = true)
        : SynthEditor_c(synth, 100, 20, 1, backBitmapId, zoom)
    {
    }

    bool openEditor(void* window) override
    {
        if (!SynthEditor_c::openEditor(window)) return false;
        addFrame(kPanel, 10, 10, loadBitmap(15), "Panel");
        if (getView(kPanel)) mainEditFrame->addView(getView(kPanel));
        for (int i = 0; i < 3; ++i)
            addFrame(kFirstMember + i, 2, 2, loadBitmap(40), "Member");
        addFrame(kLooseFrame, 0, 0, loadBitmap(40), "Loose");
        if (buildLayout) buildLayout(*this);
        controlsBuilt = true;
        return true;
    }
    void updateParameter(int tag, bool fromIdle) override
    {
        updates.emplace_back(tag, fromIdle);
        if (onUpdate) onUpdate(tag);
    }
    void refreshAllParameters() override { ++fullRefreshes; }
    // Counts the release passes that ran on the user-interface side.
    void releaseControls() override
    {
        SynthEditor_c::releaseControls();
        if (onUiSide()) ++releases;
    }
    void onControlGroupsChanged() override { ++groupChanges; }

    using SynthEditor_c::detachAllNamedViews;
    CModulFrameKb*& slot(int tag) { return views[tag]; }
    VSTGUI::CFrame* kitFrame() const { return frame; }
    VSTGUI::CBitmap* back() const { return backBitmap; }
    void setSizeForTest(int size) { guiSize = size; }

    std::function<void(TestEditor&)> buildLayout;
    std::function<void(int)> onUpdate;
    std::vector<std::pair<int, bool>> updates;
    int fullRefreshes = 0;
    int releases = 0;
    int groupChanges = 0;
};

// A window handle the kit only stores.
inline void* fakeWindow()
{
    static int window;
    return &window;
}

} // namespace edtest
