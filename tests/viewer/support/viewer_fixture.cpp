/*
 * Builds a small game in memory, writes it to disk in the current layout, and gives each viewer
 * test a clean global state. A ViewerGame passes through recordSet() and sectionIndex(), which
 * must agree on section order and counts, and writeCurrentGame() then packs the results into
 * archives and loose files. Record and talk texts are converted from UTF-8 to Big5 on the way.
 * SetUp() and TearDown() reset the same globals, so neither earlier nor later tests see leftovers.
 */
#include "viewer_fixture.h"

#include "game_lib.h"

#include "base/text_encoding.h"
#include "files/file_scrambler.h"
#include "files/resource_writer.h"
#include "files/save_format.h"

#include <cstring>

using namespace resourcewriter;

std::string big5(const std::string& utf8)
{
    // Big5 needs at most two bytes per character, so twice the UTF-8 length is ample: "渡口" is 6
    // bytes in, 4 out, in a buffer of 14. The buffer starts zeroed, so the result ends in a NUL
    // and can be returned as a C string; empty input gives an empty string.
    std::vector<char> out(utf8.size() * 2 + 2);
    convertEncoding("utf8", "big5", utf8.c_str(), utf8.size(), out.data(), out.size());
    return out.data();
}

void setBig5(char* field, int width, const std::string& utf8)
{
    setText(field, width, big5(utf8));
}

ViewerGame ViewerGame::small()
{
    ViewerGame game;
    game.roles.resize(4);
    const char* roleNames[] = {"葉歸舟", "賀伯", "林小蝶", "無名"};
    for (size_t i = 0; i < game.roles.size(); ++i) {
        RoleRecord& role = game.roles[i];
        // Clears the record first; done later, it would wipe the name and fields set below.
        role = RoleRecord{};
        setBig5(role.text(RoleField::Name), 10, roleNames[i]);
        role[RoleField::Level] = int16_t(10 + i);
        // Zero would be the index of the first item, so the equipment fields are set to -1
        // explicitly.
        role[RoleField::Weapon] = role[RoleField::Armour] = role[RoleField::Mount] = -1;
    }
    game.items.resize(5);
    const char* itemNames[] = {"銀兩", "長劍", "拳經", "金創藥", "飛刀"};
    for (size_t i = 0; i < game.items.size(); ++i) {
        ItemRecord& item = game.items[i];
        item = ItemRecord{};
        setBig5(item.text(ItemField::Name), 20, itemNames[i]);
        item[ItemField::Kind] = int16_t(i); // story, equipment, book, medicine, hidden weapon
        item[ItemField::OnlyRole1] = item[ItemField::OnlyRole2] = -1;
        item[ItemField::NeedSex] = -1;
        item[ItemField::NeedForceNature] = -1;
    }
    // The book at index 2 refers to art 1, 長拳, so the tables are linked by index; reordering
    // either list breaks the link.
    game.items[2][ItemField::Art] = 1;
    game.items[2][ItemField::AddFist] = 5;
    game.arts.resize(3);
    const char* artNames[] = {"無", "長拳", "吐納法"};
    for (size_t i = 0; i < game.arts.size(); ++i) {
        SkillRecord& art = game.arts[i];
        art = SkillRecord{};
        setBig5(art.text(SkillField::Name), 10, artNames[i]);
    }
    game.arts[1][SkillField::Kind] = 1;
    game.arts[2][SkillField::Kind] = 5;
    game.shops.resize(2);
    for (ShopRecord& shop : game.shops)
        shop = ShopRecord{};
    game.shops[1][ShopField::ItemFirst] = 3;
    // Roles 0 and 2 fill the first two of 30 places; the others keep their default of -1.
    game.team[0] = 0;
    game.team[1] = 2;

    game.lists["leave.bin"] = int16Bytes({2, 3, 0});
    std::vector<SuitRecord> suits(1);
    suits[0] = SuitRecord{};
    suits[0][SuitField::Weapon] = 1;
    setBig5(suits[0].text(SuitField::Name), 20, "青禾套裝");
    game.lists["suit.bin"] = listBytes(suits);
    game.lists["match.bin"] = int16Bytes({1, 1, 15});
    game.lists["Match2.bin"] = int16Bytes({2, 1, 10, 1, 2, 5});
    game.lists["match3.bin"] = int16Bytes(std::vector<int16_t>(17, 0));
    game.lists["Comprehend.bin"] = int16Bytes({1, 2, 0, 1});
    // The empty text holds its place in the numbering: 渡口 is entry 3, and the talk tests expect
    // four entries.
    game.talk = {"你好", "這口井的水很甜。", "", "渡口"};
    return game;
}

std::string ViewerGame::sectionIndex() const
{
    // The counts are read from the tables at the time of the call, so changing a table between
    // this and recordSet() leaves index and block in disagreement.
    const std::vector<uint8_t> index = encodeRecordSections(uint32_t(roles.size()), uint32_t(items.size()),
                                                            uint32_t(scenes), uint32_t(arts.size()),
                                                            uint32_t(shops.size()));
    return std::string(index.begin(), index.end());
}

std::string ViewerGame::recordSet() const
{
    // The order of the appended parts is the file layout, and the sections must follow it as in
    // sectionIndex(). Header and bag are zeros, and so are the scenes, of which just the number
    // matters here.
    std::string block(3932, '\0');
    block += listBytes(roles);
    block += listBytes(items);
    block += std::string(size_t(scenes) * sizeof(SceneRecord), '\0');
    block += listBytes(arts);
    block += listBytes(shops);
    block += int16Bytes(team);
    block += std::string(44, '\0'); // reserved words and the playthrough values
    return block;
}

namespace {

std::string scrambled(std::string bytes)
{
    // The parameter is a copy, so scrambling in place leaves the caller's bytes alone.
    scrambleBuffer(bytes.data(), bytes.size());
    return bytes;
}

} // namespace

void writeCurrentGame(const TempDir& folder, const ViewerGame& game)
{
    // Only the record block is scrambled; the index beside it is written plain.
    writeArchive(folder.file("resource/mirel_save0.zx"), {{"save/Ranger.grp", scrambled(game.recordSet())}}, true);
    writeFile(folder.file("resource/Ranger.idx"), game.sectionIndex());
    std::vector<std::pair<std::string, std::string>> lists;
    for (const auto& [name, bytes] : game.lists)
        lists.emplace_back("list/" + name, bytes);
    writeArchive(folder.file("resource/lists.z"), lists, true);
    std::vector<std::string> talk;
    for (const std::string& text : game.talk) {
        std::string stored = big5(text);
        // The NUL is added before the inversion, so it is stored as 0xFF. An empty text therefore
        // still takes one byte in the file.
        stored += '\0';
        for (char& byte : stored)
            byte = char(~byte);
        talk.push_back(stored);
    }
    writeIdxGrp(folder.file("resource/talk.grp"), folder.file("resource/talk.idx"), talk);
}

void writeCurrentSave(const TempDir& folder, int slot, const ViewerGame& game)
{
    // Slot 3 gives save/mirel_save3.zx with the entry save/R3.grp. No section index is written
    // here; that comes from writeCurrentGame().
    const std::string number = std::to_string(slot);
    writeArchive(folder.file("save/mirel_save" + number + ".zx"),
                 {{"save/R" + number + ".grp", scrambled(game.recordSet())}}, true);
}

std::vector<std::string> MessageRecorder::texts() const
{
    std::vector<std::string> out;
    for (const auto& message : messages)
        out.push_back(WideToUtf8(message.second));
    return out;
}

void ViewerTest::SetUp()
{
    gameTables.reset();
    setGameLibFactory({});
}

void ViewerTest::TearDown()
{
    gameTables.reset();
    setGameLibFactory({});
}

ProgramResult runPython(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"python3", std::string(MIREL_VIEWER_TESTS) + "/" + script};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, ".");
}
