/*
 * Turns the bytes of a MIDI file into a list of channel messages timed in seconds, with a tempo
 * map. The input is first checked in full and copied, event by event, into a reduced file that
 * libsmf can load; the checks come first because the library stops the program on some input
 * instead of reporting it. libsmf then merges the tracks, and the merged events are walked once to
 * convert pulses to seconds and collect notes, tempo and meter. A failure at any stage returns
 * false with a reason in the error string, with a byte offset where one helps.
 */
#include "MidiFile.h"

#include <smf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vhost
{

namespace
{

// 16 shifted left by 20 is 16777216 bytes; readMidiFile() shifts back by 20 to print "16 MB".
constexpr size_t kMaxFileBytes = 16u << 20;
// Four bytes of id, four of length and six of data.
constexpr size_t kHeaderBytes = 14;
// 2^30 is half the range of a 32-bit int. The sum checked against it is 64 bits wide, so it cannot
// wrap before the test.
constexpr uint64_t kMaxTrackPulses = 1u << 30;
constexpr uint16_t kStandInDivision = 960; // handed to libsmf in place of a frame-based one

std::string at(size_t offset)
{
    return " at byte " + std::to_string(offset);
}

std::string hex(unsigned value)
{
    // Masked to one byte, the text is four characters and a terminator, as in "0xF4".
    char text[8];
    std::snprintf(text, sizeof(text), "0x%02X", value & 0xFFu);
    return text;
}

// A variable-length quantity of at most four bytes (all a file may use).
bool readVlq(const uint8_t* p, size_t end, size_t& pos, uint32_t& value)
{
    // Each byte adds seven bits, highest group first, and a clear top bit ends the number: 0x81
    // 0x48 is 1 * 128 + 72 = 200. A fourth byte that still has its top bit set is refused, so a
    // value is at most 0x0FFFFFFF. pos moves even on failure, which is why callers note the offset
    // beforehand.
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (pos >= end) return false;
        const uint8_t byte = p[pos++];
        value = value << 7 | (byte & 0x7Fu);
        if (!(byte & 0x80)) return true;
    }
    return false;
}

// The count includes the status byte. Only channel statuses, 0x80 to 0xEF, may be passed, as
// everything but 0xC0 and 0xD0 falls to the default of 3.
int channelMessageBytes(uint8_t status)
{
    switch (status & 0xF0)
    {
    case 0xC0:
    case 0xD0:
        return 2;
    default:
        return 3;
    }
}

// The inverse of readVlq(): groups are gathered lowest first and written in reverse, with the top
// bit set on all but the last. 200 is gathered as 0x48, 0x01 and written as 0x81 0x48. The value
// must not exceed 0x0FFFFFFF, which keepTime() checks.
void writeVlq(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    int n = 0;
    do
    {
        bytes[n++] = value & 0x7F;
        value >>= 7;
    } while (value && n < 4);
    while (n > 1)
        out.push_back(bytes[--n] | 0x80);
    out.push_back(bytes[0]);
}

// One track's events, checked as the standard lays them out and copied to
// `out`, less system exclusive events and meta events of 128 bytes or more
// (text only: the events with a meaning here are shorter). `base` is the
// track's offset in the file, for the messages.
bool checkTrack(const uint8_t* p, size_t length, size_t base, int track, std::vector<uint8_t>& out,
                std::string& error)
{
    const std::string where = "track " + std::to_string(track) + ": ";
    size_t pos = 0;
    // 0 means no status is in force; a real one has its top bit set, so the two cannot be
    // confused.
    uint8_t running = 0;
    uint64_t skipped = 0; // time of the events left out, added to the next one
    uint64_t total = 0;   // ticks from the track's start
    for (;;)
    {
        uint32_t delta = 0;
        // The returns of this form use the comma operator: the message is assigned to error, then
        // false is returned.
        if (pos >= length) return error = where + "ends without an end-of-track event", false;
        const size_t eventStart = pos;
        if (!readVlq(p, length, pos, delta) || pos >= length)
            return error = where + "an event time is cut off" + at(base + eventStart), false;
        // libsmf counts a track's time in an int and stops the program past it.
        total += delta;
        if (total > kMaxTrackPulses)
            return error = where + "lasts more than " + std::to_string(kMaxTrackPulses) + " ticks" +
                           at(base + eventStart),
                   false;
        // pos is just past the event's time here. keep() copies from this point, so a message
        // under running status is copied without a status byte, as it was read.
        const size_t bodyStart = pos;
        auto keepTime = [&]
        {
            // An event 20 ticks after a left-out one that had a time of 100 is written with 120,
            // so later events keep their place. The sum may pass what four bytes can hold even
            // though each part fits.
            if (skipped + delta > 0x0FFFFFFF)
                return error = where + "an event time past the largest a file holds" +
                               at(base + eventStart),
                       false;
            writeVlq(out, static_cast<uint32_t>(skipped + delta));
            skipped = 0;
            return true;
        };
        auto keep = [&]
        {
            if (!keepTime()) return false;
            // pos must already be past the message's data when this runs.
            out.insert(out.end(), p + bodyStart, p + pos);
            return true;
        };
        // The library reads a meta event's length from one byte: a short
        // length written in more (legal, if not the shortest) would send it
        // reading past the event, so the copy writes it in one.
        auto keepMeta = [&](uint8_t type, const uint8_t* data, uint32_t bytes)
        {
            if (!keepTime()) return false;
            // The one-byte length holds only for fewer than 0x80 bytes; callers must see to that.
            out.insert(out.end(), {uint8_t{0xFF}, type, static_cast<uint8_t>(bytes)});
            out.insert(out.end(), data, data + bytes);
            return true;
        };
        uint8_t status = p[pos];
        if (status < 0x80)
        {
            if (!running)
                return error = where + "a data byte without a status" + at(base + pos), false;
            // pos stays where it is: the byte just read is the message's first data byte, not a
            // status.
            status = running;
        }
        else
            ++pos;

        if (status < 0xF0)
        {
            const int data = channelMessageBytes(status) - 1;
            // pos does not exceed length here, so the unsigned subtraction cannot wrap.
            if (length - pos < static_cast<size_t>(data))
                return error = where + "a message is cut off" + at(base + pos), false;
            for (int i = 0; i < data; ++i)
                if (p[pos + i] >= 0x80)
                    return error = where + "a status byte inside a message" + at(base + pos + i),
                           false;
            pos += data;
            running = status;
            if (!keep()) return false;
            continue;
        }
        // System exclusive and meta events end running status.
        running = 0;
        uint8_t type = 0;
        if (status == 0xFF)
        {
            if (pos >= length)
                return error = where + "a meta event is cut off" + at(base + pos), false;
            type = p[pos++];
        }
        else if (status != 0xF0 && status != 0xF7)
            return error = where + "status " + hex(status) + " has no place in a file" +
                           at(base + pos - 1),
                   false;
        uint32_t bytes = 0;
        const size_t lengthAt = pos;
        if (!readVlq(p, length, pos, bytes) || length - pos < bytes)
            return error = where + "an event is cut off" + at(base + lengthAt), false;
        if (status == 0xFF)
        {
            // A tempo of zero is refused because readMidiFile() divides by it.
            if (type == 0x51 && (bytes != 3 || (p[pos] | p[pos + 1] | p[pos + 2]) == 0))
                return error = where + "a tempo event that is not three bytes of a tempo" +
                               at(base + eventStart),
                       false;
            // The second byte is the power of two of the note value, so 6 stands for 64 and larger
            // ones are refused; readMidiFile() uses it as a shift count.
            if (type == 0x58 && (bytes != 4 || p[pos] == 0 || p[pos + 1] > 6))
                return error = where + "a time signature that is not four bytes of one" +
                               at(base + eventStart),
                       false;
            if (type == 0x2F)
            {
                // The end-of-track event is rewritten with no data and takes over any skipped
                // time, so the track keeps its full length. Bytes after it in the chunk are not
                // read.
                pos += bytes;
                return keepMeta(type, p + pos, 0);
            }
        }
        const uint8_t* const data = p + pos;
        pos += bytes;
        // The library stops the program on an escaped (0xF7) event: system
        // exclusive, which is not played, and long text stay out of its copy.
        if (status != 0xFF || bytes >= 0x80)
            skipped += delta;
        else if (!keepMeta(type, data, bytes))
            return false;
    }
}

bool isChunkId(const uint8_t* p)
{
    // The ASCII ranges are spelled out so that the result does not depend on the locale.
    for (int i = 0; i < 4; ++i)
        if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'))) return false;
    return true;
}

uint32_t be32(const uint8_t* p)
{
    // Each byte is widened before the shift; a plain uint8_t would be promoted to int, where a top
    // byte of 0x80 or more shifted by 24 reaches the sign bit.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Header and tracks, checked and copied to `out` for libsmf.
bool checkFile(const uint8_t* p, size_t size, std::vector<uint8_t>& out, std::string& error)
{
    if (size < 4 || std::memcmp(p, "MThd", 4) != 0)
        return error = "not a MIDI file (no \"MThd\" header)", false;
    if (size < kHeaderBytes) return error = "truncated file (it ends inside the header)", false;
    if (be32(p + 4) != 6)
        return error = "a header of " + std::to_string(be32(p + 4)) + " bytes (6 expected)", false;
    const unsigned format = p[8] << 8 | p[9];
    const unsigned tracks = p[10] << 8 | p[11];
    if (format > 1)
        return error = "format " + std::to_string(format) + " (only formats 0 and 1 are played)",
               false;
    if (tracks == 0) return error = "no tracks", false;
    if (format == 0 && tracks != 1)
        return error = "format 0 with " + std::to_string(tracks) + " tracks", false;
    // With the top bit set, the first byte is the frame rate as a negative number: 0xE7 is -25, so
    // 25 frames per second, and the second byte is the ticks per frame.
    if (p[12] & 0x80)
    {
        const int fps = -static_cast<int8_t>(p[12]);
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || p[13] == 0)
            return error = "a frame-based division of " + std::to_string(fps) + " frames of " +
                           std::to_string(p[13]) + " ticks",
                   false;
    }
    else if ((p[12] << 8 | p[13]) == 0)
        return error = "a division of 0 ticks per quarter note", false;

    // The track count in the copied header stays true, as the loop below copies exactly that many
    // tracks. Chunks of other kinds are stepped over and not counted.
    out.assign(p, p + kHeaderBytes);
    size_t pos = kHeaderBytes;
    unsigned found = 0;
    while (found < tracks)
    {
        if (size - pos < 8)
            return error = "truncated file (" + std::to_string(found) + " of " +
                           std::to_string(tracks) + " tracks)",
                   false;
        if (!isChunkId(p + pos)) return error = "not a chunk" + at(pos), false;
        const uint64_t length = be32(p + pos + 4);
        // Comparing with what is left, rather than adding length to pos, leaves no sum that could
        // wrap.
        if (length > size - pos - 8)
            return error = "truncated file (track " + std::to_string(found + 1) + " announces " +
                           std::to_string(length) + " bytes, " + std::to_string(size - pos - 8) +
                           " follow)",
                   false;
        if (std::memcmp(p + pos, "MTrk", 4) == 0)
        {
            ++found;
            // The length is written as zeros and filled in afterwards, because leaving out or
            // shortening events changes the track's size. A copied size of 300 is stored as 0, 0,
            // 1, 44.
            const size_t start = out.size();
            out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
            if (!checkTrack(p + pos + 8, static_cast<size_t>(length), pos + 8, found, out, error))
                return false;
            const auto copied = static_cast<uint32_t>(out.size() - start - 8);
            for (int i = 0; i < 4; ++i)
                out[start + 4 + i] = static_cast<uint8_t>(copied >> (24 - 8 * i));
        }
        pos += 8 + static_cast<size_t>(length);
    }
    return true;
}

// libsmf reports through GLib's log; its last complaint becomes our reason.
std::string libraryMessage;

void keepMessage(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    libraryMessage = message ? message : "";
}

} // namespace

// A bpm above 0 fixes the tempo and the file's tempo events are passed over; otherwise the file's
// own tempo is used, starting from 120.
bool readMidiFile(const uint8_t* data, size_t size, double bpm, MidiSong& song, std::string& error)
{
    // Cleared first, so a call that fails leaves an empty song and not the previous one.
    song = MidiSong{};
    if (size > kMaxFileBytes)
        return error = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MB", false;
    std::vector<uint8_t> bytes;
    if (!checkFile(data, size, bytes, error)) return false;

    const bool frames = bytes[12] & 0x80;
    double ticksPerSecond = 0.0;
    if (frames)
    {
        const int fps = -static_cast<int8_t>(bytes[12]);
        // A rate of 29 means 30000/1001, about 29.97 frames per second. 25 frames of 40 ticks give
        // 1000 ticks per second.
        ticksPerSecond = (fps == 29 ? 30000.0 / 1001.0 : fps) * bytes[13];
        bytes[12] = kStandInDivision >> 8;
        bytes[13] = kStandInDivision & 0xFF;
    }
    const double ppqn = bytes[12] << 8 | bytes[13];

    libraryMessage.clear();
    // The log handler and libraryMessage are shared by the whole process, so the handler is
    // swapped in for the load alone and the old one put back at once. Two loads must not overlap.
    const GLogFunc previous = g_log_set_default_handler(keepMessage, nullptr);
    smf_t* smf = smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size()));
    g_log_set_default_handler(previous, nullptr);
    if (!smf)
        return error = "the MIDI library refuses it" +
                       (libraryMessage.empty() ? std::string() : " (" + libraryMessage + ")"),
               false;

    // Loading from memory leaves the tracks' read positions where the parse
    // ended; the merge of the tracks starts from a rewind.
    smf_rewind(smf);

    // Pulses to seconds through the tempo in force: the last change sits at
    // (anchorPulses, anchorSeconds).
    double anchorPulses = 0.0, anchorSeconds = 0.0;
    // At 120 bpm and 480 pulses per quarter, a pulse lasts 60 / 57600 seconds, so pulse 960 falls
    // at 1.0 second.
    double secondsPerPulse = 60.0 / ((bpm > 0 ? bpm : 120.0) * ppqn);
    song.tempo = TempoMap(bpm > 0 ? bpm : 120.0);
    auto secondsOf = [&](double pulses)
    {
        return frames ? pulses / ticksPerSecond
                      : anchorSeconds + (pulses - anchorPulses) * secondsPerPulse;
    };
    while (smf_event_t* event = smf_get_next_event(smf))
    {
        const uint8_t* m = event->midi_buffer;
        const int length = event->midi_buffer_length;
        const double pulses = event->time_pulses;
        const double seconds = secondsOf(pulses);
        // Taken before the tests below, so events that are not kept, such as the end of a track,
        // still extend the song.
        song.lastSeconds = std::max(song.lastSeconds, seconds);
        if (length <= 0 || !m) continue;
        // A tempo event is FF 51 03 and three data bytes, hence length 6 and data from m[3]; a
        // time signature has one byte more.
        if (m[0] == 0xFF && length == 6 && m[1] == 0x51 && bpm <= 0)
        {
            const double micros = m[3] << 16 | m[4] << 8 | m[5];
            // seconds was computed with the old tempo, so the anchor must move together with
            // secondsPerPulse; changing the rate alone would shift the time already passed. A
            // value of 500000 gives 0.5 seconds per quarter and 120 bpm.
            anchorPulses = pulses;
            anchorSeconds = seconds;
            secondsPerPulse = micros / 1e6 / ppqn;
            song.tempo.changeTempo(seconds, 60e6 / micros);
        }
        else if (m[0] == 0xFF && length == 7 && m[1] == 0x58)
            song.tempo.changeMeter(frames ? song.tempo.quartersAt(seconds) : pulses / ppqn, m[3],
                                   1 << m[4]);
        else if (m[0] >= 0x80 && m[0] < 0xF0 && length == channelMessageBytes(m[0]))
        {
            // Two-byte messages get 0 as their third byte, so each stored event has the same size.
            MidiFileEvent out{seconds, {m[0], m[1], length > 2 ? m[2] : uint8_t{0}}};
            song.events.push_back(out);
        }
    }
    // The bytes needed were copied into song.events, so nothing in the song points into the
    // library's events when they are freed.
    smf_delete(smf);
    return true;
}

} // namespace vhost
