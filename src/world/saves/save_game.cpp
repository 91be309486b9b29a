#include "world/saves/save_game.h"

#include "base/log.h"
#include "base/product.h"
#include "base/zyr_color.h"
#include "base/zyr_exception.h"
#include "files/player_file_gate.h"
#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/atomic_file_writer.h"
#include "files/file_services.h"
#include "files/record_references.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "platform/sdl_platform.h"
#include "script/script_bridge.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_picbox.h"
#include "world/rules/companions.h"
#include "world/saves/cycle_profile.h"
#include "world/events/event_interpreter.h"
#include "world/records/game_data.h"
#include "world/maps/mode_switching.h"
#include "world/records/description_texts.h"
#include "world/records/record_texts.h"
#include "world/records/strike_frames.h"
#include "files/save_format.h"
#include "world/saves/save_thumbnail.h"
#include "world/world_callouts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char kGlobalProfilePath[] = "save/profile";

namespace {

constexpr const char* kDamagedSlotMessage = "存档文件错误，无法打开";
constexpr const char* kUnknownSlotMessage = "存档无法识别，可能存档版本太早或损坏。";
constexpr const char* kNewerSlotQuestion = "存档版本高于游戏版本，读取可能会有不可预知的结果。是否读取？";
constexpr const char* kOldSlotMessage = "存档版本太老，不支持打开。";
constexpr const char* kUncompressedSavedMessage = "压缩数据失败。以未压缩的方式保存成功。";
constexpr const char* kSaveFailedMessage = "进度保存失败，请重试。";
constexpr const char* kSlotPictureFormat = "mirel/pic/各种流程菜单/过场配图/存档%02d%c.png";
constexpr const char* kAfterLoadHook = "加载存档后的处理";

void checkSlot(int32_t slot, int32_t lowest)
{
    if (slot < lowest || slot > kAutoSaveSlot)
        throw ZYR_Exception(ERR_BAD_SLOT, "存档号%d不正确。", slot);
}

// ---------------------------------------------------------------------------
// Writing.

// Why records name something past the tables (what the roles wear, carry
// and know, the bag, the party), or "": the rules would meet it as a script
// error in the next battle or menu.  A role's strike frames that no data
// folder can hold are refused too.
std::string referenceFault(std::span<const RoleRecord> roles, std::span<const BagSlot> bag,
                           std::span<const int16_t> party, const RecordTableSizes& tables)
{
    for (size_t n = 0; n < roles.size(); ++n) {
        if (const std::string why = roleReferenceFault(roles[n], tables); !why.empty())
            return "role " + std::to_string(n) + " " + why;
        if (const std::string why = strikeFramesFault(roles[n]); !why.empty())
            return "role " + std::to_string(n) + " " + why;
    }
    if (std::string why = bagReferenceFault(bag, tables); !why.empty())
        return why;
    return partyReferenceFault(party, tables);
}

// Whether the running game can be saved with this story state: the loader
// refuses a slot whose place, records, tables or story state it would not
// accept (logged).
bool placeSavable(int32_t slot, const StoryState& story)
{
    const GameData& game = gameData;
    std::string why = placeFault(game.GameStateWords, game.sceneCount);
    if (why.empty())
        why = referenceFault(std::span<const RoleRecord>(game.RoleTable, game.roleCount), game.Bag, game.TeamList,
                             {game.roleCount, game.itemCount, game.skillCount});
    if (why.empty()) {
        const RecordSections dataFolder = dataFolderSections();
        why = tableRowsFault(
            RecordSections::of(game.roleCount, game.itemCount, game.sceneCount, game.skillCount, game.shopCount),
            dataFolder);
        if (why.empty())
            why = storyStateFault(story.relations, story.tasks.size(), story.carriedLevels.size(),
                                  {game.roleCount, dataFolder.count(1)});
    }
    if (why.empty())
        return true;
    logError("Game progress %d is not saved: %s.\n", slot, why.c_str());
    return false;
}

// The story state of the running game as a slot holds it: relation sets
// past what a slot may hold are cut (cutRelationsToLimit; `dropped` tells how
// many numbers went, `cutTo` the size the largest sets were cut to).
StoryState currentStoryState(size_t& dropped, uint32_t& cutTo)
{
    const GameData& game = gameData;
    StoryState state;
    state.relations = game.RelationTable;
    dropped = cutRelationsToLimit(state.relations, cutTo);
    state.itemsObtained = game.ItemsObtained.thisPlaythrough;
    state.companionsMet = game.CompanionsMet.thisPlaythrough;
    state.tasks = game.TaskList;
    state.carriedLevels = game.CarriedLevels;
    return state;
}

template <class Record>
std::vector<Record> tableCopy(const Record* table, uint32_t count)
{
    return table ? std::vector<Record>(table, table + count) : std::vector<Record>();
}

// The record set of the running game with its texts in Big5; the live tables
// are not touched.
std::vector<uint8_t> currentRecordSet()
{
    const GameData& game = gameData;
    RecordSetImage image;
    buildSaveHeader(game.GameStateWords, image.header);
    std::copy(std::begin(game.Bag), std::end(game.Bag), image.bag);
    image.roles = tableCopy(game.RoleTable, game.roleCount);
    image.items = tableCopy(game.ItemTable, game.itemCount);
    image.scenes = tableCopy(game.SceneTable, game.sceneCount);
    image.skills = tableCopy(game.SkillTable, game.skillCount);
    image.shops = tableCopy(game.ShopTable, game.shopCount);
    convertRecordTableTexts({image.roles.data(), uint32_t(image.roles.size()), image.scenes.data(),
                             uint32_t(image.scenes.size()), image.items.data(), uint32_t(image.items.size()),
                             image.skills.data(), uint32_t(image.skills.size())},
                            TextDirection::GbkToBig5);
    std::copy(std::begin(game.TeamList), std::end(game.TeamList), image.team);
    std::copy(std::begin(game.reservedWords), std::end(game.reservedWords), image.reserved);
    image.playthrough = game.playthrough;
    image.difficulty = game.difficulty;
    image.battleMode = game.battleMode;
    return encodeRecordSet(image);
}

} // namespace

std::vector<int> slotPictureCandidates()
{
    const GameData& game = gameData;
    const int members = std::clamp(game.teamMemberCount, 0, kTeamSlots);
    auto inParty = [&](int role) {
        return std::find(game.TeamList, game.TeamList + members, role) != game.TeamList + members;
    };
    static const int kRoles[7] = {76, 56, 229, 332, 223, 225, 226};
    std::vector<int> candidates{0};
    for (int i = 0; i < 7; ++i)
        if (inParty(kRoles[i]))
            candidates.push_back(i + 1);
    if (inParty(76) && inParty(56) && inParty(229) && inParty(332))
        candidates.push_back(8);
    if (inParty(223) && inParty(225) && inParty(226))
        candidates.push_back(9);
    return candidates;
}

namespace {

std::unique_ptr<CObjPicBox> showSlotPicture()
{
    const std::vector<int> candidates = slotPictureCandidates();
    const int number = candidates[size_t(rand()) % candidates.size()];
    const RoleRecord* lead = gameData.role(0);
    const char sex = lead && (*lead)[RoleField::Sex] != 0 ? 'b' : 'a';
    char path[200];
    snprintf(path, sizeof path, kSlotPictureFormat, number, sex);
    auto picture = std::make_unique<CObjPicBox>(nullptr);
    if (picture->loadPicture(path) != 0)
        return nullptr;
    picture->put_obj_to_layer(8);
    picture->set_position(0, kLogicalScreenHeight - int32_t(picture->getHeight()));
    return picture;
}

// ---------------------------------------------------------------------------
// Reading.

// Everything a slot holds, decoded and checked, texts already in GBK.  The
// scene events and layers, checked for their sizes, stay in the archive until
// they are put into the game (the layers still scrambled): no copy of ten
// megabytes on the way.
struct LoadedSlot {
    CFileCompress archive;
    RecordSetImage records;
    const char* sceneEvents = nullptr;
    const char* sceneLayers = nullptr;
    uint32_t sceneLayerBytes = 0;
    bool hasStory = false;
    StoryState story;
    GlobalProfileLists profile;
};

// A fault of one entry of a slot.
struct SlotFault {
    std::string entry;
    std::string fault;
};

bool fail(SlotFault& out, const std::string& entry, const std::string& fault)
{
    out = {entry, fault};
    return false;
}

// The data folder's table layout (its section index); false with the reason
// when it cannot be read or parsed.
bool readFolderSections(RecordSections& sections, std::string& why)
{
    char* file = nullptr;
    int32_t length = 0;
    if (readWholeFile(kSectionIndexPath, file, &length) != 0) {
        why = "the file cannot be read";
        return false;
    }
    const bool parsed = parseRecordSections(reinterpret_cast<const uint8_t*>(file), size_t(length), sections, why);
    deleteBuffer(file);
    return parsed;
}

bool readSections(CFileCompress& archive, RecordSections& sections, SlotFault& fault)
{
    const char* data = nullptr;
    uint32_t size = 0;
    std::string why;
    if (archive.findEntry(kSectionIndexPath, data, size) == 0) {
        if (!parseRecordSections(reinterpret_cast<const uint8_t*>(data), size, sections, why))
            return fail(fault, kSectionIndexPath, why);
        return true;
    }
    return readFolderSections(sections, why) || fail(fault, kSectionIndexPath, why);
}

// The state words a header gives, where the lead stands and the scene.
bool checkPlace(const RecordSetImage& records, const std::string& entry, SlotFault& fault)
{
    int16_t words[kStateWords];
    memcpy(words, records.header, sizeof words);
    const std::string why = placeFault(words, uint32_t(records.scenes.size()));
    return why.empty() || fail(fault, entry, why);
}

// The records name only what the slot's own tables hold.
bool checkReferences(const RecordSetImage& records, const std::string& entry, SlotFault& fault)
{
    const std::string why =
        referenceFault(records.roles, records.bag, records.team,
                       {uint32_t(records.roles.size()), uint32_t(records.items.size()), uint32_t(records.skills.size())});
    return why.empty() || fail(fault, entry, why);
}

// The three entries every slot holds: records, scene events, scene layers.
// A saved slot's tables (`limit`: the data folder's) hold no more rows than
// the data folder's; the new game's (no limit) are the data folder's.
bool decodeTables(CFileCompress& archive, const std::string& recordName, const std::string& eventName,
                  const std::string& layerName, const RecordSections* limit, LoadedSlot& slot, SlotFault& fault)
{
    RecordSections sections;
    if (!readSections(archive, sections, fault))
        return false;
    if (limit)
        if (const std::string why = tableRowsFault(sections, *limit); !why.empty())
            return fail(fault, kSectionIndexPath, why);
    const char* data = nullptr;
    uint32_t size = 0;
    if (archive.findEntry(recordName, data, size) != 0)
        return fail(fault, recordName, "the entry is missing");
    std::vector<uint8_t> plain(size);
    unscrambleInto(data, plain.data(), size);
    std::string why;
    if (!decodeRecordSet(plain.data(), plain.size(), sections, slot.records, why))
        return fail(fault, recordName, why);
    RecordSetImage& records = slot.records;
    convertRecordTableTexts({records.roles.data(), uint32_t(records.roles.size()), records.scenes.data(),
                             uint32_t(records.scenes.size()), records.items.data(), uint32_t(records.items.size()),
                             records.skills.data(), uint32_t(records.skills.size())},
                            TextDirection::Big5ToGbk);
    if (!checkPlace(records, recordName, fault) || !checkReferences(records, recordName, fault))
        return false;

    if (archive.findEntry(eventName, data, size) != 0)
        return fail(fault, eventName, "the entry is missing");
    if (size != kSceneEventTableBytes)
        return fail(fault, eventName, "the scene events hold " + std::to_string(size) + " bytes, not 880000");
    slot.sceneEvents = data;

    if (archive.findEntry(layerName, data, size) != 0)
        return fail(fault, layerName, "the entry is missing");
    if (size > kSceneLayerTableBytes || size % kSceneLayerBytesPerScene)
        return fail(fault, layerName,
                    "the scene layers hold " + std::to_string(size) + " bytes, not whole scenes up to 9830400");
    slot.sceneLayers = data;
    slot.sceneLayerBytes = size;
    return true;
}

// The new game: any fault is an error of the game data.
void decodeNewGame(LoadedSlot& slot)
{
    CFileCompress& archive = slot.archive;
    if (archive.loadArchive(kNewGameArchivePath) < 0)
        throw ZYR_Exception(ERR_OPEN, "File %s open error!", kNewGameArchivePath);
    SlotFault fault;
    if (!decodeTables(archive, kNewGameRecordEntry, kNewGameSceneEventEntry, kNewGameSceneLayerEntry, nullptr, slot,
                      fault))
        throw ZYR_Exception(ERR_OPEN, "%s: %s: %s", kNewGameArchivePath, fault.entry.c_str(), fault.fault.c_str());
}

// Refuses a slot: the message, a log line naming slot, entry and fault.
int32_t refuseSlot(int32_t slot, const SlotFault& fault, const char* message = kDamagedSlotMessage)
{
    logError("Game progress %d cannot be loaded: %s: %s.\n", slot, fault.entry.c_str(), fault.fault.c_str());
    showMessageBox(message, &colorBlack, nullptr);
    return 1;
}

// A saved slot: 0 with everything decoded, else 1 after telling the player.
//
// What bounds a slot: its entries together at most slotArchiveByteLimit of
// the data folder's sections (checked before they are unpacked; a file of
// twice that is not read); its tables no more rows than the data folder's;
// its story state what its own role table and the data folder's let it hold
// (decodeStoryState); the profile kGlobalProfileByteLimit (readGlobalProfile).
int32_t decodeSavedSlot(int32_t slot, LoadedSlot& loaded)
{
    const std::string path = slotArchivePath(slot);
    const std::string recordName = slotEntryName('R', slot);
    CFileCompress& archive = loaded.archive;
    const RecordSections dataFolder = dataFolderSections();
    // The questions and refusals below are modal loops, which the pass does
    // not cover (the event loop suspends it).
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    std::string unread;
    if (archive.loadSlotArchive(path.c_str(), slotArchiveByteLimit(dataFolder), unread) < 0)
        return refuseSlot(slot, {path, unread});

    const char* data = nullptr;
    uint32_t size = 0;
    if (archive.findEntry(recordName, data, size) != 0)
        return refuseSlot(slot, {recordName, "the entry is missing"});
    if (size < kSaveHeaderBytes)
        return refuseSlot(slot, {recordName, "the entry is shorter than its header"});
    uint8_t header[kSaveHeaderBytes];
    memcpy(header, data, sizeof header);
    unscrambleBuffer(header, sizeof header);
    if (!hasSaveMarker(header))
        return refuseSlot(slot, {recordName, "the header has no save marker"}, kUnknownSlotMessage);
    const std::string version = saveHeaderVersion(header);
    if (isLaterVersion(version, GameVersion) && askYesNo(kNewerSlotQuestion, 8, 0) == 1) {
        writeLog("Game progress %d of version %s is not loaded.\n", slot, version.c_str());
        return 1;
    }
    if (!gameData.minSaveVersion.empty() && isLaterVersion(gameData.minSaveVersion, version))
        return refuseSlot(slot, {recordName, "version " + version + " is older than " + gameData.minSaveVersion},
                          kOldSlotMessage);

    SlotFault fault;
    if (!decodeTables(archive, recordName, slotEntryName('D', slot), slotEntryName('S', slot), &dataFolder, loaded,
                      fault))
        return refuseSlot(slot, fault);
    // The roles' strike frames are this data folder's: a slot whose role
    // strikes with a set the folder lacks would end its next battle.
    for (size_t n = 0; n < loaded.records.roles.size(); ++n)
        if (const std::string why = missingActionSetFault(loaded.records.roles[n]); !why.empty())
            return refuseSlot(slot, {recordName, "role " + std::to_string(n) + " " + why});

    const std::string storyName = slotEntryName('j', slot);
    if (archive.findEntry(storyName, data, size) != 0) {
        logError("File %s is not found in compressed file.\n", storyName.c_str());
        return refuseSlot(slot, {storyName, "the entry is missing"});
    }
    size_t consumed = 0;
    std::string why;
    const StoryStateBounds bounds{uint32_t(loaded.records.roles.size()), dataFolder.count(1)};
    if (!decodeStoryState(reinterpret_cast<const uint8_t*>(data), size, bounds, loaded.story, consumed, why))
        return refuseSlot(slot, {storyName, why});
    if (consumed != size)
        logWarning("读档时发生错误：预估数据大小与文件大小不同。\n");
    loaded.hasStory = true;
    return 0;
}

// "save/profile": a damaged one is set aside and read as empty.  Bounded by
// its two sets (every number once at most): a document declaring more than
// kGlobalProfileByteLimit is not unpacked, a file of twice that not read.
void readGlobalProfile(GlobalProfileLists& lists)
{
    lists = {};
    struct stat info;
    if (stat(kGlobalProfilePath, &info) != 0)
        return;
    char* buffer = nullptr;
    int32_t size = -1;
    std::string fault = "not a compressed document of at most " + std::to_string(kGlobalProfileByteLimit) + " bytes";
    if (uint64_t(info.st_size) > 2 * uint64_t(kGlobalProfileByteLimit))
        fault = "the file holds " + std::to_string(info.st_size) + " bytes, more than twice the " +
                std::to_string(kGlobalProfileByteLimit) + " a profile can hold";
    else
        size = readPlayerDocument(PlayerFileKind::Profile, kGlobalProfilePath, buffer, kGlobalProfileByteLimit);
    // Owned: a decoder that runs out of memory throws past this.
    const std::unique_ptr<char[]> owner(buffer);
    if (size == 0 || (size > 0 && decodeGlobalProfile(reinterpret_cast<const uint8_t*>(buffer), size_t(size),
                                                      lists, fault)))
        return;
    lists = {};
    const std::string aside = std::string(kGlobalProfilePath) + ".bad";
    logWarning("The profile %s cannot be read (%s); it is kept as %s and read as empty.\n", kGlobalProfilePath,
             fault.c_str(), aside.c_str());
    if (fileFolderLeadsOutOfDataFolder(kGlobalProfilePath) || std::rename(kGlobalProfilePath, aside.c_str()) != 0)
        logError("%s cannot be renamed to %s.\n", kGlobalProfilePath, aside.c_str());
    clearFileExistsCache();
}

void rebuildEntranceLayer()
{
    GameData& game = gameData;
    std::fill(&game.EntranceLayer[0][0], &game.EntranceLayer[0][0] + kWorldMapSize * kWorldMapSize,
              int16_t(-1));
    for (uint32_t n = 0; n < game.sceneCount; ++n) {
        const SceneRecord& scene = game.SceneTable[n];
        for (int first : {SceneField::Entrance1X, SceneField::Entrance2X}) {
            const int x = scene[first], y = scene[first + 1];
            if (x >= 0 && x < kWorldMapSize && y >= 0 && y < kWorldMapSize)
                game.EntranceLayer[y][x] = int16_t(n); // [row][column], as the maps read it
        }
    }
}

// Zeroes a range of memory of this program's own (its static data or the
// heap, never a file's).  The whole pages inside it are handed back to the
// system, which gives fresh zero pages when they are next used: most of the
// scene layer table is zero, and zeros written over it would make megabytes of
// it resident for nothing.
void zeroRange(uint8_t* begin, size_t size)
{
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = uintptr_t(begin), end = start + size;
    const uintptr_t firstPage = (start + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t endPage = end & ~(pageSize - 1);
    if (firstPage < endPage && madvise(reinterpret_cast<void*>(firstPage), endPage - firstPage, MADV_DONTNEED) == 0) {
        memset(begin, 0, firstPage - start);
        memset(reinterpret_cast<uint8_t*>(endPage), 0, end - endPage);
        return;
    }
    memset(begin, 0, size);
}

// The scrambled scene layers (`length` bytes) unscrambled into the table, and
// the rest of the table zeroed, page by page of the table: pages that come
// out all zero go to zeroRange.
void unscrambleSceneLayers(const char* source, size_t length, uint8_t* table, size_t tableBytes)
{
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    std::vector<uint8_t> page(pageSize);
    size_t zerosFrom = 0; // the zero pages not yet written start here
    size_t at = 0;
    while (at < tableBytes) {
        const size_t end = std::min(tableBytes, (uintptr_t(table + at) / pageSize + 1) * pageSize - uintptr_t(table));
        const size_t loaded = at < length ? std::min(end, length) - at : 0;
        if (loaded)
            unscrambleRange(source, length, at, at + loaded, page.data());
        memset(page.data() + loaded, 0, end - at - loaded);
        if (page[0] != 0 || memcmp(page.data(), page.data() + 1, end - at - 1) != 0) {
            zeroRange(table + zerosFrom, at - zerosFrom);
            memcpy(table + at, page.data(), end - at);
            zerosFrom = end;
        }
        at = end;
    }
    zeroRange(table + zerosFrom, tableBytes - zerosFrom);
}

template <class Record>
void copyTable(Record* table, const std::vector<Record>& records)
{
    std::copy(records.begin(), records.end(), table);
}

// The record tables of a checked slot's counts: the one allocation of a
// commit, made before anything changes (a failure leaves the old tables).
void allocateTablesFor(const LoadedSlot& loaded)
{
    const RecordSetImage& records = loaded.records;
    gameData.allocateRecordTables(uint32_t(records.roles.size()), uint32_t(records.items.size()),
                                  uint32_t(records.scenes.size()), uint32_t(records.skills.size()),
                                  uint32_t(records.shops.size()));
}

// Puts a checked slot into the game, its tables allocated (allocateTablesFor).
void commitSlot(int32_t slot, LoadedSlot& loaded, int32_t playthrough, int32_t difficulty)
{
    GameData& game = gameData;
    const RecordSetImage& records = loaded.records;
    copyTable(game.RoleTable, records.roles);
    copyTable(game.ItemTable, records.items);
    copyTable(game.SceneTable, records.scenes);
    copyTable(game.SkillTable, records.skills);
    copyTable(game.ShopTable, records.shops);

    int16_t words[kStateWords];
    memcpy(words, records.header, sizeof words);
    for (int w = 0; w < kStateWords; ++w)
        if (w != StateWord::sceneViewY && w != StateWord::sceneViewX)
            game.GameStateWords[w] = words[w];
    game.GameStateWords[StateWord::sceneViewY] = game.GameStateWords[StateWord::sceneY];
    game.GameStateWords[StateWord::sceneViewX] = game.GameStateWords[StateWord::sceneX];
    std::copy(std::begin(records.bag), std::end(records.bag), game.Bag);

    if (slot == 0) {
        // The data folder's own texts, which keep their rich-text marks.
        keepOwnRecordTexts(records.items, records.skills, records.scenes);
        std::fill(std::begin(game.TeamList), std::end(game.TeamList), int16_t(-1));
        game.TeamList[0] = 0;
        game.playthrough = uint32_t(playthrough);
        game.difficulty = difficulty;
    } else {
        std::copy(std::begin(records.team), std::end(records.team), game.TeamList);
        std::copy(std::begin(records.reserved), std::end(records.reserved), game.reservedWords);
        game.playthrough = records.playthrough;
        game.difficulty = records.difficulty;
        game.battleMode = records.battleMode;
    }

    rebuildEntranceLayer();
    prefaultBuffer(game.SceneEventTable, kSceneEventTableBytes);
    memcpy(game.SceneEventTable, loaded.sceneEvents, kSceneEventTableBytes);
    unscrambleSceneLayers(loaded.sceneLayers, loaded.sceneLayerBytes, reinterpret_cast<uint8_t*>(game.SceneLayerTable),
                          kSceneLayerTableBytes);

    game.ItemsObtained.allPlaythroughs = std::move(loaded.profile.itemsObtained);
    game.CompanionsMet.allPlaythroughs = std::move(loaded.profile.companionsMet);
    if (loaded.hasStory) {
        game.RelationTable = std::move(loaded.story.relations);
        game.ItemsObtained.thisPlaythrough = std::move(loaded.story.itemsObtained);
        game.CompanionsMet.thisPlaythrough = std::move(loaded.story.companionsMet);
        game.TaskList = std::move(loaded.story.tasks);
        game.CarriedLevels = std::move(loaded.story.carriedLevels);
    } else {
        // A new game: the carried levels are what the new-game screens set.
        game.RelationTable.clear();
        game.ItemsObtained.thisPlaythrough.clear();
        game.CompanionsMet.thisPlaythrough.clear();
        game.TaskList.clear();
    }
}

} // namespace


std::string placeFault(const int16_t* words, uint32_t sceneCount)
{
    auto within = [](int value, int size) { return value >= 0 && value < size; };
    if (!within(words[StateWord::worldX], kWorldMapSize) || !within(words[StateWord::worldY], kWorldMapSize))
        return "the lead's world-map cell lies outside the map";
    if (!within(words[StateWord::sceneX], kSceneMapSize) || !within(words[StateWord::sceneY], kSceneMapSize))
        return "the lead's scene cell lies outside the scene";
    const int scene = words[StateWord::currentScene];
    if (words[StateWord::currentPlace] == Place::Scene &&
        (!within(scene, kSceneCapacity) || uint32_t(scene) >= sceneCount))
        return "the current scene " + std::to_string(scene) + " does not exist";
    return std::string();
}

RecordSections dataFolderSections()
{
    RecordSections sections;
    std::string why;
    if (!fileExists(kSectionIndexPath) || !readFolderSections(sections, why))
        sections = RecordSections::of(kRecordRowLimit, kRecordRowLimit, kRecordRowLimit, kRecordRowLimit,
                                      kRecordRowLimit);
    return sections.withinRowLimit();
}

void removeStaleSaveTemporaries()
{
    removeStaleTemporaries("save", "save");
}

void makeSaveFolder()
{
    if (mkdir("save", 0711) != 0 && errno != EEXIST)
        logError("The folder save cannot be created: %s\n", strerror(errno));
}

int32_t writeSaveSlot(int32_t slot)
{
    return writeSaveSlot(slot, compressSaves, nullptr);
}

int32_t writeSaveSlot(int32_t slot, bool compressSlot, int* writeError)
{
    if (writeError)
        *writeError = 0;
    checkSlot(slot, 1);
    size_t dropped = 0;
    uint32_t cutTo = 0;
    const StoryState storyState = currentStoryState(dropped, cutTo);
    if (!placeSavable(slot, storyState))
        return 1;
    if (dropped)
        logWarning("Game progress %d: the relation sets hold %zu numbers, more than %u in all; the largest are cut to "
                   "%u numbers, which leaves %zu out of the save.\n",
                   slot, size_t(kRelationNumberLimit) + dropped, kRelationNumberLimit, cutTo, dropped);
    makeSaveFolder();
    const bool compress = slot != kAutoSaveSlot && compressSlot;

    CFileCompress archive;
    {
        std::vector<uint8_t> recordSet = currentRecordSet();
        scrambleBuffer(recordSet.data(), recordSet.size());
        archive.addEntry(slotEntryName('R', slot), recordSet.data(), uint32_t(recordSet.size()));
    }
    archive.addEntry(slotEntryName('D', slot), gameData.SceneEventTable, kSceneEventTableBytes);
    {
        const auto* table = reinterpret_cast<const uint8_t*>(gameData.SceneLayerTable);
        std::vector<uint8_t> layers(table, table + kSceneLayerTableBytes);
        scrambleBuffer(layers.data(), layers.size());
        archive.addEntry(slotEntryName('S', slot), layers.data(), kSceneLayerTableBytes);
    }
    const std::vector<uint8_t> story = encodeStoryState(storyState);
    archive.addEntry(slotEntryName('j', slot), story.data(), uint32_t(story.size()));

    if (archive.saveArchive(slotArchivePath(slot).c_str(), compress, true, writeError) < 1) {
        // The archive writer has logged the cause as an error, and a save
        // whose compression failed is retried: this line only records the
        // attempt.
        writeLog("Error when saveing progress %d.\n", slot);
        return 1;
    }
    const std::vector<uint8_t> profile =
        encodeGlobalProfile({gameData.ItemsObtained.allPlaythroughs, gameData.CompanionsMet.allPlaythroughs});
    writeCompressedDocument(profile.data(), int32_t(profile.size()), kGlobalProfilePath, compressSaves, true);
    clearFileExistsCache();
    writeLog("Game progress %d is saved.\n", slot);
    return 0;
}

std::string saveFailedMessage(int writeError)
{
    if (writeError == 0)
        return kSaveFailedMessage;
    return writeFailureCause(writeError, "存档") + "，进度保存失败。";
}

int32_t saveGame(int32_t slot)
{
    if (slot < 1 || slot > kAutoSaveSlot)
        return 1;
    size_t dropped = 0;
    uint32_t cutTo = 0;
    if (!placeSavable(slot, currentStoryState(dropped, cutTo))) {
        // No retry: the place, not the compression, is at fault.
        showMessageBox(kSaveFailedMessage, &colorBlack, nullptr);
        return 0;
    }
    makeSaveFolder();
    forceRedraw();
    // Rendered now, written once the archive is in place.
    std::unique_ptr<CGraphInterface> thumbnail(renderSaveThumbnail(true, time(nullptr)));
    std::unique_ptr<CObjPicBox> picture;
    if (slot != kAutoSaveSlot)
        picture = showSlotPicture();
    forceRedraw();
    waitForKey(false, 10);

    // A compression that failed is retried uncompressed, for this save only;
    // a file that cannot be written is not (its cause is told instead).
    const bool compress = slot != kAutoSaveSlot && compressSaves;
    int writeError = 0;
    bool failed = writeSaveSlot(slot, compress, &writeError) != 0;
    bool retried = false;
    if (failed && writeError == 0 && compress) {
        retried = true;
        failed = writeSaveSlot(slot, false, &writeError) != 0;
    }
    picture.reset();

    if (!failed) {
        const std::string path = "save/save" + std::to_string(slot) + ".png";
        if (thumbnail->savePNG(path.c_str()) != 0) {
            // An old thumbnail would show another game beside this save.
            if (!fileFolderLeadsOutOfDataFolder(path))
                std::remove(path.c_str());
            logError("The thumbnail %s cannot be written; the save has none.\n", path.c_str());
        }
        clearFileExistsCache();
    }
    // One box, with the real cause.
    if (failed)
        showMessageBox(saveFailedMessage(writeError).c_str(), &colorBlack, nullptr);
    else if (retried)
        showMessageBox(kUncompressedSavedMessage, &colorBlack, nullptr);
    return 0;
}

int32_t loadGame(int32_t slot, int32_t playthrough, int32_t difficulty)
{
    checkSlot(slot, 0);
    auto loaded = std::make_unique<LoadedSlot>();
    if (slot == 0) {
        decodeNewGame(*loaded);
        readGlobalProfile(loaded->profile);
        allocateTablesFor(*loaded);
    } else {
        try {
            if (decodeSavedSlot(slot, *loaded) != 0)
                return 1;
            readGlobalProfile(loaded->profile);
            allocateTablesFor(*loaded);
        } catch (const std::bad_alloc&) {
            // Within every bound, yet more than this machine can give now:
            // refused like a damaged slot, the game as it was.
            loaded.reset();
            return refuseSlot(slot, {slotArchivePath(slot), "its entries do not fit in the memory left"});
        }
    }
    commitSlot(slot, *loaded, playthrough, difficulty);
    loaded.reset();

    gameData.recomputeDerivedValues();
    rebuildManualArtCollections();
    readCycleProfile();
    rebuildDerivedState();
    writeLog("Game progress %d is loaded.\n", slot);
    callScriptInt(kAfterLoadHook, 1, slot);
    if (slot != 0 && worldCallouts.savedSlotLoaded)
        worldCallouts.savedSlotLoaded();
    return 0;
}

int32_t loadGameAndResume(int32_t slot)
{
    if (loadGameAndEnterPlace(slot) != 0)
        return -1;
    resumeSavedEvent(slot);
    return 0;
}

int32_t loadGameAndEnterPlace(int32_t slot)
{
    if (loadGame(slot, 1, 1) != 0)
        return -1;
    // The saved place: the scene with its stored cells, else the world map.
    if (gameData.GameStateWords[StateWord::currentPlace] == Place::Scene)
        enterScene(-1);
    else
        enterBigMap();
    return 0;
}

void resumeSavedEvent(int32_t slot)
{
    int16_t* words = gameData.GameStateWords;
    const int event = words[StateWord::resumeEvent];
    const int offset = words[StateWord::resumeOffset];
    if (event == 0)
        return;
    const uint32_t instructions = gameData.EventScripts.size(event) / 2;
    if (!gameData.EventScripts.entry(event) || offset < 0 || uint32_t(offset) >= instructions) {
        logWarning("Game progress %d: the interrupted event %d at offset %d does not exist; it is not resumed.\n",
                 slot, event, offset);
        words[StateWord::resumeEvent] = 0;
        words[StateWord::resumeOffset] = 0;
        return;
    }
    if (worldCallouts.showTitleMenu)
        worldCallouts.showTitleMenu(false);
    runEvent(int16_t(event), int16_t(offset));
    words[StateWord::resumeEvent] = 0;
    words[StateWord::resumeOffset] = 0;
    if (worldCallouts.showTitleMenu)
        worldCallouts.showTitleMenu(true);
}

void rebuildManualArtCollections()
{
    GameData& game = gameData;
    ScriptCollection& light = game.lightSkillSet;
    ScriptCollection& internal = game.internalSkillSet;
    light.clear();
    internal.clear();
    for (uint32_t n = 0; game.ItemTable && n < game.itemCount; ++n) {
        const ItemRecord& item = game.ItemTable[n];
        const int art = item[ItemField::Art];
        const SkillRecord* skill = game.skill(art);
        if (item[ItemField::Kind] != ItemKind::Manual || art <= 0 || !skill)
            continue;
        if ((*skill)[SkillField::Kind] == ArtKind::Light) {
            const int bonus = item[ItemField::AddLightSkill];
            if (bonus >= 5 && bonus <= 9)
                light[art] = bonus - 4;
            else if (bonus == 10)
                light[art] = 5;
        } else if ((*skill)[SkillField::Kind] == ArtKind::Internal) {
            if (item[ItemField::AddMaxLife] >= 50)
                internal[art] = item[ItemField::AddMaxLife] / 50;
            if (item[ItemField::NeedForce] == 3000)
                internal[art] = 6;
            if (item[ItemField::AddDefence] > 9)
                internal[art] = 7;
            if (!internal.count(art))
                internal[art] = 0;
        }
    }
}
