/*
 * Finds which layout of game files a folder holds and fills the global gameTables from it in two
 * stages. DetectGameVersion must come first, as it sets the folder and layout that the others
 * read. LoadGameData or its previous-layout twin then reads the lists and sizes zeroed record
 * tables from the section index. LoadSave or LoadSaveOld last copies one slot into those tables
 * and never resizes them, so a slot loaded before the sizing has nowhere to go. In the current
 * layout the slot also comes from the library object that LoadGameData leaves in gameTables.
 */
#include "game_loading.h"

#include "game_path.h"
#include "game_tables.h"
#include "text_services.h"

#include "files/atomic_file_writer.h"
#include "files/file_scrambler.h"
#include "files/player_file_gate.h"
#include "files/regular_file.h"
#include "files/save_format.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace {

const WideText kNoGameDataCurrent =
    u"未找到游戏数据文件，请检查本程序是否与游戏主程序（mirel.exe）在同一目录中！";
const WideText kNoGameDataPrevious =
    u"未找到游戏数据文件，请检查本程序是否与游戏主程序（kov.exe）在同一目录中！";
const WideText kNoLibrary = u"调用游戏文件错误，请检查mirel_win32.dll文件是否存在！";
const WideText kGameFileError = u"读取游戏文件错误！";
const WideText kSaveMissing = u"存档文件不存在！";
const WideText kSaveError = u"读取存档文件错误！";

constexpr const char* kCurrentMarker = kNewGameArchivePath;
constexpr const char* kPreviousMarker = "save/ranger.grp";
constexpr int32_t kMaxCount = 32767;   // every count is a signed 16-bit number
// 256 MiB, the bound for the loose saves, which are read whole into memory.
constexpr uint64_t kSaveLimit = 256u << 20;

WideText pathText(const std::string& path)
{
    return Utf8ToWide(path);
}

// One list's file name in each layout and where it goes.
struct ListSpec {
    const char* current;
    const char* previous;
    // False means too many records. It must accept null bytes with size 0, which LoadGameDataOld
    // uses to make an empty list.
    bool (*fill)(GameTables&, const uint8_t*, size_t);
};

// Whole records of the bytes; false when there are more than 32767.
template <class Record>
bool recordsOf(const uint8_t* bytes, size_t size, std::vector<Record>& out)
{
    // Records are filled by a raw memcpy, which is only valid for trivially copyable types.
    static_assert(std::is_trivially_copyable_v<Record>);
    // The division drops a partial record at the end: with 10-byte records, 25 bytes give 2
    // records and the last 5 bytes are ignored.
    const size_t count = size / sizeof(Record);
    if (count > size_t(kMaxCount))
        return false;
    out.assign(count, Record{});
    // An empty list may come with a null pointer, which memcpy must not be given.
    if (count)
        memcpy(out.data(), bytes, count * sizeof(Record));
    return true;
}

// Lambdas without captures convert to the plain function pointer in ListSpec. A new list needs a
// row here and its own move in commitGameData, or it is read and then dropped.
const ListSpec kLists[] = {
    {"leave.bin", "list/leave.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.LeaveList); }},
    {"suit.bin", "list/suit.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.SuitList); }},
    {"match.bin", "list/match.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.WeaponMatchList); }},
    {"match2.bin", "list/match2.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.ArtMatchList); }},
    {"match3.bin", "list/match3.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.FormationList); }},
    {"Comprehend.bin", "list/comprehend.bin",
     [](GameTables& t, const uint8_t* b, size_t n) { return recordsOf(b, n, t.ComprehendList); }},
};

enum class IndexRead { Good, Missing, Damaged };

// The table sizes that a section index gives.
struct TableCounts {
    int32_t roles = 0, items = 0, arts = 0, shops = 0, team = 0;
};

// Offsets that do not decrease (as readSectionIndex gives them, or all 0).
TableCounts countsOf(const SectionOffsets& o)
{
    // Section n runs from offset n-1 to offset n, so roles are section 1, items 2, arts 4 and
    // shops 5. Section 3 has no table here and is skipped.
    RecordSections sections;
    std::copy(o.begin(), o.end(), sections.end);
    return {int32_t(sections.count(1)), int32_t(sections.count(2)), int32_t(sections.count(4)),
            int32_t(sections.count(5)), int32_t(sections.teamSlots())};
}

// Seven offsets that do not decrease, from 0 on (read loosely, as the game's
// saves are not), and give counts that fit 16 bits.
IndexRead readSectionIndex(const std::string& path, SectionOffsets& offsets)
{
    std::string bytes;
    if (!readWholeFileLimited(path, bytes, 1u << 20)) {
        // A file that is there but cannot be read, or is over 1 MiB, counts as damaged.
        // LoadGameDataOld and LoadSaveOld treat the two results differently.
        std::error_code error;
        return std::filesystem::exists(path, error) ? IndexRead::Damaged : IndexRead::Missing;
    }
    RecordSections sections;
    std::string fault;
    if (!parseRecordSections(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sections, fault,
                             SectionCheck::Loose))
        return IndexRead::Damaged;
    SectionOffsets read;
    for (size_t i = 0; i < read.size(); ++i)
        read[i] = int32_t(sections.end[i]);
    const TableCounts counts = countsOf(read);
    // Every table must stay within 32767 entries; a single larger count rejects the whole index.
    for (int32_t count : {counts.roles, counts.items, counts.arts, counts.shops, counts.team})
        if (count > kMaxCount)
            return IndexRead::Damaged;
    // The caller's offsets are written only on success. LoadGameDataOld relies on this: with a
    // missing index its offsets stay 0 and the tables come out empty.
    offsets = read;
    return IndexRead::Good;
}

// Commits what a LoadGameData read: the lists (read into `lists`), offsets,
// tables zero-filled at their sizes, and the talk texts.
void commitGameData(GameTables&& lists, const SectionOffsets& offsets)
{
    GameTables& t = gameTables;
    t.LeaveList = std::move(lists.LeaveList);
    t.SuitList = std::move(lists.SuitList);
    t.WeaponMatchList = std::move(lists.WeaponMatchList);
    t.ArtMatchList = std::move(lists.ArtMatchList);
    t.FormationList = std::move(lists.FormationList);
    t.ComprehendList = std::move(lists.ComprehendList);
    t.Offsets = offsets;
    const TableCounts counts = countsOf(offsets);
    // assign replaces the old contents as well as the size, so a slot loaded earlier is gone and
    // the records stay zero until the next LoadSave.
    t.RoleTable.assign(size_t(counts.roles), RoleRecord{});
    t.ItemTable.assign(size_t(counts.items), ItemRecord{});
    t.ArtTable.assign(size_t(counts.arts), SkillRecord{});
    t.ShopTable.assign(size_t(counts.shops), ShopRecord{});
    t.TeamList.assign(size_t(counts.team), 0);
    t.Talk.load(t.GameFolder);
}

// Copies whole records of a section into a table, as many as both hold.
template <class Record>
void copySection(const uint8_t* block, int64_t from, int64_t bytes, std::vector<Record>& table)
{
    // A negative length is made 0 before the cast, which would otherwise turn it into a huge
    // count. The smaller of section and table wins: 120 records into a table of 100 copies 100,
    // while 80 records leave entries 80 to 99 as they were.
    const size_t count = std::min(size_t(bytes > 0 ? bytes : 0) / sizeof(Record), table.size());
    if (count)
        memcpy(table.data(), block + from, count * sizeof(Record));
}

// Section starts within a record block: roles, items, arts, shops, party.
struct SectionStarts {
    int64_t roles, items, arts, shops, party;
};

// Copies the sections of a record block that holds at least o6 bytes and
// commits them together.
void commitSave(const uint8_t* block, const SectionOffsets& o, const SectionStarts& at)
{
    GameTables& t = gameTables;
    // Work is done on copies that are moved back at the end, so gameTables never holds part of a
    // slot. The copies also carry over the sizes set by commitGameData.
    std::vector<RoleRecord> roles = t.RoleTable;
    std::vector<ItemRecord> items = t.ItemTable;
    std::vector<SkillRecord> arts = t.ArtTable;
    std::vector<ShopRecord> shops = t.ShopTable;
    std::vector<int16_t> team = t.TeamList;
    copySection(block, at.roles, int64_t(o[1]) - o[0], roles);
    copySection(block, at.items, int64_t(o[2]) - o[1], items);
    // Arts lie between offsets 3 and 4; the bytes from o[2] to o[3] are not read.
    copySection(block, at.arts, int64_t(o[4]) - o[3], arts);
    copySection(block, at.shops, int64_t(o[5]) - o[4], shops);
    // The party is cut at kTeamListBytes even when its section is longer, and at o[6] so that the
    // copy stays within the block.
    copySection(block, at.party, std::min<int64_t>(kTeamListBytes, int64_t(o[6]) - at.party), team);
    t.RoleTable = std::move(roles);
    t.ItemTable = std::move(items);
    t.ArtTable = std::move(arts);
    t.ShopTable = std::move(shops);
    t.TeamList = std::move(team);
    t.Talk.load(t.GameFolder);
}

// Gives an absolute folder without a trailing slash, since callers append "/" and a relative path.
// An empty argument means the working folder, and ".." parts are resolved in the text alone.
std::string folderOf(const std::string& given)
{
    std::error_code error;
    std::filesystem::path folder = given.empty() ? std::filesystem::current_path(error) : std::filesystem::path(given);
    folder = std::filesystem::absolute(folder, error).lexically_normal();
    std::string text = folder.string();
    // Normalising keeps a trailing slash, so "/games/x/" becomes "/games/x" here. The size test
    // keeps the root "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

// The folder must be settled first: the link rule, the gate, the marker tests and the settings all
// use it.
void DetectGameVersion(const std::string& folderGiven)
{
    GameTables& t = gameTables;
    t.GameFolder = folderOf(folderGiven);
    // The viewer's writes may follow links inside the game folder only, and
    // its player's files are read through their gate.
    setLinkDataFolder(t.GameFolder);
    guardDataFolder(t.GameFolder);
    t.LayoutMode = NoGameData;
    if (GameFileExists(t.GameFolder, kPreviousMarker))
        t.LayoutMode = PreviousLayout;
    // Tested second so that it overwrites PreviousLayout when both markers are there.
    if (GameFileExists(t.GameFolder, kCurrentMarker))
        t.LayoutMode = CurrentLayout;
    // Settings are opened even when no game data is found.
    ReadSetup();
}

void ReadSetup()
{
    GameTables& t = gameTables;
    t.Settings = std::make_unique<IniFile>(t.GameFolder + "/dorv.ini");
    t.Language = t.Settings->ReadInteger("Setup", "Language", 1);
}

// A folder without game data also takes this path and is reported by the marker test below.
GameDataResult LoadGameData()
{
    GameTables& t = gameTables;
    if (t.LayoutMode == PreviousLayout)
        return LoadGameDataOld();
    if (!GameFileExists(t.GameFolder, kCurrentMarker)) {
        ShowMsg(kNoGameDataCurrent);
        return GameDataResult::Missing;
    }
    std::unique_ptr<GameLib> library = makeGameLib(t.GameFolder);
    if (!library || !library->load()) {
        ShowMsg(kNoLibrary);
        return GameDataResult::NoLibrary;
    }
    // Kept in gameTables because LoadSave asks it for the record block later.
    t.Library = std::move(library);

    GameTables lists; // the lists as they are read, committed when everything is whole
    // A library without the list function leaves all six lists empty, and the load goes on.
    if (t.Library->hasListExport()) {
        for (const ListSpec& spec : kLists) {
            uint32_t size = 0;
            // These bytes last only until the library's next call, so fill must copy them before
            // the loop moves on.
            const uint8_t* bytes = t.Library->LoadListFromZ(spec.current, &size);
            if (!bytes || !spec.fill(lists, bytes, size)) {
                ShowMsg(kGameFileError + Utf8ToWide(spec.current));
                return GameDataResult::Damaged;
            }
        }
    }
    const std::string indexPath = ResolveGamePath(t.GameFolder, kSectionIndexPath);
    SectionOffsets offsets{};
    // A missing index is an error here, unlike in LoadGameDataOld.
    if (readSectionIndex(indexPath, offsets) != IndexRead::Good) {
        ShowMsg(kGameFileError + pathText(indexPath));
        return GameDataResult::Damaged;
    }
    commitGameData(std::move(lists), offsets);
    return GameDataResult::Loaded;
}

GameDataResult LoadGameDataOld()
{
    GameTables& t = gameTables;
    // The previous layout keeps its section index and saves loose in save/.
    guardDataFolder(t.GameFolder);
    PlayerFileRead pass(PlayerFileKind::SaveSlot);
    if (!GameFileExists(t.GameFolder, kPreviousMarker)) {
        ShowMsg(kNoGameDataPrevious);
        return GameDataResult::Missing;
    }
    GameTables lists; // the lists as they are read, committed when everything is whole
    for (const ListSpec& spec : kLists) {
        // A missing or oversized list file is an empty list, without a message.
        std::string bytes;
        // One byte limit serves every list: 32768 records of FormationRecord's size. A file within
        // it can still be refused by recordsOf for its record count.
        const uint64_t limit = uint64_t(kMaxCount + 1) * sizeof(FormationRecord);
        if (!readGameFile(t.GameFolder, spec.previous, bytes, limit) ||
            !spec.fill(lists, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            spec.fill(lists, nullptr, 0);
    }
    const std::string indexPath = ResolveGamePath(t.GameFolder, kLooseSectionIndexPath);
    SectionOffsets offsets{};
    // Only a damaged index stops the load. A missing one gives empty tables and still returns
    // Loaded.
    if (readSectionIndex(indexPath, offsets) == IndexRead::Damaged) {
        ShowMsg(kGameFileError + pathText(indexPath));
        return GameDataResult::Damaged;
    }
    commitGameData(std::move(lists), offsets);
    return GameDataResult::Loaded;
}

bool LoadSave(int32_t slot)
{
    GameTables& t = gameTables;
    if (t.LayoutMode == PreviousLayout)
        return LoadSaveOld(slot);
    // The path is built before the slot is checked because the message for a bad slot shows it.
    const std::string relative =
        slot == 0 ? std::string(kNewGameArchivePath) : slotArchivePath(slot);
    const std::string path = ResolveGamePath(t.GameFolder, relative);
    if (slot < 0 || slot > 11 || !GameFileExists(t.GameFolder, relative)) {
        ShowMsg(kSaveMissing + pathText(path));
        return false;
    }
    uint32_t size = 0;
    // Stays null when there is no library or it lacks the record function, and both cases are
    // reported as a save error.
    const uint8_t* block = nullptr;
    if (t.Library && t.Library->hasRecordExport())
        block = t.Library->LoadRfromZX(slot, &size);
    if (!block) {
        ShowMsg(kSaveError + pathText(path));
        return false;
    }
    // The index is read again from disk and Offsets in gameTables is left alone. The block belongs
    // to the library, so no other library call may come between LoadRfromZX and commitSave.
    const std::string indexPath = ResolveGamePath(t.GameFolder, kSectionIndexPath);
    SectionOffsets o{};
    if (readSectionIndex(indexPath, o) != IndexRead::Good) {
        ShowMsg(kGameFileError + pathText(indexPath));
        return false;
    }
    // o[6] is the end of the last section; a shorter block would make copySection read past its
    // end. Extra bytes after it are accepted.
    if (int64_t(size) < o[6]) {
        ShowMsg(kSaveError + pathText(path));
        return false;
    }
    // The starts skip o[2], where the section without a table begins.
    commitSave(block, o, {o[0], o[1], o[3], o[4], o[5]});
    return true;
}

bool LoadSaveOld(int32_t slot)
{
    GameTables& t = gameTables;
    guardDataFolder(t.GameFolder);
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // loose in save/, within kSaveLimit
    // Slot 0 gives "save/ranger.grp" and slot 3 gives "save/R3.grp".
    const std::string name = slot == 0 ? std::string("ranger") : "R" + std::to_string(slot);
    const std::string relative = "save/" + name + ".grp";
    const std::string path = ResolveGamePath(t.GameFolder, relative);
    if (slot < 0 || slot > 11 || !GameFileExists(t.GameFolder, relative)) {
        ShowMsg(kSaveMissing + pathText(path));
        return false;
    }
    const std::string indexPath = ResolveGamePath(t.GameFolder, kLooseSectionIndexPath);
    SectionOffsets o{};
    const IndexRead index = readSectionIndex(indexPath, o);
    if (index == IndexRead::Missing)
        return false; // the tables are empty without an index: nothing to read into
    if (index == IndexRead::Damaged) {
        ShowMsg(kGameFileError + pathText(indexPath));
        return false;
    }
    std::string bytes;
    if (!readWholeFileLimited(path, bytes, kSaveLimit) || int64_t(bytes.size()) < o[6]) {
        ShowMsg(kSaveError + pathText(path));
        return false;
    }
    // A scrambled save is unscrambled in memory; the file stays as it is.
    if (IsScrambledSave(path) == 1)
        unscrambleBuffer(bytes.data(), bytes.size());
    commitSave(reinterpret_cast<const uint8_t*>(bytes.data()), o, {o[0], o[1], o[3], o[4], o[5]});
    return true;
}

uint16_t UnscrambleWord(uint16_t word)
{
    // The low byte goes first, so 0x1234 is passed as 0x34, 0x12 on any host, matching the order
    // in which IsScrambledSave joins the file's bytes.
    uint8_t bytes[2] = {uint8_t(word & 0xFF), uint8_t(word >> 8)};
    unscrambleBuffer(bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

int32_t IsScrambledSave(const std::string& path)
{
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // two bytes of a save laid out loose
    FILE* file = openRegularFileStream(path.c_str());
    if (!file)
        return -1;
    uint8_t first[2];
    const bool read = fread(first, 1, 2, file) == 2;
    fclose(file);
    // A file shorter than two bytes counts as not scrambled.
    if (!read)
        return 0;
    // The test is a trial: the first word is unscrambled, and a result of 0 or 1 marks the file as
    // scrambled. LoadSaveOld acts only on 1, so a result of 0 or -1 leaves its bytes as read.
    const uint16_t word = UnscrambleWord(uint16_t(first[0] | first[1] << 8));
    return word == 0 || word == 1 ? 1 : 0;
}

int32_t UnscrambleFile(const std::string& path, int32_t mode)
{
    PlayerFileRead pass(PlayerFileKind::SaveSlot); // a save laid out loose, within kSaveLimit
    std::string bytes;
    if (!readWholeFileLimited(path, bytes, kSaveLimit))
        return -1;
    // The file has already been read, so an unreadable one gives -1 in every mode.
    if (mode != 4)
        return 1;
    // Nothing here checks that the file is scrambled; a caller that is unsure must ask
    // IsScrambledSave first.
    unscrambleBuffer(bytes.data(), bytes.size());
    return writeFileAtomically(path, bytes.data(), bytes.size()) ? 1 : -1;
}
