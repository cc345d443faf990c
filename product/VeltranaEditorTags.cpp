// The editor-only tags 1229..2558 of the parameter map: the entries the
// editor's controls are bound to and the product's reactions notify, which
// the host never sees. Then the links (which tags are redrawn along with a
// changed one; -1 redraws the whole editor) and the tags the undo history
// ignores. All written once at open, right after the host parameters.
#include "product/Veltrana_c.h"

#include "core/NoteFreqTable_c.h"
#include "shell/EPAS_c.h"
#include "core/SynGloIns_c.h"
#include "core/SynGlo_c.h"
#include "core/SysGlo_c.h"

#include <iterator>

namespace
{

// Names a module without its address, so that the table below can be constexpr; moduleOf turns the
// value into the actual object of this instance.
enum class Owner
{
    kNone,
    kEditorState, // VeltranaTmp_c
    kSystem,      // SysGlo_c
    kSynthWide,   // SynGlo_c
    kInstrument,  // SynGloIns_c
    kGlobal,      // VeltranaGlo_c
    kLearnMap,    // ECS3_c
    kFirstWave,   // wave object 0
    kArpeggiator, // StepSeq2_c
    kChordMemory, // ChordMem_c
    kTuning,      // NoteFreqTable_c
    kMatrix,      // VeltranaMatrix_c
};

constexpr int kFirst = 0;    // instrument selector: the first instrument
constexpr int kCurrent = -1; // the current instrument

// Tags first..last reach parameters parameter, parameter + step, ...
struct TagRange
{
    // Both ends are inclusive, and a single tag has first equal to last.
    int first;
    int last;
    Owner owner;
    int parameter;
    // A step of 0 makes the whole range share one parameter: 1312 to 1315, one button for each
    // oscillator, all reach editor-state parameter 107.
    int step;
    int instrument;
    bool fixed;
};

// The ranges ascend without overlapping and leave only the two gaps marked below, which
// fillEditorTags fills with loops. In the range from 1252, tag 1254 reaches parameter 20 + 4 * 2 =
// 28. Owner kNone goes with parameter -1.
constexpr TagRange kTags[] = {
    {1229, 1229, Owner::kNone, -1, 0, kFirst, false},
    {1230, 1230, Owner::kEditorState, 117, 0, kCurrent, false},
    {1231, 1231, Owner::kSystem, 19, 0, kFirst, false},
    {1232, 1232, Owner::kEditorState, 34, 0, kCurrent, false},
    {1233, 1233, Owner::kInstrument, 16, 0, kCurrent, true},
    {1234, 1234, Owner::kEditorState, 88, 0, kCurrent, false},
    {1235, 1235, Owner::kInstrument, 38, 0, kCurrent, true},
    {1236, 1236, Owner::kEditorState, 1, 0, kCurrent, false},
    {1237, 1240, Owner::kNone, -1, 0, kFirst, false},
    {1241, 1241, Owner::kEditorState, 1, 0, kCurrent, false},
    {1242, 1242, Owner::kEditorState, 2, 0, kCurrent, false},
    {1243, 1243, Owner::kEditorState, 3, 0, kCurrent, false},
    {1244, 1244, Owner::kEditorState, 5, 0, kCurrent, true},
    {1245, 1245, Owner::kEditorState, 4, 0, kCurrent, false},
    {1246, 1248, Owner::kEditorState, 6, 1, kCurrent, false},
    {1249, 1250, Owner::kEditorState, 35, 1, kCurrent, false},
    {1251, 1251, Owner::kEditorState, 118, 0, kCurrent, false},
    {1252, 1257, Owner::kGlobal, 20, 4, kCurrent, false},
    {1258, 1258, Owner::kGlobal, 61, 0, kCurrent, false},
    {1259, 1259, Owner::kEditorState, 33, 0, kCurrent, true},
    {1260, 1263, Owner::kEditorState, 9, 1, kCurrent, true},
    {1264, 1277, Owner::kEditorState, 17, 1, kCurrent, true},
    {1278, 1278, Owner::kLearnMap, 2, 0, kFirst, false},
    {1279, 1288, Owner::kGlobal, 51, 1, kCurrent, false},
    {1289, 1289, Owner::kGlobal, 66, 0, kCurrent, false},
    {1290, 1290, Owner::kInstrument, 15, 0, kCurrent, false},
    {1291, 1291, Owner::kInstrument, 14, 0, kCurrent, false},
    {1292, 1293, Owner::kEditorState, 105, 1, kCurrent, false},
    {1294, 1297, Owner::kNone, -1, 0, kFirst, true},
    {1298, 1299, Owner::kEditorState, 112, 0, kCurrent, false},
    {1300, 1300, Owner::kEditorState, 82, 0, kCurrent, false},
    {1301, 1301, Owner::kEditorState, 83, 0, kCurrent, true},
    {1302, 1302, Owner::kEditorState, 84, 0, kCurrent, false},
    {1303, 1303, Owner::kEditorState, 85, 0, kCurrent, false},
    {1304, 1304, Owner::kEditorState, 86, 0, kCurrent, true},
    {1305, 1305, Owner::kEditorState, 87, 0, kCurrent, false},
    {1306, 1307, Owner::kNone, -1, 0, kFirst, true},
    {1308, 1311, Owner::kNone, -1, 0, kFirst, false},
    {1312, 1315, Owner::kEditorState, 107, 0, kCurrent, false},
    {1316, 1319, Owner::kEditorState, 108, 0, kCurrent, false},
    {1320, 1323, Owner::kNone, -1, 0, kFirst, false},
    {1324, 1327, Owner::kEditorState, 109, 0, kCurrent, false},
    {1328, 1331, Owner::kEditorState, 110, 0, kCurrent, false},
    {1332, 1332, Owner::kInstrument, 18, 0, kCurrent, false},
    {1333, 1334, Owner::kNone, -1, 0, kFirst, true},
    {1335, 1335, Owner::kEditorState, 95, 0, kCurrent, true},
    {1336, 1336, Owner::kInstrument, 1, 0, kCurrent, false},
    {1337, 1338, Owner::kNone, -1, 0, kFirst, true},
    {1339, 1339, Owner::kEditorState, 95, 0, kCurrent, true},
    {1340, 1340, Owner::kEditorState, 101, 0, kCurrent, false},
    {1341, 1342, Owner::kNone, -1, 0, kFirst, true},
    {1343, 1343, Owner::kEditorState, 95, 0, kCurrent, true},
    {1344, 1345, Owner::kEditorState, 96, 1, kCurrent, false},
    {1346, 1346, Owner::kEditorState, 103, 0, kCurrent, false},
    {1347, 1348, Owner::kNone, -1, 0, kFirst, true},
    {1349, 1349, Owner::kEditorState, 95, 0, kCurrent, true},
    {1350, 1350, Owner::kEditorState, 97, 0, kCurrent, false},
    {1351, 1351, Owner::kEditorState, 102, 0, kCurrent, false},
    {1352, 1353, Owner::kNone, -1, 0, kFirst, true},
    {1354, 1354, Owner::kEditorState, 95, 0, kCurrent, true},
    {1355, 1355, Owner::kEditorState, 104, 0, kCurrent, false},
    {1356, 1357, Owner::kNone, -1, 0, kFirst, true},
    {1358, 1358, Owner::kEditorState, 95, 0, kCurrent, true},
    {1359, 1359, Owner::kFirstWave, 2, 0, kCurrent, false},
    {1360, 1360, Owner::kFirstWave, 1, 0, kCurrent, false},
    // 1361..1428: the oscillators' tags, written apart.
    {1429, 1431, Owner::kEditorState, 74, 1, kFirst, false},
    {1432, 1432, Owner::kEditorState, 93, 0, kFirst, false},
    {1433, 1434, Owner::kNone, -1, 0, kFirst, false},
    {1435, 1435, Owner::kEditorState, 74, 0, kFirst, false},
    {1436, 1436, Owner::kEditorState, 79, 0, kFirst, false},
    {1437, 1437, Owner::kEditorState, 80, 0, kCurrent, false},
    {1438, 1438, Owner::kEditorState, 94, 0, kFirst, false},
    {1439, 1440, Owner::kNone, -1, 0, kFirst, false},
    {1441, 1441, Owner::kEditorState, 71, 0, kFirst, false},
    {1442, 1442, Owner::kEditorState, 73, 0, kFirst, false},
    {1443, 1443, Owner::kEditorState, 78, 0, kFirst, false},
    {1444, 1444, Owner::kEditorState, 72, 0, kFirst, false},
    {1445, 1446, Owner::kEditorState, 81, 0, kFirst, false},
    {1447, 1450, Owner::kEditorState, 89, 1, kFirst, false},
    {1451, 1452, Owner::kEditorState, 91, 1, kCurrent, false},
    {1453, 1456, Owner::kEditorState, 89, 1, kFirst, false},
    {1457, 1458, Owner::kEditorState, 91, 1, kCurrent, false},
    {1459, 1471, Owner::kNone, -1, 0, kFirst, false},
    {1472, 1472, Owner::kSystem, 12, 0, kFirst, true},
    {1473, 1473, Owner::kNone, -1, 0, kFirst, false},
    {1474, 1474, Owner::kSystem, 22, 0, kFirst, false},
    {1475, 1475, Owner::kSystem, 24, 0, kFirst, false},
    {1476, 1476, Owner::kSystem, 23, 0, kFirst, false},
    {1477, 1477, Owner::kSystem, 25, 0, kFirst, false},
    {1478, 1478, Owner::kSystem, 21, 0, kFirst, false},
    {1479, 1479, Owner::kSystem, 26, 0, kFirst, false},
    {1480, 1480, Owner::kSystem, 18, 0, kFirst, false},
    {1481, 1481, Owner::kSystem, 20, 0, kFirst, false},
    {1482, 1482, Owner::kSynthWide, 34, 0, kFirst, false},
    {1483, 1483, Owner::kChordMemory, 2, 0, kCurrent, false},
    {1484, 1484, Owner::kSynthWide, 3, 0, kFirst, false},
    {1485, 1485, Owner::kTuning, 3, 0, kFirst, true},
    {1486, 1486, Owner::kTuning, 4, 0, kFirst, false},
    {1487, 1487, Owner::kInstrument, 6, 0, kFirst, false},
    {1488, 1488, Owner::kInstrument, 33, 0, kFirst, false},
    {1489, 1489, Owner::kInstrument, 35, 0, kFirst, false},
    {1490, 1490, Owner::kInstrument, 34, 0, kFirst, false},
    {1491, 1491, Owner::kInstrument, 36, 0, kFirst, false},
    {1492, 1523, Owner::kEditorState, 39, 1, kFirst, false},
    {1524, 1524, Owner::kArpeggiator, 40, 0, kFirst, false},
    {1525, 1525, Owner::kMatrix, 1, 0, kFirst, false},
    {1526, 1557, Owner::kArpeggiator, 7, 1, kCurrent, false},
    {1558, 1560, Owner::kArpeggiator, 1, 1, kCurrent, false},
    {1561, 1561, Owner::kArpeggiator, 39, 0, kCurrent, false},
    {1562, 1562, Owner::kArpeggiator, 3, 0, kCurrent, true},
    {1563, 1563, Owner::kArpeggiator, 39, 0, kCurrent, true},
    {1564, 1564, Owner::kArpeggiator, 4, 0, kCurrent, false},
    {1565, 1565, Owner::kArpeggiator, 41, 0, kCurrent, false},
    {1566, 1567, Owner::kArpeggiator, 43, 1, kCurrent, false},
    {1568, 1569, Owner::kEditorState, 37, 1, kCurrent, false},
    {1570, 1593, Owner::kMatrix, 2, 1, kCurrent, false},
    {1594, 1617, Owner::kMatrix, 50, 1, kCurrent, false},
    {1618, 1618, Owner::kEditorState, 120, 0, kCurrent, false},
    {1619, 1619, Owner::kEditorState, 119, 0, kCurrent, false},
    {1620, 1620, Owner::kEditorState, 121, 0, kCurrent, false},
    {1621, 1621, Owner::kEditorState, 120, 0, kCurrent, false},
    {1622, 1622, Owner::kEditorState, 149, 0, kCurrent, false},
    {1623, 1623, Owner::kSystem, 8, 0, kFirst, true},
    {1624, 1624, Owner::kSystem, 8, 0, kFirst, false},
    {1625, 1625, Owner::kSystem, 16, 0, kFirst, true},
    // 1626..2521: the MIDI-learn rows, written apart.
    {2522, 2529, Owner::kNone, -1, 0, kFirst, false},
    {2530, 2554, Owner::kEditorState, 123, 1, kCurrent, false},
    {2555, 2556, Owner::kNone, -1, 0, kFirst, false},
    {2557, 2557, Owner::kEditorState, 148, 0, kCurrent, false},
    {2558, 2558, Owner::kNone, -1, 0, kFirst, false},
};

// Tags named other than "-", and whether their value display names them.
struct NamedTag
{
    // Matched against every tag that fillEditorTags writes, so an entry works wherever its tag
    // comes from. If a tag were listed twice, the later entry would win.
    int tag;
    const char* name;
    bool display;
};

constexpr NamedTag kNamedTags[] = {
    {1234, " ", true},
    {1437, "Blend Shift", true},
    {1561, "Arp Gate", true},
    {1564, "Arp Octaves", true},
};

// An oscillator's 17 tags: the generator's parameter base + oscillator, or
// an editor-state parameter shared by all four.
struct OscillatorTag
{
    // True reads the parameter from the generator, false from the editor state.
    bool generator;
    int parameter;
    bool fixed;
};

// A row's position is the tag's offset within its oscillator. Inserting or moving a row shifts the
// tags behind it, and the links below, which name these tags by number, would then point at the
// wrong controls.
constexpr OscillatorTag kOscillatorTags[] = {
    {true, 5, false},   {true, 25, true},   {false, 13, true},  {false, 77, false},
    {true, 33, true},   {true, 53, false},  {true, 57, false},  {true, 65, false},
    {true, 69, false},  {false, 31, false}, {true, 101, false}, {true, 105, false},
    {true, 113, false}, {true, 117, false}, {true, 133, false}, {true, 137, false},
    {true, 145, false},
};

// Four oscillators of 17 tags fill 1361 to 1428 exactly, up to the next table entry at 1429.
constexpr int kFirstOscillatorTag = 1361;
// 128 rows of 7 tags fill 1626 to 2521, just before the table goes on at 2522. A different row
// count or width would run into those entries or leave a hole.
constexpr int kFirstLearnTag = 1626;
constexpr int kLearnRows = 128;
constexpr int kLearnRowTags = 7;
// The map's rows are 11 parameters wide, but a row's tags reach only six of them, so tags and
// parameters advance at different rates.
constexpr int kLearnRowParameters = 11;
constexpr int kFirstLearnRowParameter = 7;
// Parameter of the map's row block each row tag reaches; the seventh reaches none.
constexpr int kLearnRowOffsets[kLearnRowTags - 1] = {0, 5, 1, 2, 3, 6};

// Mostly selections and view state, not sound. Tags 1340, 1351, 1346 and 1355, for instance, hold
// the file indices of the load pages.
constexpr int kUndoExcluded[] = {1290, 1291, 1332, 1336, 1243, 1245, 1278, 1242, 1236, 1441, 1444,
                                 1624, 1486, 1340, 1351, 1346, 1355, 1472, 1231, 1429, 1435, 1437};

// A module without a parameter set counts as no module, so that no tag is bound to a parameter
// that cannot be reached.
Part_c* withParameters(Part_c* module)
{
    return module && module->getParaSet() ? module : nullptr;
}

} // namespace

// Writes the entries in three passes: the table, the oscillators' tags and the MIDI-learn rows.
// The modules are looked up now and their pointers stored in the map, so they must exist before
// this runs.
void Veltrana_c::fillEditorTags()
{
    auto entry = [this](int tag, Part_c* module, int parameter, int instrument, bool fixed)
    {
        Part_c* owner = withParameters(module);
        // A tag that is not in kNamedTags keeps the name "-" and has no name in its value display.
        const char* name = "-";
        bool display = false;
        for (const NamedTag& named : kNamedTags)
            if (named.tag == tag) name = named.name, display = named.display;
        // Without an owner the parameter is forced to -1, whatever number the table gives, so a
        // missing module leaves its tags unbound.
        parameterService().parameterMapEntry(tag)->set(tag, name, display, instrument, 0, owner,
                                                       owner ? parameter : -1, fixed);
    };
    // Settings, tuning and the learn map come from settingsSets(), the rest from this object. The
    // arpeggiator is always sequencer 0 and the wave always object 0.
    auto moduleOf = [this](Owner owner) -> Part_c*
    {
        switch (owner)
        {
        case Owner::kNone:
            return nullptr;
        case Owner::kEditorState:
            return &tmp_;
        case Owner::kSystem:
            return settingsSets().systemSettings();
        case Owner::kSynthWide:
            return settingsSets().synthSettings();
        case Owner::kInstrument:
            return settingsSets().partSettings();
        case Owner::kGlobal:
            return &glo_;
        case Owner::kLearnMap:
            return settingsSets().midiLearnMap();
        case Owner::kFirstWave:
            return waveObject(0);
        case Owner::kArpeggiator:
            return rack_.getSequencer(0);
        case Owner::kChordMemory:
            return &rack_.chordMemory();
        case Owner::kTuning:
            return settingsSets().tuningTable();
        case Owner::kMatrix:
            return &matrix_;
        }
        // Reached only by a value that is none of the enumerators; the switch has no default.
        return nullptr;
    };
    // For an owner of kNone the computed parameter does not matter, since entry replaces it with
    // -1.
    for (const TagRange& r : kTags)
        for (int tag = r.first; tag <= r.last; ++tag)
            entry(tag, moduleOf(r.owner), r.parameter + r.step * (tag - r.first), r.instrument,
                  r.fixed);
    for (int n = 0; n < 4; ++n)
        for (int offset = 0; offset < static_cast<int>(std::size(kOscillatorTags)); ++offset)
        {
            const OscillatorTag& t = kOscillatorTags[offset];
            // Generator parameters advance with the oscillator: tag 1396 is offset 1 of oscillator
            // 2 and reaches 25 + 2 = 27. Of the editor-state rows only 13 advances as well, to
            // 13..16; 77 and 31 are the same for all four. The literal 17 must match the size of
            // kOscillatorTags.
            entry(kFirstOscillatorTag + 17 * n + offset,
                  t.generator ? static_cast<Part_c*>(&tones_[0].generator()) : &tmp_,
                  t.generator || t.parameter == 13 ? t.parameter + n : t.parameter, kFirst,
                  t.fixed);
        }
    for (int k = 0; k < kLearnRows; ++k)
    {
        const int tag = kFirstLearnTag + kLearnRowTags * k;
        // Row 2 with offset 1 is tag 1626 + 14 + 1 = 1641 and reaches parameter 7 + 22 + 5 = 34.
        for (int offset = 0; offset < kLearnRowTags - 1; ++offset)
            entry(tag + offset, settingsSets().midiLearnMap(),
                  kFirstLearnRowParameter + kLearnRowParameters * k + kLearnRowOffsets[offset],
                  kFirst, false);
        // The seventh tag is still written, unbound, so that the map has an entry for every number
        // in the block.
        entry(tag + kLearnRowTags - 1, nullptr, -1, kFirst, false);
    }
}

// The first argument is the changed tag, the second the one redrawn with it. The tags are plain
// numbers here, so a change to the table, to kOscillatorTags or to the host parameters' layout has
// to be carried over by hand.
void Veltrana_c::addParameterLinks()
{
    editorConnection().addParameterLink(1624, 1623);
    editorConnection().addParameterLink(1486, 1485);
    for (int n = 0; n < 4; ++n)
    {
        // Host parameters lie 15 apart for each oscillator and editor tags 17 apart. For
        // oscillator 2 the bases are 30 and 34, so host tags 40 and 41 both redraw tag 1399.
        const int host = 15 * n, editor = 17 * n;
        editorConnection().addParameterLink(host, 1246);
        editorConnection().addParameterLink(host + 10, 1365 + editor);
        editorConnection().addParameterLink(host + 11, 1365 + editor);
        editorConnection().addParameterLink(1361 + editor, host);
        editorConnection().addParameterLink(host + 7, 1362 + editor);
        // This tag reaches editor-state parameter 77, which the four oscillators share, so the
        // whole editor is redrawn and not just one oscillator.
        editorConnection().addParameterLink(1364 + editor, -1);
        editorConnection().addParameterLink(host + 8, 1362 + editor);
    }
    for (int tag : {1441, 1444, 1429})
        editorConnection().addParameterLink(tag, -1);
    // Both edit-tool tags reach parameter 112; 1448 shows parameter 90, the pattern start, which
    // can be set to follow the tool.
    editorConnection().addParameterLink(1298, 1448);
    editorConnection().addParameterLink(1299, 1448);
    // 1302 and 1305 are the sliders of the waveform and filter editors, which curveCommand
    // refreshes too when their position is reported.
    editorConnection().addParameterLink(1300, 1302);
    editorConnection().addParameterLink(1300, 1301);
    editorConnection().addParameterLink(1303, 1305);
    editorConnection().addParameterLink(1303, 1304);
    // In these four links both tags reach the same parameter: 1449, 1451, 1455 and 1457 all reach
    // 91, and the others 92. Without the link the second control would go on showing the old
    // value.
    editorConnection().addParameterLink(1449, 1451);
    editorConnection().addParameterLink(1450, 1452);
    editorConnection().addParameterLink(1455, 1457);
    editorConnection().addParameterLink(1456, 1458);
    // Again two tags on one parameter, the arpeggiator's 39.
    editorConnection().addParameterLink(1561, 1563);
    editorConnection().addParameterLink(1568, 1249);
    editorConnection().addParameterLink(1568, 1569);
    editorConnection().addParameterLink(1569, 1249);
    // These three redraw 1360, which belongs to the first wave object, and in the loop below each
    // oscillator's tag at offset 9.
    for (int tag : {1435, 1437, 1436})
        editorConnection().addParameterLink(tag, 1360);
    for (int n = 0; n < 4; ++n)
    {
        for (int tag : {1435, 1437, 1436})
            editorConnection().addParameterLink(tag, 1370 + 17 * n);
        // The second group of host parameters starts at 60 and is 13 wide: for oscillator 1, tag
        // 83 redraws 1394, the last of that oscillator's 17 tags.
        editorConnection().addParameterLink(60 + 13 * n + 10, 1377 + 17 * n);
    }
    for (int s = 0; s < kFxSlots; ++s)
    {
        // Each effect slot takes 117 host tags from 491 on, so slot 1 starts at 608. Its first two
        // tags redraw 1250, and the slot's editor tag, 1252 + s, redraws its first.
        const int b = 491 + 117 * s;
        editorConnection().linkTwoParameters(b + 104, b + 103);
        editorConnection().addParameterLink(b + 1, 1250);
        editorConnection().addParameterLink(b + 0, 1250);
        editorConnection().addParameterLink(1252 + s, b + 0);
    }
    editorConnection().addParameterLink(1211, 1250);
    editorConnection().linkTwoParameters(1211, 1258);
    // Five blocks of 11 tags from 388: the second tag of a block redraws its first, as 389 does
    // 388 and 400 does 399.
    for (int n = 0; n < 5; ++n)
        editorConnection().addParameterLink(388 + 11 * n + 1, 388 + 11 * n);
    for (int k = 0; k < 12; ++k)
    {
        // Twelve blocks of 23 tags fill 112 to 387, right up to the blocks at 388. Each listed tag
        // is paired with the one 13 further on; in block 1, which starts at 135, 138 goes with
        // 151.
        const int b = 112 + 23 * k;
        for (int offset : {3, 6, 7, 8, 9})
            editorConnection().linkTwoParameters(b + offset, b + offset + 13);
    }
    editorConnection().addParameterLink(1193, 1194);
    for (int s = 0; s < kFxSlots; ++s)
    {
        const int b = 491 + 117 * s;
        // Each listed tag redraws the one directly after it, so in slot 0 a change of 495 also
        // redraws 496.
        for (int offset : {4, 9, 26, 39, 46, 52, 54, 62, 65, 67, 98})
            editorConnection().addParameterLink(b + offset, b + offset + 1);
    }
    // After a change of any of these five no single control is enough, so the whole editor is
    // redrawn.
    for (int tag : {1560, 1246, 1247, 1248, 1250})
        editorConnection().addParameterLink(tag, -1);
}

// The history is given tags, not parameters. Where several tags reach one parameter, each tag that
// is to be ignored needs its own entry in the list.
void Veltrana_c::addUndoExclusions()
{
    for (int tag : kUndoExcluded)
        parameterService().getParamHistory().exclude(tag);
}
