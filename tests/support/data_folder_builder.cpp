#include "support/data_folder_builder.h"

#include "files/compressed_file.h"
#include "platform/text_encoding.h"
#include "world/record_files.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace datafolder {

std::string int16Bytes(const std::vector<int16_t>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 2);
}

std::string int32Bytes(const std::vector<int32_t>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
}

IdxGrpBytes makeIdxGrp(const std::vector<std::string>& entries)
{
    IdxGrpBytes pair;
    std::vector<int32_t> ends;
    for (const std::string& entry : entries) {
        pair.data += entry;
        ends.push_back(int32_t(pair.data.size()));
    }
    pair.index = int32Bytes(ends);
    return pair;
}

std::string makePicture(int16_t width, int16_t height, uint8_t colour)
{
    if (width < 1 || width > 253)
        throw std::invalid_argument("picture width must be 1..253");
    std::string bytes = int16Bytes({width, height, int16_t(width / 2), int16_t(height)});
    for (int row = 0; row < height; ++row) {
        bytes += char(width + 2); // the row's bytes: one run of skip, count, indexes
        bytes += char(0);
        bytes += char(width);
        bytes.append(size_t(width), char(colour));
    }
    return bytes;
}

std::string toBig5(const std::string& gbk)
{
    std::vector<char> big5(gbk.size() * 2 + 1);
    gbkToTraditionalBig5(gbk.c_str(), big5.data(), big5.size());
    return big5.data();
}

std::string encodeTalkText(const std::string& gbk)
{
    std::string stored = toBig5(gbk);
    stored += '\0';
    for (char& byte : stored)
        byte = char(~byte);
    return stored;
}

void setText(char* field, int width, const std::string& text)
{
    memset(field, 0, size_t(width));
    memcpy(field, text.data(), std::min(text.size(), size_t(width)));
}

std::string rangerIndex(uint32_t roles, uint32_t items, uint32_t scenes, uint32_t skills, uint32_t shops)
{
    std::vector<int32_t> ends{3932};
    for (uint32_t bytes : {roles * 322u, items * 190u, scenes * 52u, skills * 176u, shops * 30u})
        ends.push_back(ends.back() + int32_t(bytes));
    ends.push_back(ends.back() + 60);
    return int32Bytes(ends);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
    writeFileFromBuffer(path.c_str(), bytes.data(), uint32_t(bytes.size()));
}

void writeIdxGrp(const std::string& dataPath, const std::string& indexPath,
                 const std::vector<std::string>& entries)
{
    const IdxGrpBytes pair = makeIdxGrp(entries);
    writeFile(indexPath, pair.index);
    writeFile(dataPath, pair.data);
}

void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                  bool compress)
{
    CFileCompress archive;
    for (const auto& [name, bytes] : entries)
        archive.addEntry(name, bytes.data(), uint32_t(bytes.size()));
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder);
    if (archive.saveArchive(path.c_str(), compress, true) < 0)
        throw std::runtime_error("cannot write the archive " + path);
}

} // namespace datafolder

DataFolderContent DataFolderContent::small()
{
    using namespace datafolder;
    DataFolderContent c;
    c.talkTexts = {"", "说话", "Hello, 江湖", "第三句"};
    c.eventScripts = {int16Bytes({1, 2, -1}), int16Bytes({3, -1}), int16Bytes({4, 5, -1})};
    c.worldMapPictures = {"", makePicture(4, 2, 7), makePicture(2, 3, 9)};
    c.scenePictures = {"", makePicture(3, 3, 1), makePicture(5, 2, 6)};
    c.battlePictures = {"", makePicture(1, 1, 2)};
    c.effectPictures = {"", makePicture(2, 2, 3), makePicture(6, 1, 4), makePicture(1, 4, 5)};
    c.battleFieldMaps = {std::string(64 * 64 * 2 * 2, '\1'), std::string(64 * 64 * 2 * 2, '\2')};

    c.palette.assign(768, '\0');
    for (int i = 1; i < 256; ++i) {
        c.palette[3 * i] = char(i % 64);
        c.palette[3 * i + 1] = char((i / 4) % 64);
        c.palette[3 * i + 2] = char(63 - i % 64);
    }
    // Entry 0 stays black; entry 64 is made black too, entry 65 is (0, 0, 1).
    c.palette.replace(3 * 64, 3, std::string(3, '\0'));
    c.palette.replace(3 * 65, 3, std::string("\0\0\1", 3));

    for (int layer = 0; layer < kWorldMapLayerCount; ++layer) {
        std::vector<int16_t> cells(size_t(kWorldMapSize) * kWorldMapSize);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = int16_t((i + size_t(layer) * 7) % 1000 * 2);
        c.worldLayers[layer] = int16Bytes(cells);
    }

    std::vector<BattleRecord> battles(2);
    memset(battles.data(), 0, battles.size() * sizeof(BattleRecord));
    battles[0][0] = 11;
    battles[1][0] = 22;
    battles[1][434] = 33;
    c.battleRecords = recordBytes(battles);

    c.companions = {5, 9, 12, 0, 44};
    c.effectList.assign(600, '\5');
    c.levelUpList.assign(416, '\6');
    c.weaponMatches = {WeaponMatchRecord{{10, 20, 30}}, WeaponMatchRecord{{11, 21, 31}}};
    c.artMatches = {ArtMatchRecord{{40, 50, 60}}};
    SuitRecord suit{};
    suit[SuitField::Weapon] = 1;
    suit[SuitField::Armour] = 2;
    suit[SuitField::Mount] = 3;
    setText(suit.text(SuitField::Name), 20, "龙凤套装");
    c.suits = {suit, suit};
    c.suits[1][SuitField::Weapon] = 4;
    c.comprehends = {ComprehendRecord{{1, 2, 3, 4}}};
    FormationRecord formation{};
    for (int i = 0; i < FormationRecord::kFieldCount; ++i)
        formation[i] = int16_t(i);
    c.formations = {formation};
    c.newEffectIndex.assign(608, '\7');
    c.newEffectData.assign(30016, '\x08');
    c.itemIndex = rangerIndex(3, 4, 2, 5, 1);
    return c;
}

void writeDataFolder(const std::string& root, const DataFolderContent& content)
{
    using namespace datafolder;
    const std::string r = root + "/resource/";

    std::vector<std::string> talk;
    for (const std::string& text : content.talkTexts)
        talk.push_back(text.empty() ? std::string() : encodeTalkText(text));
    const IdxGrpBytes talkPair = makeIdxGrp(talk);
    const IdxGrpBytes eventPair = makeIdxGrp(content.eventScripts);
    writeArchive(r + "td.zx",
                 {{"resource/talk.grp", talkPair.data},
                  {"resource/talk.idx", talkPair.index},
                  {"resource/Kdef.grp", eventPair.data},
                  {"resource/Kdef.idx", eventPair.index}},
                 content.compressArchives);

    writeIdxGrp(r + "mmap.grp", r + "mmap.idx", content.worldMapPictures);
    writeIdxGrp(r + "smp", r + "sdx", content.scenePictures);
    writeIdxGrp(r + "wmp", r + "wdx", content.battlePictures);
    writeIdxGrp(r + "Eft.grp", r + "Eft.idx", content.effectPictures);
    writeIdxGrp(r + "warfld.grp", r + "warfld.idx", content.battleFieldMaps);

    writeFile(r + "Mmap.col", content.palette);
    const char* layerNames[kWorldMapLayerCount] = {"Earth.002", "Surface.002", "Building.002",
                                                   "Buildx.002", "Buildy.002"};
    for (int layer = 0; layer < kWorldMapLayerCount; ++layer) {
        const std::string& bytes = content.worldLayers[layer];
        writeFile(r + layerNames[layer],
                  bytes.empty() ? std::string(size_t(kWorldMapSize) * kWorldMapSize * 2, '\0') : bytes);
    }
    writeFile(r + "War.sta", content.battleRecords);

    if (content.withListsArchive) {
        std::vector<SuitRecord> suits = content.suits;
        for (SuitRecord& suit : suits) {
            const std::string gbk(suit.text(SuitField::Name), strnlen(suit.text(SuitField::Name), 20));
            setText(suit.text(SuitField::Name), 20, toBig5(gbk));
        }
        writeArchive(r + "lists.z",
                     {{"list/leave.bin", int16Bytes(content.companions)},
                      {"list/effect.bin", content.effectList},
                      {"list/levelup.bin", content.levelUpList},
                      {"list/match.bin", recordBytes(content.weaponMatches)},
                      {"list/Match2.bin", recordBytes(content.artMatches)},
                      {"list/suit.bin", recordBytes(suits)},
                      {"list/Comprehend.bin", recordBytes(content.comprehends)},
                      {"list/match3.bin", recordBytes(content.formations)}},
                     content.compressArchives);
    }
    writeFile(r + "neweft.idx", content.newEffectIndex);
    writeFile(r + "neweft.bin", content.newEffectData);
    writeFile(r + "Ranger.idx", content.itemIndex);
}
