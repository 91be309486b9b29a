#include "game_lib.h"

#include "game_path.h"

#include "files/compressed_file.h"
#include "base/log.h"
#include "files/file_scrambler.h"
#include "files/player_file_gate.h"
#include "files/save_format.h"

#include <strings.h>

namespace {

GameLibFactory libraryFactory;

// The most a slot of the game folder may hold, as the game bounds its own
// (slotArchiveByteLimit): from the folder's section index, or from the row
// limit of every table where it has none that reads.
uint32_t slotLimitOf(const std::string& folder)
{
    RecordSections sections =
        RecordSections::of(kRecordRowLimit, kRecordRowLimit, kRecordRowLimit, kRecordRowLimit, kRecordRowLimit);
    std::string bytes, fault;
    RecordSections read;
    if (readGameFile(folder, kSectionIndexPath, bytes, 4096) &&
        parseRecordSections(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read, fault,
                            SectionCheck::Loose))
        sections = read;
    return slotArchiveByteLimit(sections.withinRowLimit());
}

} // namespace

ArchiveGameLib::ArchiveGameLib(std::string gameFolder) : folder_(std::move(gameFolder))
{
    // The player's files of the game folder are read through their gate, as
    // the game reads its own.
    guardDataFolder(folder_);
}

bool ArchiveGameLib::readEntry(const std::string& archivePath, const std::string& entryName)
{
    buffer_.clear();
    if (!GameFileExists(folder_, archivePath))
        return false;
    const std::string path = ResolveGamePath(folder_, archivePath);
    CFileCompress archive;
    // A save slot is the player's: read by the game's gate with the slot's
    // bound, refused by its size before a byte of it is read.
    if (playerFileKindOf(path.c_str()) == PlayerFileKind::SaveSlot) {
        std::string fault;
        if (archive.loadSlotArchive(path.c_str(), slotLimitOf(folder_), fault) < 0) {
            logWarning("The save %s is not read: %s.\n", path.c_str(), fault.c_str());
            return false;
        }
    } else if (archive.loadArchive(path.c_str()) < 0) {
        return false;
    }
    for (int32_t i = 0; i < archive.count(); ++i) {
        if (strcasecmp(archive.entryName(i).c_str(), entryName.c_str()) == 0) {
            buffer_.assign(archive.entryData(i), archive.entrySize(i));
            return true;
        }
    }
    return false;
}

const uint8_t* ArchiveGameLib::LoadListFromZ(const char* name, uint32_t* size)
{
    if (!name || !readEntry("resource/lists.z", std::string("list/") + name))
        return nullptr;
    if (size)
        *size = uint32_t(buffer_.size());
    return reinterpret_cast<const uint8_t*>(buffer_.data());
}

const uint8_t* ArchiveGameLib::LoadRfromZX(int32_t slot, uint32_t* size)
{
    if (slot < 0 || slot > 11)
        return nullptr;
    const std::string number = std::to_string(slot);
    const bool found = slot == 0 ? readEntry("resource/mirel_save0.zx", "save/Ranger.grp")
                                 : readEntry("save/mirel_save" + number + ".zx", "save/R" + number + ".grp");
    if (!found)
        return nullptr;
    unscrambleBuffer(buffer_.data(), buffer_.size());
    if (size)
        *size = uint32_t(buffer_.size());
    return reinterpret_cast<const uint8_t*>(buffer_.data());
}

void setGameLibFactory(GameLibFactory factory)
{
    libraryFactory = std::move(factory);
}

std::unique_ptr<GameLib> makeGameLib(const std::string& gameFolder)
{
    if (libraryFactory)
        return libraryFactory(gameFolder);
    return std::make_unique<ArchiveGameLib>(gameFolder);
}
