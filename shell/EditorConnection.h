// The plug-in object's side of its editor: the editor registered as its link
// and the window's open flag, the notification calls that reach the editor
// through them, the parameter link table (the entries redrawn with an entry)
// and the value display ("Global Display": name, value and unit of the
// parameter changed last, shown for a countdown of idle ticks).
//
// Threads: the link and the open flag are atomics any thread reads; the
// editor sets them from the user-interface thread. Notifications may be sent
// from any thread (the editor decides what each thread may do with them).
// The link table is filled at the product's open and only read after; the
// value display runs on the user-interface side (the set path's reports and
// the idle timer, both under the user-interface lock).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class Part_c;
class Synth;
class SynthEditorLink;

class EditorConnection
{
public:
    explicit EditorConnection(Synth& synth) : synth(synth) {}
    EditorConnection(const EditorConnection&) = delete;
    EditorConnection& operator=(const EditorConnection&) = delete;

    // The editor registers itself while it lives (null: none) and marks its
    // window open and closed.
    void setEditorLink(SynthEditorLink* link) { editorLink.store(link, std::memory_order_release); }
    SynthEditorLink* getEditorLink() const { return editorLink.load(std::memory_order_acquire); }
    void setEditorOpen(bool open) { editorOpen.store(open, std::memory_order_release); }

    // The editor's side of notification: through the registered editor while
    // its window is open.
    bool editorIsOpen() const;
    void editorQueueRefresh(int l, bool immediate);
    void editorRequestFullRefresh();
    void editorUpdateGroups();
    void editorUpdateControlEnables();
    void editorReleaseControls(int a, int b, int c);
    int editorGuiSize() const;
    void editorSwapPages(int part);
    void resizeEditorToSetting();
    void tellEditorEditedPart(int part);
    void refreshEditor();
    void notifyEditor(int a, int b, int c);

    // Parameter links: per map entry up to kLinksPerEntry entries that are
    // redrawn with it, read up to the first value below -1; -1 asks for a
    // full editor refresh.
    static constexpr int kLinksPerEntry = 16;
    // One list per map entry and a spare one, every place empty; false when
    // the table cannot be had.
    bool allocateLinkTable(int entries);
    void releaseLinkTable() { linkTable.reset(); }
    bool holdsLinkTable() const { return linkTable != nullptr; }
    void addParameterLink(int a, int b);
    void linkTwoParameters(int a, int b);
    void linkThreeParameters(int a, int b, int c);
    void linkParameterList(const int* list); // ends with a negative value
    void findLinkedParameters(Part_c* owner, int part, int parameterIndex, int l);
    int getParameterLink(int l, int place) const;
    bool hasFreeLinkPlace(int l) const;
    void notifyParameterAndLinks(int l, bool immediate, bool withLinks);
    void notifyModuleParameters(Part_c* owner, int parameterIndex, int part, bool immediate,
                                bool withLinks);

    void setStatusText(std::string& target, const char* text);
    bool isStatusTextNew() const { return statusTextNew; }
    void clearStatusTextNew() { statusTextNew = false; }

    // Value display: a text parameter showing the name, value and unit of the
    // parameter changed last, for a countdown of idle ticks.
    static constexpr int kMaxDisplayRanges = 2;
    static constexpr int kDisplayTicks = 160;      // about 4 s of 25 ms ticks
    static constexpr int kDisplayHeldTicks = 9999; // while the control is held
    void addDisplayRange(int displayParameter, int firstPart, int endPart, int mode, int format);
    void touchDisplayRange(int g);
    bool updateDisplayRange(int range, int g);
    bool buildRangeName(int range, int g);
    bool buildRangeNameAlt(int range, int g);
    void tickDisplayCountdown();
    int getDisplayCountdown() const { return displayCountdown; }
    // The countdown falls to at most ticks (a released control, a short hover).
    void shortenDisplayCountdown(int ticks);

private:
    struct DisplayRange
    {
        int displayParameter; // local index of the text parameter that shows the text
        int firstPart;
        int endPart; // exclusive
        int mode;    // 0: the changed part's text; above 0: every part of the range
        int format;  // 3: name, value, unit; 2: value, unit; else value
    };

    Synth& synth;

    // shared: atomics
    std::atomic<SynthEditorLink*> editorLink{nullptr};
    std::atomic<bool> editorOpen{false};

    // set at open, read-only after (the product's open fills it)
    std::unique_ptr<int16_t[]> linkTable; // kLinksPerEntry per map entry + 1 spare entry

    // user-interface side (under the user-interface lock)
    DisplayRange displayRanges[kMaxDisplayRanges] = {};
    int displayRangeCount = 0;
    int displayCountdown = -1; // idle ticks, -1 idle
    bool statusTextNew = false;
};
