// The plug-in object's numbered editor commands and its reactions to the
// settings sets: program steps, the key commands mapped onto them, the
// editor's notes, page swaps, the preset load path, the learned parameter
// cleared; after a settings change the editor size, the volume controller,
// the edited part, "Glo Tune", the "MIDI CC Mode" echo, solo and mute,
// output selection, bank and program selection and the preset files. The
// idle commands that set a module from a meter (28) and a global parameter
// (29) end here too.
//
// Threads: commands come from the editor and the idle flush, the
// user-interface side. A reaction may run on the audio thread (a learned
// controller sets a parameter), so whatever selects programs or parts is
// posted to the idle queue and the controller echo to the audio queue; the
// file operations of the text settings run where those settings change, the
// user-interface side. This class holds no state of its own.
//
// Synth::handleEditorCommand and ParameterHooks::onParameterChanged are the
// hooks a product overrides; their defaults come here. What this class asks
// of the object's hooks (program steps, part selection, program files, the
// reaction after an idle write) it asks through the Synth, so an override
// always runs.
#pragma once

#include <string>

class Part_c;
class Synth;

class EditorCommands
{
public:
    explicit EditorCommands(Synth& synth) : synth_(synth) {}
    EditorCommands(const EditorCommands&) = delete;
    EditorCommands& operator=(const EditorCommands&) = delete;

    // The work behind Synth::handleEditorCommand: part -1 is the current
    // part; note (code 61) points at {key, velocity}. True when handled.
    bool handleEditorCommand(int code, int part, int value, void* note);
    // Key commands 11 and 12 step the program down, 13 and 14 up (part 0).
    // True when the type is one of them.
    bool mapCommandType(int type);
    // The work behind ParameterHooks::onParameterChanged for the settings sets.
    void onParameterChanged(int part, Part_c* owner, int parameterIndex);

    // Idle command 28: row `row`, parameter `parameter` of the module-table
    // set `set` := the 64-bit level at `valueAddress`; the editor hears of it.
    void setModuleValueFromMeter(void* set, int row, int parameter, const char* valueAddress);
    // Idle command 29: parameter localIndex := value, its reaction and the
    // editor refresh with its links.
    void setGlobalParameterFromIdle(int localIndex, int value);

    // A path for a message: longer ones keep their head and tail around "...".
    static std::string shortenedPathText(const std::string& path);

private:
    // set at construction, read-only after
    Synth& synth_;
};
