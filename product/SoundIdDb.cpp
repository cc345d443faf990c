// The sound-identity database file: reading, merging write-back, add, find.
#include "product/SoundIdDb.h"

#include "platform/os/FileSystem.h"
#include "platform/os/FileReplace.h"
#include "platform/os/NumberText.h"
#include "services/String_c.h"

// Reserves room for the whole database once, so adding records never reallocates the vector.
SoundIdDb::SoundIdDb()
{
    records_.reserve(kPlaces);
}

// Without a finished load there is nothing to merge back, so the file is left alone.
SoundIdDb::~SoundIdDb()
{
    if (enabled_ && loaded_) save();
}

// Loading replaces the records in memory, so records added since the last save are dropped here.
// An empty path disables load, save, add and find.
void SoundIdDb::setFolder(const FilePath_c& folder)
{
    path_ = FilePath_c::joinText(folder, kFileName);
    enabled_ = !path_.isEmpty();
    load();
}

// Appends to what the vector already holds, and the limit counts those records too.
void SoundIdDb::readRecords(std::istream& in, std::vector<SoundIdRecord>& records)
{
    std::string piece;
    piece.reserve(kMaxLine);
    std::vector<std::string_view> fields;
    while (static_cast<int>(records.size()) < kMaxRecords)
    {
        piece.clear();
        char c;
        // Stops at the line feed or after kMaxLine characters; the rest of an overlong line
        // becomes the next piece.
        while (static_cast<int>(piece.size()) < kMaxLine && in.get(c))
        {
            piece.push_back(c);
            if (c == '\n') break;
        }
        // Nothing read means the end; an empty line still holds its line feed at this point.
        if (piece.empty()) return; // end of the file
        if (piece.back() == '\n') piece.pop_back();
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
        // An empty line is skipped, not taken as the end: a write-back after
        // stopping there would drop every later record.
        fields.clear();
        size_t start = 0;
        // Empty fields are dropped, not kept: "a,,c,5" yields three fields and is skipped, which
        // is why add stores "-" for empty text. Anything after the fourth field is ignored.
        while (start < piece.size() && fields.size() < 4)
        {
            // Without a further comma find returns npos, and the minimum makes the field run to
            // the end of the piece.
            const size_t stop = std::min(piece.find(',', start), piece.size());
            if (stop > start) fields.emplace_back(piece.data() + start, stop - start);
            start = stop + 1;
        }
        if (fields.size() < 4) continue;
        const std::string number(fields[3]);
        SoundIdRecord record;
        // The fields are views into piece, so they are copied into strings before the next line
        // overwrites it.
        record.set(std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
                   os::parseInt(number.c_str()));
        records.push_back(std::move(record));
    }
}

std::string SoundIdDb::lineOf(const SoundIdRecord& record)
{
    return record.soundId + ',' + record.programName + ',' + record.previousId + ',' +
           os::formatString("%d", record.soundSet) + '\n';
}

void SoundIdDb::readFile(std::vector<SoundIdRecord>& records) const
{
    const std::unique_ptr<std::ifstream> in = os::openInputStream(path_.c_str(), true);
    if (in && in->is_open()) readRecords(*in, records);
}

// Sets loaded_ even when no file could be opened, so a first run can still add records and save
// them.
void SoundIdDb::load()
{
    if (!enabled_) return;
    records_.clear();
    readFile(records_);
    loaded_ = true;
}

// The lock object lives until the function returns, so reading, merging and replacing happen under
// one lock. For an id found in both places the file's record wins, and records_ itself is not
// updated from the merge.
void SoundIdDb::save()
{
    if (!enabled_) return;
    const std::optional<std::string> folder = os::nativeWriteTarget(path_.parent().c_str());
    const std::optional<std::string> file = os::nativeWriteTarget(path_.c_str());
    if (!folder || !file) return;
    // Opening the folder fails when it is missing: then nothing is written.
    const os::FolderLock lock(*folder);
    if (!lock.held()) return;

    std::vector<SoundIdRecord> merged;
    merged.reserve(kPlaces);
    readFile(merged);
    for (const SoundIdRecord& record : records_)
        if (static_cast<int>(merged.size()) < kMaxRecords && !containsId(merged, record.soundId))
            merged.push_back(record);
    std::string bytes;
    for (const SoundIdRecord& record : merged)
        bytes += lineOf(record);
    os::replaceFile(*file, bytes);
}

// Commas and line breaks would split the record differently on the next read.
std::string SoundIdDb::cleaned(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        if (c == ',') c = ';';
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

bool SoundIdDb::containsId(const std::vector<SoundIdRecord>& records, std::string_view soundId)
{
    for (const SoundIdRecord& record : records)
        if (equalsIgnoreCase(record.soundId, soundId)) return true;
    return false;
}

void SoundIdDb::add(std::string_view soundId, std::string_view programName,
                    std::string_view previousId, int soundSet)
{
    if (!enabled_ || !loaded_ || soundId.empty()) return;
    const std::string id = cleaned(soundId);
    if (containsId(records_, id) || static_cast<int>(records_.size()) >= kMaxRecords) return;
    std::string previous = previousId.empty() ? std::string("-") : cleaned(previousId);
    std::string name = cleaned(programName);

    // The name gives way so that the whole line, its line feed included,
    // is taken by one read; at least one character of it must remain.
    const std::string number = os::formatString("%d", soundSet);
    // The 4 stands for three commas and the line feed. With an id of 36 characters, previous "-"
    // and set -1 the name may take 319 - (36 + 1 + 2 + 4) = 276 bytes.
    const long room = static_cast<long>(kMaxLine) -
                      static_cast<long>(id.size() + previous.size() + number.size() + 4);
    if (room < 1) return;
    if (static_cast<long>(name.size()) > room)
    {
        size_t cut = static_cast<size_t>(room);
        // UTF-8 continuation bytes have the form 10xxxxxx, so the cut moves back until it stands
        // on the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never inside a character
        name.resize(cut);
    }
    if (name.empty()) name = "-";

    SoundIdRecord record;
    record.set(id, std::move(name), std::move(previous), soundSet);
    records_.push_back(std::move(record));
}

// Outputs are reset before the state check, so a false return leaves defined values as well. Any
// output pointer may be null.
bool SoundIdDb::find(std::string_view soundId, std::string* programName, std::string* previousId,
                     int* soundSet) const
{
    if (programName) programName->clear();
    if (previousId) previousId->clear();
    if (soundSet) *soundSet = 0;
    if (!enabled_ || !loaded_) return false;
    const std::string id = cleaned(soundId);
    for (const SoundIdRecord& record : records_)
    {
        if (!equalsIgnoreCase(record.soundId, id)) continue;
        if (programName) *programName = record.programName;
        if (previousId) *previousId = record.previousId;
        if (soundSet) *soundSet = record.soundSet;
        return true;
    }
    return false;
}
