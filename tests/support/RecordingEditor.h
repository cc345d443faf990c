// An editor that records what the plug-in object tells it: registered as the
// object's editor link while it lives, its window open unless asked
// otherwise. Tests without a real editor window watch the notifications the
// object sends through it (redrawn tags, full refreshes, group updates,
// released controls, requested GUI sizes).
#pragma once

#include "shell/EditorConnection.h"
#include "shell/Synth.h"
#include "shell/SynthEditorLink.h"

#include <vector>

namespace testsupport
{

class RecordingEditor : public SynthEditorLink
{
public:
    // Listed: a full refresh also enters refreshed, as -1.
    enum class FullRefresh
    {
        counted,
        listed,
    };
    explicit RecordingEditor(Synth& synth, bool windowOpen = true,
                             FullRefresh fullRefresh = FullRefresh::counted)
        : fullRefreshInList(fullRefresh == FullRefresh::listed),
          connection(synth.editorConnection())
    {
        connection.setEditorLink(this);
        connection.setEditorOpen(windowOpen);
    }
    ~RecordingEditor() override
    {
        if (connection.getEditorLink() == this) connection.setEditorLink(nullptr);
    }
    RecordingEditor(const RecordingEditor&) = delete;
    RecordingEditor& operator=(const RecordingEditor&) = delete;

    void setWindowOpen(bool open) { connection.setEditorOpen(open); }

    void queueParameterUpdate(int tag, bool) override { refreshed.push_back(tag); }
    void requestFullRefresh() override
    {
        ++fullRefreshes;
        if (fullRefreshInList) refreshed.push_back(-1);
    }
    void updateControlGroups(int) override { ++groupUpdates; }
    void releaseControls() override { ++releases; }
    int getGuiSize() const override { return guiSize; }
    void swapMainFrames() override {}
    void requestGuiSize(int size) override { guiSizeRequests.push_back(size); }
    void onCurrentPartChanged() override {}

    std::vector<int> refreshed; // tags, in the order asked for
    int fullRefreshes = 0;
    int groupUpdates = 0;
    int releases = 0;
    int guiSize = -1;
    std::vector<int> guiSizeRequests;

private:
    const bool fullRefreshInList;
    EditorConnection& connection;
};

} // namespace testsupport
