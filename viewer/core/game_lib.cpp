#include "game_lib.h"

#include "game_path.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"

#include <strings.h>

namespace {

GameLibFactory libraryFactory;

} // namespace

ArchiveGameLib::ArchiveGameLib(std::string gameFolder) : folder_(std::move(gameFolder)) {}

bool ArchiveGameLib::readEntry(const std::string& archivePath, const std::string& entryName)
{
    buffer_.clear();
    if (!GameFileExists(folder_, archivePath))
        return false;
    CFileCompress archive;
    if (archive.loadArchive(ResolveGamePath(folder_, archivePath).c_str()) < 0)
        return false;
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
