// The command-line host run as a user runs it, on the built plug-in.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// Single quotes make the POSIX shell take the text literally, spaces and dollar signs included.
// The text itself must hold no single quote, which would end the quoting early.
std::string quoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs vhost with the given arguments; returns its standard output and exit code.
std::string runVhost(const std::string& arguments, int& exitCode)
{
    // The emulator prefix stays unquoted, so the shell splits it into words; when it is empty the
    // command starts with the host's own path.
    std::string command = std::string(VELTRANA_EMULATOR);
    if (!command.empty()) command += " ";
    // popen reads standard output only, so standard error is merged into it and a failed run's
    // message reaches the assertion texts.
    command += quoted(VELTRANA_VHOST_PATH) + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        exitCode = -1;
        return {};
    }
    std::string output;
    char buffer[512];
    // A line longer than the buffer arrives in several pieces, which appending joins again; fgets
    // keeps the newlines the tests match on.
    while (std::fgets(buffer, sizeof(buffer), pipe))
        output += buffer;
    // This is the wait status, not the plain exit code: on Linux an exit with 1 reads as 256.
    // Compare it with zero only.
    exitCode = pclose(pipe);
    return output;
}

// Needs at + 3 inside the vector. The top byte is widened to unsigned first, since a byte of 0x80
// or more shifted by 24 would overflow int. Bytes 80 BB 00 00 give 0xBB80, 48000.
uint32_t le32(const std::vector<unsigned char>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

} // namespace

TEST(Vhost, InfoPrintsTheDispatcherAnswers)
{
    int exitCode = 0;
    const std::string out = runVhost("info " + quoted(VELTRANA_PLUGIN_PATH), exitCode);
    ASSERT_EQ(exitCode, 0) << out;
    // The closing newline stops a longer value from matching, such as 20 for 2. The lines may come
    // in any order.
    for (const char* line : {"numPrograms: 160\n",
                             "numParams: 1229\n",
                             "numInputs: 0\n",
                             "numOutputs: 2\n",
                             "uniqueID: 0x4B565439 \"KVT9\"\n",
                             "flags: 0x131 (editor replacing program-chunks synth)\n",
                             "effectName: \"Veltrana\"\n",
                             "productString: \"Veltrana\"\n",
                             "vendorString: \"Korbeth\"\n",
                             "vendorVersion: 1110\n",
                             "category: 2\n",
                             "vstVersion: 2400\n",
                             "midiInputChannels: 16\n",
                             "midiOutputChannels: 16\n",
                             "canDo \"receiveVstEvents\": 1\n",
                             "canDo \"receiveVstMidiEvent\": 1\n",
                             "canDo \"sendVstEvents\": 1\n",
                             "canDo \"sendVstMidiEvent\": 1\n",
                             "canDo \"midiProgramNames\": 1\n",
                             "canDo \"receiveVstEventsX\": -1\n",
                             "output 0: known label \"Veltra\" flags 3\n",
                             "output 1: known label \"Veltra\" flags 3\n",
                             "vendorSpecific stCA/Whee: 0\n"})
        EXPECT_NE(out.find(line), std::string::npos) << "missing: " << line << "in:\n" << out;
}

TEST(Vhost, RenderWritesAFloatStereoWav)
{
    testsupport::TempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    int exitCode = 0;
    const std::string out =
        runVhost("render " + quoted(VELTRANA_PLUGIN_PATH) +
                     " --notes 60@0:0.1,67@0.05:0.1 --seconds 0.5 --rate 48000 --block 100 --out " +
                     quoted(wav),
                 exitCode);
    ASSERT_EQ(exitCode, 0) << out;

    std::ifstream file(wav, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // 0.5 s at 48000 Hz.
    const size_t frames = 24000;
    // The header takes 12 bytes for RIFF, 26 for "fmt ", 12 for "fact" and 8 for the "data" head,
    // 58 in all; a frame is two 4-byte floats. It must stop here on a mismatch, as the reads below
    // use fixed offsets.
    ASSERT_EQ(bytes.size(), 58 + frames * 8);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own tag and size field: 192050 of 192058 bytes.
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(bytes[20] | bytes[21] << 8, 3) << "IEEE float";
    EXPECT_EQ(bytes[22] | bytes[23] << 8, 2) << "stereo";
    EXPECT_EQ(le32(bytes, 24), 48000u);
    EXPECT_EQ(bytes[34] | bytes[35] << 8, 32) << "bits per sample";
    EXPECT_EQ(std::memcmp(bytes.data() + 38, "fact", 4), 0);
    EXPECT_EQ(le32(bytes, 46), frames);
    EXPECT_EQ(std::memcmp(bytes.data() + 50, "data", 4), 0);
    EXPECT_EQ(le32(bytes, 54), frames * 8);
    // The notes sound, stay finite, and have ended well before the file does.
    std::vector<float> samples(frames * 2);
    // Copied because offset 58 is not aligned for floats.
    std::memcpy(samples.data(), bytes.data() + 58, samples.size() * sizeof(float));
    float peak = 0.0f, tail = 0.0f;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Checked first because std::max as called here would pass over a NaN.
        ASSERT_TRUE(std::isfinite(samples[i])) << "sample " << i;
        peak = std::max(peak, std::fabs(samples[i]));
        // Samples are interleaved, so this index is frame 19200, at 0.4 s; the last note ends at
        // 0.15 s.
        if (i >= 2 * 19200) tail = std::max(tail, std::fabs(samples[i]));
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(tail, 0.0f) << "the last 0.1 s should be silent";
}

TEST(Vhost, RefusesMalformedRequests)
{
    int exitCode = 0;
    for (const char* arguments :
         {"render x --notes 60@0 --out /dev/null", "render x --notes 128@0:1 --out /dev/null",
          "render x --notes 60@-1:1 --out /dev/null", "render x --notes 60@0:1", "info", "bogus x"})
    {
        runVhost(arguments, exitCode);
        EXPECT_NE(exitCode, 0) << arguments;
    }
    runVhost("info /nonexistent/plugin.so", exitCode);
    EXPECT_NE(exitCode, 0);
}
