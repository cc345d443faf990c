// The legacy importer as the product sees it. The product only declares
// what it asks of the importer; the import folder, above the product,
// implements it, and the plug-in's entry fills the maker slot when the
// library loads, before any plug-in object exists. With the slot empty the
// product has no importer and refuses foreign records, as an importer does
// before it is bound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Veltrana_c;
class VeltranaTone_c;

class ForeignSoundImport
{
public:
    virtual ~ForeignSoundImport() = default;

    // Once, from the product's routing builder after its voices and
    // arpeggiators; foreign records are refused until this has run.
    virtual void bindImportSource(Veltrana_c* plugin, VeltranaTone_c* voice) = 0;
    // Converts one foreign record (header included, `size` bytes) into the
    // program of instrument `part`: size when the importer takes it, -1
    // otherwise.
    virtual int mapForeignSound(uint32_t tag, int order, const uint8_t* data, int size,
                                int part) = 0;
    // The label the importer's log lines give the sound being converted.
    virtual std::string& soundLabel() = 0;
};

using ForeignSoundImportMaker = std::unique_ptr<ForeignSoundImport> (*)();

void setForeignSoundImportMaker(ForeignSoundImportMaker maker);
ForeignSoundImportMaker getForeignSoundImportMaker();
