// The figures a plug-in object is built with: how many parts, voices,
// effect slots and programs it has, its parameters and their stride, its
// names and version, and whether it loads a start-up program. The
// constructor checks them: a part count outside [0, kMaxParts) or fewer
// parameters than the host may automate rejects them all, and every count
// reads 0 (the stride, the names and the start-up flag stay).
//
// Threads: written only while the plug-in object is constructed; read-only
// after, by any thread.
#pragma once

#include <string>

class SynthFigures
{
public:
    static constexpr int kMaxParts = 440; // part counts from here on are rejected

    SynthFigures(int instrumentProgramParts, int effectProgramSlots, int programs,
                 int totalParameters, int automatableParameters, int stride, int parts, int voices,
                 int effectSlots, const char* productName, const char* uniqueIdText,
                 const char* versionText, bool startupProgramEnabled);
    SynthFigures(const SynthFigures&) = delete;
    SynthFigures& operator=(const SynthFigures&) = delete;

    // Whether the figures passed the checks; the counts are 0 otherwise.
    bool passedChecks() const { return checksPassed; }
    // Whether the object took them: they passed and its lists were made.
    // An object whose figures were not accepted never opens.
    bool areAccepted() const { return figuresAccepted; }

    int getInstrumentProgramParts() const { return instrumentProgramParts; }
    int getEffectProgramSlots() const { return effectProgramSlots; }
    int getProgramCount() const { return programCount; }
    int getTotalParameters() const { return totalParameters; }
    int getAutomatableParameters() const { return automatableParameters; }
    // A global parameter index g addresses part g / stride, local entry g % stride.
    int getStride() const { return parameterStride; }
    int getPartCount() const { return partCount; }
    int getVoiceCount() const { return voiceCount; }
    int getEffectSlotCount() const { return effectSlotCount; }
    const std::string& getProductName() const { return productName; }
    // The 4-character identifiers a program file may carry, one separator between them.
    const std::string& getUniqueIdText() const { return uniqueIdText; }
    const std::string& getVersionText() const { return versionText; }
    bool isStartupProgramEnabled() const { return startupProgramEnabled; }

private:
    friend class Synth; // accepts or forgets them while it is constructed
    void accept() { figuresAccepted = true; }
    // The object could not make its lists: no parts, slots, programs or parameters.
    void forget();

    // set while the object is constructed, read-only after
    int instrumentProgramParts = 0; // parts with a program memory
    int effectProgramSlots = 0;     // effect slots with a program memory
    int programCount = 0;           // programs the host sees
    int totalParameters = 0;        // local parameter entries of a part
    int automatableParameters = 0;  // of those, the ones the host sees, from 0
    int parameterStride = 1;        // >= 1
    int partCount = 0;              // [0, kMaxParts)
    int voiceCount = 0;
    int effectSlotCount = 0;
    std::string productName;
    std::string uniqueIdText;
    std::string versionText;
    bool checksPassed = false;
    bool figuresAccepted = false;
    bool startupProgramEnabled = false;
};
