#include "world/saves/cycle_profile.h"

#include "base/log.h"
#include "base/product.h"
#include "base/zyr_color.h"
#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/atomic_file_writer.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "ui/widgets/message_services.h"
#include "world/records/game_data.h"
#include "files/save_format.h"
#include "world/saves/save_game.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>

const char kCycleProfilePath[] = "save/profile2";

namespace {

constexpr const char* kUnrecognisedMessage = "周目文件识别失败!";
constexpr const char* kNewerQuestion = "周目/根骨信息高于游戏版本，读取可能会有不可预知的结果。是否读取？";
constexpr const char* kTooOldMessage = "周目信息版本太老，放弃读取，使用初始周目信息。";

// Shows the message when reminding is on; reminding is off afterwards.
void remindOnce(const char* message)
{
    if (RemindIncompatible)
        showMessageBox(message, &colorBlack, nullptr);
    RemindIncompatible = 0;
}

int32_t refuseUnrecognised()
{
    remindOnce(kUnrecognisedMessage);
    return 1;
}

// A profile that cannot be read: set aside, refused.
int32_t refuseDamaged(const std::string& fault)
{
    const std::string aside = std::string(kCycleProfilePath) + ".bad";
    logWarning("The profile %s cannot be read (%s); it is kept as %s.\n", kCycleProfilePath, fault.c_str(),
             aside.c_str());
    if (fileFolderLeadsOutOfDataFolder(kCycleProfilePath) || std::rename(kCycleProfilePath, aside.c_str()) != 0)
        logError("%s cannot be renamed to %s.\n", kCycleProfilePath, aside.c_str());
    clearFileExistsCache();
    return refuseUnrecognised();
}

} // namespace

void setCycleProfileDefaults()
{
    GameData& data = gameData;
    data.unlockedPlaythroughs = 1;
    for (auto& values : data.CycleCompanionValues)
        values.clear();
    for (auto& snapshot : data.CycleRoleSnapshots)
        snapshot.clear();
    for (uint32_t& best : data.CycleBestDifficulty)
        best = 0;
    data.DifficultyMetRoles.assign(kProfileCycles, {});
}

namespace {

// The profile's document read and applied; readCycleProfile without its
// guard against a failed allocation.
//
// What bounds it: the document at most cycleProfileByteLimit (a companion
// value per entry of the companion list, the data folder's roles in a
// snapshot, five cycles, five sets of every number once at most), a larger
// declared size not unpacked and a file of twice that not read; the decoder
// holds each list to its bound (decodeCycleProfileBody).
int32_t readBoundedCycleProfile()
{
    struct stat info;
    if (stat(kCycleProfilePath, &info) != 0) {
        setCycleProfileDefaults();
        return 0;
    }
    const CycleProfileBounds bounds{uint32_t(kCompanionSlots), dataFolderSections().count(1)};
    const uint32_t limit = cycleProfileByteLimit(bounds);
    if (uint64_t(info.st_size) > 2 * uint64_t(limit))
        return refuseDamaged("the file holds " + std::to_string(info.st_size) + " bytes, more than twice the " +
                             std::to_string(limit) + " a profile can hold");
    char* buffer = nullptr;
    const int32_t size = readPlayerDocument(PlayerFileKind::CycleProfile, kCycleProfilePath, buffer, limit);
    const std::unique_ptr<char[]> owner(buffer);
    if (size < 0)
        return refuseDamaged("not a compressed document of at most " + std::to_string(limit) + " bytes");
    if (size == 0) {
        setCycleProfileDefaults();
        return 0;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(buffer);

    CycleProfileHead head;
    std::string fault;
    if (!decodeCycleProfileHead(data, size_t(size), head, fault))
        return refuseDamaged(fault);
    if (head.magic != kCycleProfileMagic)
        return refuseUnrecognised();
    if (isLaterVersion(head.version, GameVersion)) {
        if (RemindIncompatible)
            gameData.newerProfileAnswer = askYesNo(kNewerQuestion, 8, 0);
        RemindIncompatible = 0;
        if (gameData.newerProfileAnswer == 1)
            return 1;
    }
    if (!gameData.minProfileVersion.empty() && isLaterVersion(gameData.minProfileVersion, head.version)) {
        remindOnce(kTooOldMessage);
        setCycleProfileDefaults();
        return 0;
    }

    CycleProfileBody body;
    size_t consumed = 0;
    if (!decodeCycleProfileBody(data, size_t(size), head.bodyOffset, bounds, body, consumed, fault))
        return refuseDamaged(fault);
    GameData& game = gameData;
    game.unlockedPlaythroughs = body.unlockedPlaythroughs;
    // The first playthrough is always open: the new-game pages offer the
    // unlocked ones and would offer none.
    if (body.unlockedPlaythroughs < 1) {
        logWarning("The profile %s unlocks %d playthroughs; it is read as 1.\n", kCycleProfilePath,
                 body.unlockedPlaythroughs);
        game.unlockedPlaythroughs = 1;
    }
    game.CycleCompanionValues = std::move(body.companionValues);
    game.CycleRoleSnapshots = std::move(body.roleSnapshots);
    game.CycleBestDifficulty = std::move(body.bestDifficulty);
    game.DifficultyMetRoles = std::move(body.metRoles);
    if (consumed != size_t(size))
        logWarning("警告：读周目文件时发现大小与预估不同！\n");
    return 0;
}

} // namespace

int32_t readCycleProfile()
{
    try {
        return readBoundedCycleProfile();
    } catch (const std::bad_alloc&) {
        // Within its bounds, yet more than this machine can give now: the
        // members stay as they were and the file is kept (it is not damaged).
        logError("The profile %s does not fit in the memory left; it is not read.\n", kCycleProfilePath);
        return 1;
    }
}

int32_t writeCycleProfile()
{
    makeSaveFolder();
    const GameData& game = gameData;
    CycleProfileBody body;
    body.unlockedPlaythroughs = game.unlockedPlaythroughs;
    body.companionValues = game.CycleCompanionValues;
    body.roleSnapshots = game.CycleRoleSnapshots;
    body.bestDifficulty = game.CycleBestDifficulty;
    body.metRoles = game.DifficultyMetRoles;
    const std::vector<uint8_t> bytes = encodeCycleProfile(GameVersion, GameBuild, body);
    const int32_t written =
        writeCompressedDocument(bytes.data(), int32_t(bytes.size()), kCycleProfilePath, compressSaves, true);
    clearFileExistsCache();
    return written < 0 ? 1 : 0;
}
