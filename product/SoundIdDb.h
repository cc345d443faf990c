// The sound-identity database: per Sound Id, where the sound was found, what
// it was derived from and its sound set, kept in the text file
// "SoundIdDb.txt" (one "id,name,previous,set" line per record, LF-ended).
// Loaded once when the plug-in object is made and written back when it goes.
//
// Several plug-in instances share the file, so the write-back takes an
// exclusive lock on the file's folder, re-reads the file and writes its
// records in file order followed by this instance's records the file lacks,
// through a temporary file renamed over the old one. The folder itself is
// never created: without it nothing is written.
//
// Used on the user-interface thread only.
#pragma once

#include "product/SoundIdRecord.h"
#include "services/FilePath_c.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

class SoundIdDb
{
public:
    static constexpr int kPlaces = 2000;
    static constexpr int kMaxRecords = kPlaces - 1; // the last place is never used
    // Characters one read of a line takes, its line feed included; longer
    // lines read as several.
    static constexpr int kMaxLine = 319;
    static constexpr const char* kFileName = "SoundIdDb.txt";

    SoundIdDb();
    // Writes the file back when enabled and loaded.
    ~SoundIdDb();
    SoundIdDb(const SoundIdDb&) = delete;
    SoundIdDb& operator=(const SoundIdDb&) = delete;

    // Points the database at "SoundIdDb.txt" in folder and loads it.
    void setFolder(const FilePath_c& folder);
    // Reads the file when enabled; a missing file leaves the database empty
    // and still counts as loaded.
    void load();
    // Writes the file back, merged with what other instances wrote meanwhile.
    void save();

    // Keeps a record for a code not yet present (case ignored). "," becomes
    // ";", CR and LF become blanks, an empty name or previous id is stored as
    // "-"; the name is cut so the line fits one read. An empty code, a full
    // database or a record that cannot fit is not kept.
    void add(std::string_view soundId, std::string_view programName, std::string_view previousId,
             int soundSet);
    // The first record whose code matches (case ignored, the code cleaned as
    // add cleans it). Given outputs are emptied (0 for the number) first.
    bool find(std::string_view soundId, std::string* programName, std::string* previousId,
              int* soundSet) const;

    bool isEnabled() const { return enabled_; }
    bool isLoaded() const { return loaded_; }
    const FilePath_c& path() const { return path_; }
    int count() const { return static_cast<int>(records_.size()); }
    const SoundIdRecord& record(int i) const { return records_[static_cast<size_t>(i)]; }

    // Appends the records of a file's bytes to records, at most kMaxRecords
    // in all: reads of at most kMaxLine characters with CR and LF removed,
    // split at commas with no empty field; empty lines and lines of fewer
    // than four fields are skipped; the fourth field is a decimal.
    static void readRecords(std::istream& in, std::vector<SoundIdRecord>& records);
    // The record's line, its line feed included.
    static std::string lineOf(const SoundIdRecord& record);

private:
    static std::string cleaned(std::string_view text);
    static bool containsId(const std::vector<SoundIdRecord>& records, std::string_view soundId);
    void readFile(std::vector<SoundIdRecord>& records) const;

    bool enabled_ = false; // the path is not empty
    bool loaded_ = false;  // a load has run
    FilePath_c path_;
    std::vector<SoundIdRecord> records_; // room for kPlaces, at most kMaxRecords in use
};
