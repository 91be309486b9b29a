/*
 * Moves game records between compressed archives and loose files, taking the scrambling off on the
 * way out and putting it back on the way in. Extraction loads an archive, checks that the needed
 * entries are present and writes each to the path that is its name; packing reads the loose
 * records into memory, scrambles them and saves the archive. Entries are checked or read before
 * the first is written, so a missing one stops a tool early. Scrambling goes by position: the
 * first two names of a record list are scrambled, the third is not. Reads of the player's loose
 * files happen while a PlayerFileRead object is alive.
 */
#include "devtools/record_tools.h"

#include "base/log.h"
#include "base/zyr_exception.h"
#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/file_services.h"
#include "files/record_files.h"
#include "files/save_format.h"
#include "files/settings.h"
#include "files/tool_archives.h"
#include "world/saves/save_game.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The highest slot findSlotArchive takes; readSlot in developer_tools.cpp checks against its own
// 11, so the two have to change together.
constexpr int kLastSlot = 11;
constexpr const char* kTalkArchive = "resource/td.zx";
// The records and the scene layers are scrambled, the scene events not.
const char* const kNewGameRecords[] = {kNewGameRecordEntry, kNewGameSceneLayerEntry, kNewGameSceneEventEntry};
constexpr const char* kTalkFiles[] = {"resource/Kdef.grp", "resource/Kdef.idx", "resource/talk.grp",
                                      "resource/talk.idx"};

// "save/R%d.grp", "save/S%d.grp", "save/D%d.grp" (R and S are scrambled).
std::vector<std::string> slotRecordNames(int slot)
{
    // The order matters: extractSaveRecords and storeSaveRecords treat indexes 0 and 1 as
    // scrambled and index 2 as plain.
    return {slotEntryName('R', slot), slotEntryName('S', slot), slotEntryName('D', slot)};
}

// Loads an archive and checks that it holds every entry the tool takes.  A
// save slot is the player's: read through the gate with the slot's bound of
// the data folder, as the game reads it.
bool loadWithEntries(CFileCompress& archive, const char* path, const std::vector<std::string>& names)
{
    std::string fault;
    // The kind is worked out from the path, so callers use the same function for a player's slot
    // and for the game's own archives.
    const bool slot = playerFileKindOf(path) == PlayerFileKind::SaveSlot;
    if (slot ? archive.loadSlotArchive(path, slotArchiveByteLimit(dataFolderSections()), fault) < 0
             : archive.loadArchive(path) < 0) {
        // The general reason adds nothing to the message and is left out; other reasons are shown.
        // The match is on the exact text, so rewording that reason where it is produced would
        // change what is logged here.
        if (fault.empty() || fault == "not a readable save archive")
            logError("%s cannot be loaded; nothing is written.\n", path);
        else
            logError("%s cannot be loaded (%s); nothing is written.\n", path, fault.c_str());
        return false;
    }
    for (const std::string& name : names) {
        if (!archive.contains(name)) {
            logError("%s has no entry %s; nothing is written.\n", path, name.c_str());
            return false;
        }
    }
    return true;
}

// Writes an entry to the file of its name, unscrambled when asked.
void writeEntry(const CFileCompress& archive, const std::string& name, bool unscramble)
{
    const char* data = nullptr;
    uint32_t size = 0;
    // The result is not checked here, so loadWithEntries must have confirmed the name beforehand.
    archive.findEntry(name, data, size);
    // Unscrambling works in place and the archive is const, so it is done on a copy.
    std::vector<char> bytes(data, data + size);
    if (unscramble)
        unscrambleBuffer(bytes.data(), bytes.size());
    writeFileFromBuffer(name.c_str(), bytes.data(), size);
}

// A loose record file from disk, at most kLooseRecordLimit bytes.  A missing
// file throws 4; a larger one is logged and refused.
bool readLooseRecord(const std::string& path, std::vector<char>& bytes)
{
    // A slot's entries lie loose in save/: the player's, read through the
    // gate within the loose bound.
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    // One byte more than the limit is asked for, to tell a full file from a larger one: a file of
    // exactly kLooseRecordLimit bytes passes, while a larger one fills the extra byte and is
    // refused.
    bytes.resize(size_t(kLooseRecordLimit) + 1);
    const uint32_t size = readFileToBuffer(path.c_str(), bytes.data(), kLooseRecordLimit + 1);
    if (size > kLooseRecordLimit) {
        logError("File %s is larger than %u bytes; nothing is written.\n", path.c_str(),
                 unsigned(kLooseRecordLimit));
        return false;
    }
    bytes.resize(size);
    return true;
}

// A whole file from disk or the pack set; a missing one throws 4.
std::vector<char> readWholeOrThrow(const char* path)
{
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // a slot's entries lie loose in save/
    char* data = nullptr;
    int32_t length = 0;
    if (readWholeFile(path, data, &length) != 0)
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", path);
    std::vector<char> bytes(data, data + length);
    deleteBuffer(data);
    return bytes;
}

// The archive of a slot 1..11 when it exists; a missing one is logged.
bool findSlotArchive(int slot, std::string& path)
{
    // Slot 0, the new game, is refused here without a message; extractNewGameRecords and
    // packNewGameRecords handle that one.
    if (slot < 1 || slot > kLastSlot)
        return false;
    path = slotArchivePath(slot);
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // whether it opens
    if (!fileExists(path.c_str())) {
        logError("新版存档文件不存在。Save file doesn't exists.\n");
        return false;
    }
    return true;
}

// The transform changes the bytes where they lie and cannot change their number, so the file goes
// back with the length it was read with. A file that cannot be read is logged and left alone, and
// the caller gets no sign of it.
void transformFileInPlace(const char* path, void (*transform)(void*, size_t))
{
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    char* data = nullptr;
    int32_t length = 0;
    if (readWholeFile(path, data, &length) != 0) {
        logError("File %s open error!\n", path);
        return;
    }
    std::unique_ptr<char[]> bytes(data);
    transform(bytes.get(), size_t(length));
    writeFileFromBuffer(path, bytes.get(), uint32_t(length));
}

} // namespace

bool extractSaveRecords(int slot)
{
    std::string path;
    if (!findSlotArchive(slot, path))
        return false;
    const std::vector<std::string> names = slotRecordNames(slot);
    CFileCompress archive;
    if (!loadWithEntries(archive, path.c_str(), names))
        return false;
    // Indexes 0 and 1, the R and S entries, are unscrambled; D is written as stored.
    for (size_t i = 0; i < names.size(); ++i)
        writeEntry(archive, names[i], i < 2);
    writeLog("done.\n");
    return true;
}

bool storeSaveRecords(int slot)
{
    std::string path;
    if (!findSlotArchive(slot, path))
        return false;
    // Loaded first, so that its other entries stay.
    CFileCompress archive;
    // No names are required, because the R, S and D entries come from the loose files; the archive
    // only has to load.
    if (!loadWithEntries(archive, path.c_str(), {}))
        return false;
    const std::vector<std::string> names = slotRecordNames(slot);
    std::vector<std::vector<char>> records(names.size());
    // All three files are read before the archive is altered, so a missing or oversized one leaves
    // the slot as it was.
    for (size_t i = 0; i < names.size(); ++i)
        if (!readLooseRecord(names[i], records[i]))
            return false;
    for (size_t i = 0; i < names.size(); ++i) {
        // Only the copies in memory are scrambled; the loose files stay in plain form and can be
        // edited and stored again.
        if (i < 2)
            scrambleBuffer(records[i].data(), records[i].size());
        archive.addEntry(names[i], records[i].data(), uint32_t(records[i].size()));
    }
    if (archive.saveArchive(path.c_str(), compressSaves, true) < 0)
        return false;
    writeLog("done.\n");
    return true;
}

bool extractNewGameRecords()
{
    if (!fileExists(kNewGameArchivePath)) {
        logError("新版存档文件%s不存在。Save file doesn't exists.\n", kNewGameArchivePath);
        return false;
    }
    CFileCompress records, talk;
    if (!loadWithEntries(records, kNewGameArchivePath, {std::begin(kNewGameRecords), std::end(kNewGameRecords)}) ||
        !loadWithEntries(talk, kTalkArchive, {std::begin(kTalkFiles), std::end(kTalkFiles)}))
        return false;
    // The section index is read before any folder is made or entry written, so that its absence
    // ends the tool with the disk unchanged.
    char* sectionIndex = nullptr;
    int32_t sectionIndexLength = 0;
    if (readWholeFile(kSectionIndexPath, sectionIndex, &sectionIndexLength) != 0) {
        logError("File %s open error! Nothing is written.\n", kSectionIndexPath);
        return false;
    }
    std::unique_ptr<char[]> sectionIndexBytes(sectionIndex);
    // writeEntry uses the entry names as paths, and the talk entries begin with "resource/", so
    // the folders must exist first.
    if (!makeToolFolder("save") || !makeToolFolder("resource"))
        return false;

    for (size_t i = 0; i < std::size(kNewGameRecords); ++i)
        writeEntry(records, kNewGameRecords[i], i < 2);
    for (const char* name : kTalkFiles)
        writeEntry(talk, name, false);
    writeFileFromBuffer(kLooseSectionIndexPath, sectionIndexBytes.get(), uint32_t(sectionIndexLength));
    writeLog("done.\n");
    return true;
}

bool packNewGameRecords()
{
    if (!makeToolFolder("resource"))
        return false;
    std::vector<std::vector<char>> records(std::size(kNewGameRecords));
    for (size_t i = 0; i < records.size(); ++i)
        if (!readLooseRecord(kNewGameRecords[i], records[i]))
            return false;
    // A missing talk file leaves as an exception, whereas an oversized record above returns false.
    std::vector<std::vector<char>> talkFiles;
    for (const char* name : kTalkFiles)
        talkFiles.push_back(readWholeOrThrow(name));

    // All seven loose files are in memory by now, so a missing one has ended the tool before
    // either archive is touched.
    CFileCompress recordArchive;
    for (size_t i = 0; i < records.size(); ++i) {
        if (i < 2)
            scrambleBuffer(records[i].data(), records[i].size());
        recordArchive.addEntry(kNewGameRecords[i], records[i].data(), uint32_t(records[i].size()));
    }
    if (recordArchive.saveArchive(kNewGameArchivePath, compressSaves, true) < 0)
        return false;
    CFileCompress talkArchive;
    for (size_t i = 0; i < talkFiles.size(); ++i)
        talkArchive.addEntry(kTalkFiles[i], talkFiles[i].data(), uint32_t(talkFiles[i].size()));
    if (talkArchive.saveArchive(kTalkArchive, compressSaves, true) < 0)
        return false;

    // The loose index is optional, unlike in extractNewGameRecords: when it cannot be read, the
    // copy is skipped, the index in place stays and the tool still succeeds.
    char* sectionIndex = nullptr;
    int32_t sectionIndexLength = 0;
    // The lambda ends the life of the pass with the read, so the write below happens without it.
    const int32_t read = [&] {
        PlayerFileRead pass(PlayerFileKind::SaveSlot); // the index a slot's entries were written with
        return readWholeFile(kLooseSectionIndexPath, sectionIndex, &sectionIndexLength);
    }();
    if (read == 0) {
        std::unique_ptr<char[]> bytes(sectionIndex);
        writeFileFromBuffer(kSectionIndexPath, bytes.get(), uint32_t(sectionIndexLength));
    }
    writeLog("done.\n");
    return true;
}

void unscrambleFileInPlace(const char* path)
{
    transformFileInPlace(path, unscrambleBuffer);
}

void scrambleFileInPlace(const char* path)
{
    transformFileInPlace(path, scrambleBuffer);
}

// Tells whether the loose talk file begins with the two bytes "U:". A file that cannot be read
// gives false too, so the answer does not separate a missing file from an unmarked one.
bool isTalkFileMarked()
{
    char* data = nullptr;
    int32_t length = 0;
    if (readWholeFile("resource/talk.grp", data, &length) != 0)
        return false;
    // The length is tested first, so an empty or one-byte file gives false without its bytes being
    // looked at.
    const bool marked = length >= 2 && data[0] == 'U' && data[1] == ':';
    deleteBuffer(data);
    return marked;
}
