// The editor's option menus over an enumerated parameter, on the kit's
// option menu. CMenuBase adds edge zones that post commands instead of
// opening; CMenuSimple lists the parameter's entry texts and answers in
// normalised values; CMenuWithSub gathers consecutive entries that share a
// label before "$" into submenus (CSubMenuKb) and keeps the tables that find
// each entry's menu and position. User-interface thread only; the grouped
// menu's lock serialises its rebuild and its drawing.
#pragma once

#include "editor/CControlListenerKb.h"
#include "platform/gui/COptionMenu.h"
#include "core/Lock_c.h"

#include <cstdint>
#include <string>

class Synth;

class CMenuBase : public VSTGUI::COptionMenu
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override
    {
        return menuBackground ? menuBackground : background;
    }
    CMenuBase(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
              VSTGUI::CBitmap* background, VSTGUI::CBitmap* clickBackground, int32_t style);

    // A positive width sets the left zone, a negative one the right zone.
    virtual void setEdgeCommands(Synth* owner, int32_t width, int32_t command, int32_t value);
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where,
                                          const VSTGUI::CButtonState& buttons) override;

    bool wasOpenedWithRightButton() const { return openedWithRightButton; }
    int32_t getFirstEntry() const { return firstEntry; }

protected:
    int32_t firstEntry = 0;
    bool openedWithRightButton = false;
    VSTGUI::CControlListener* menuListener;
    Synth* edgeOwner = nullptr;
    int32_t leftWidth = -1;
    int32_t rightWidth = -1;
    int32_t leftCommand = 0;
    int32_t rightCommand = 0;
    int32_t leftValue = 0;
    int32_t rightValue = 0;
    VSTGUI::CBitmap* menuBackground;
};

// Overwrites trailing blanks with string ends; the index of the last
// remaining character, -1 when nothing is left.
int32_t trimTrailingBlanks(char* text);

class CMenuSimple : public CMenuBase
{
public:
    static constexpr int32_t kMaxCell = 320;

    CMenuSimple(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
                Synth* owner, const VSTGUI::CColor& fontColour, bool showText,
                VSTGUI::CBitmap* background, VSTGUI::CBitmap* clickBackground, int32_t style,
                bool fillNow, int32_t alignment);

    virtual void setNormalized(float x);
    virtual void addItemText(VSTGUI::COptionMenu* menu, int32_t entry, int32_t position,
                             int32_t charOffset);
    virtual void addItem(VSTGUI::COptionMenu* menu, int32_t entry, int32_t position);
    virtual void fill();
    void draw(VSTGUI::CDrawContext* context) override;
    float getValue() const override;

    // The enumeration as the owner declares it: range, cell width and texts.
    void setEnumeration(int32_t minimum, int32_t maximum, int32_t width, const char* texts);
    // The text entry e shows (empty outside the enumeration), charOffset characters in.
    std::string entryText(int32_t entry, int32_t charOffset) const;
    bool getShowText() const { return showText; }

protected:
    bool usable() const;
    int32_t currentInt() const;

    Synth* owner;
    bool showText;
    int32_t min = 0;
    int32_t max = 0;
    int32_t cellWidth = 0;
    std::string names;
    bool hasNames = false;
    int32_t valueWithoutOwner = 0; // the current value while no owner tells it
};

class CSubMenuKb : public CMenuBase
{
public:
    static constexpr int32_t kTitleLength = 80;
    CSubMenuKb(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
               VSTGUI::CBitmap* background, VSTGUI::CBitmap* clickBackground,
               const VSTGUI::CColor& fontColour, int32_t style, int32_t firstEntry, int32_t span);
    float getValue() const override;
    char title[kTitleLength] = {};
    int32_t span;
};

class CMenuWithSub : public CMenuSimple, public CControlListenerKb
{
public:
    static constexpr int32_t kMaxEntries = 256;
    static constexpr int32_t kMaxGroups = 32;

    CMenuWithSub(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
                 Synth* owner, const VSTGUI::CColor& fontColour, bool showText,
                 VSTGUI::CBitmap* background, VSTGUI::CBitmap* clickBackground, int32_t style,
                 bool stripPrefix, int32_t alignment);
    ~CMenuWithSub() override;

    // The submenus' listener does nothing: picks go to this menu's listener.
    void valueChanged(VSTGUI::CControl*) override {}

    void draw(VSTGUI::CDrawContext* context) override;
    float getValue() const override;
    void setFont(VSTGUI::CFontDesc* newFont) override;
    void setFontColor(const VSTGUI::CColor& color) override;
    void setHoriAlign(VSTGUI::CHoriTxtAlign align) override;
    void setNormalized(float x) override;
    void addItemText(VSTGUI::COptionMenu* menu, int32_t entry, int32_t position,
                     int32_t charOffset) override;
    void addItem(VSTGUI::COptionMenu* menu, int32_t entry, int32_t position) override;
    void fill() override;

    virtual void rebuild();
    virtual void resetTables();
    virtual int32_t prefixLength(int32_t entry) const;
    virtual const char* setSubMenuTitle(int32_t index, int32_t entry, int32_t length);
    virtual bool sameGroup(int32_t entry, int32_t count) const;
    virtual void buildSubMenu(int32_t& cursor, int32_t count, int32_t length, bool strip);
    virtual void addNext(int32_t& cursor, int32_t count);

    VSTGUI::COptionMenu* menuOf(int32_t entry) const;
    int32_t positionOf(int32_t entry) const;
    int32_t getSubCount() const { return subCount; }
    CSubMenuKb* getSubMenuAt(int32_t i) const
    {
        return i >= 0 && i < kMaxGroups ? submenus[i] : nullptr;
    }
    int32_t getSelectedEntry() const { return selectedEntry; }

protected:
    void selectEntry(int32_t entry);
    void dropSubMenus();
    int32_t span() const { return max - min; }

    VSTGUI::CColor fontColour;
    CSubMenuKb* submenus[kMaxGroups] = {};
    VSTGUI::COptionMenu* menuOfEntry[kMaxEntries] = {};
    float valueOfPosition[kMaxEntries] = {};
    int32_t positionOfEntry[kMaxEntries] = {};
    bool stripPrefix;
    int32_t topCount = 0;
    int32_t subCount = 0;
    int32_t selectedEntry = 0;
    Lock_c lock;
};

// The controller-page button: a grouped menu whose face is one of two
// stacked pictures, the second while its top-level item is not the first.
class CMenuECS : public CMenuWithSub
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return faceBitmap; }
    CMenuECS(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int32_t tag,
             Synth* owner, const VSTGUI::CColor& fontColour);
    void setFaceBitmap(VSTGUI::CBitmap* bitmap) { faceBitmap = bitmap; }
    void draw(VSTGUI::CDrawContext* context) override;

private:
    VSTGUI::CBitmap* faceBitmap = nullptr; // not owned
};

// The sync menu: shows its parameter's text, or while that stands at its
// first entry the companion's (the free-running value it replaces).
class CMenuFreq : public CMenuWithSub
{
public:
    // The picture the control draws its face from.
    VSTGUI::CBitmap* getDumpBitmap() const override { return faceBackground; }
    CMenuFreq(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener,
              VSTGUI::CBitmap* background, int32_t tag, int32_t companion, Synth* owner,
              const VSTGUI::CColor& fontColour, int32_t textOffsetX, int32_t alignment);
    // The text the face shows now.
    std::string faceText() const;
    bool isOff() const;
    void draw(VSTGUI::CDrawContext* context) override;
    int32_t getCompanion() const { return companion; }

private:
    int32_t companion;
    int32_t textOffsetX;
    VSTGUI::CBitmap* faceBackground; // not owned; two stacked states
};

// A menu of the plug-in's own editor commands, bound to no parameter: its
// face is a button showing its title; each entry posts its command to the
// plug-in's idle queue, and nothing stays chosen.
class CCommandMenuKb : public CMenuBase, private VSTGUI::CControlListener
{
public:
    struct Entry
    {
        const char* text;
        int32_t command;
        int32_t a;
        int32_t b;
    };

    // entries: a table that outlives the menu.
    CCommandMenuKb(const VSTGUI::CRect& size, int32_t tag, Synth* owner, const char* title,
                   const Entry* entries, int32_t count);
    void draw(VSTGUI::CDrawContext* context) override;
    const char* getTitle() const { return title; }

private:
    void valueChanged(VSTGUI::CControl* control) override;

    Synth* owner;
    const char* title;
    const Entry* entries;
    int32_t count;
};
