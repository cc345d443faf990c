// Who the plug-in object's host is and when it called: the host's product
// and vendor texts, asked for when the object is built and again at each
// open, the host kind they name (host-specific behaviour follows it), and
// the times of the host's open and its last setChunk, which hold off the
// host's program changes for a while.
//
// Threads: written on the user-interface side (construction, open, the
// host's chunk calls). The kind is read by both threads: the audio side
// asks it while it probes the outputs and takes host automation. The texts
// and times are read on the user-interface side only.
#pragma once

#include <cstdint>
#include <string>

class AudioEffectX;

class HostIdentity
{
public:
    // Host kinds found by detectHost; kHostOther until a host is detected.
    enum HostKind : int
    {
        kHostCubase = 0,
        kHostProTools = 1,
        kHostLogic = 2,
        kHostOrion = 4,
        kHostLive = 5,
        kHostFruity = 6,
        kHostMakingWaves = 8,
        kHostMultitrackStudio = 9,
        kHostSingerSongWriter = 10,
        kHostCakewalk = 11,
        kHostSamplitude = 12,
        kHostTracktion = 13,
        kHostGarageBand = 14,
        kHostReaper = 15,
        kHostReceptor = 16,
        kHostChainer = 17,
        kHostFxTeleport = 18,
        kHostKore = 19,
        kHostOther = 20,
    };

    explicit HostIdentity(AudioEffectX& plugIn) : plugIn(plugIn) {}
    HostIdentity(const HostIdentity&) = delete;
    HostIdentity& operator=(const HostIdentity&) = delete;

    // Asks the host for its product and vendor texts and names its kind:
    // prefixes are tested in a fixed order and the last match wins.
    void detectHost();
    int getHostKind() const { return hostKind; }
    const std::string& getHostProductText() const { return hostProductText; }
    const std::string& getHostVendorText() const { return hostVendorText; }

    // The millisecond clock when the host opened the object and when it
    // last set a chunk.
    void setOpenTime(uint32_t ms) { openTime = ms; }
    uint32_t getOpenTime() const { return openTime; }
    void setLastSetChunkTime(uint32_t ms) { lastSetChunkTime = ms; }
    uint32_t getLastSetChunkTime() const { return lastSetChunkTime; }

private:
    friend struct HostIdentityProbe; // tests stand in a host kind

    AudioEffectX& plugIn; // asked for the host's texts

    // user-interface side (detectHost: construction, open); the kind is
    // read by both threads
    int hostKind = kHostOther;
    std::string hostProductText; // at most 63 characters
    std::string hostVendorText;  // at most 63 characters

    // user-interface side (open, the host's chunk calls, the program-change hold-off)
    uint32_t openTime = 0;         // ms clock
    uint32_t lastSetChunkTime = 0; // ms clock
};
