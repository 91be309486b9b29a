/*
 * Makes a small data folder for tests in two steps: small() fills a content object with
 * recognisable made-up values, and writeDataFolder() turns such an object into the files under
 * resource/. A test can change the content between the two. Talk texts and suit names stay
 * readable in the object and are encoded only while writing; most other members go out as the
 * bytes they hold.
 */
#include "support/data_folder_builder.h"

#include <cstring>
#include <stdexcept>

DataFolderContent DataFolderContent::small()
{
    using namespace datafolder;
    DataFolderContent c;
    // The first entry is empty on purpose, here and in the picture lists below, so readers also
    // meet a record without data.
    c.talkTexts = {"", "说话", "Hello, 江湖", "第三句"};
    c.eventScripts = {int16Bytes({1, 2, -1}), int16Bytes({3, -1}), int16Bytes({4, 5, -1})};
    c.worldMapPictures = {"", makePicture(4, 2, 7), makePicture(2, 3, 9)};
    c.scenePictures = {"", makePicture(3, 3, 1), makePicture(5, 2, 6)};
    c.battlePictures = {"", makePicture(1, 1, 2)};
    c.effectPictures = {"", makePicture(2, 2, 3), makePicture(6, 1, 4), makePicture(1, 4, 5)};
    c.battleFieldMaps = {std::string(64 * 64 * 2 * 2, '\1'), std::string(64 * 64 * 2 * 2, '\2')};

    c.palette.assign(768, '\0');
    // Three bytes per entry, each from 0 to 63: entry 70 becomes (6, 17, 57). Starting at 1 leaves
    // entry 0 black.
    for (int i = 1; i < 256; ++i) {
        c.palette[3 * i] = char(i % 64);
        c.palette[3 * i + 1] = char((i / 4) % 64);
        c.palette[3 * i + 2] = char(63 - i % 64);
    }
    // Entry 0 stays black; entry 64 is made black too, entry 65 is (0, 0, 1).
    c.palette.replace(3 * 64, 3, std::string(3, '\0'));
    // The length must be given, because the text would otherwise end at its first zero byte.
    c.palette.replace(3 * 65, 3, std::string("\0\0\1", 3));

    for (int layer = 0; layer < kWorldMapLayerCount; ++layer) {
        std::vector<int16_t> cells(size_t(kWorldMapSize) * kWorldMapSize);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = int16_t((i + size_t(layer) * 7) % 1000 * 2);
        c.worldLayers[layer] = int16Bytes(cells);
    }

    std::vector<BattleRecord> battles(2);
    // Leaves the three fields set below as the only ones that are not zero.
    memset(battles.data(), 0, battles.size() * sizeof(BattleRecord));
    battles[0][0] = 11;
    battles[1][0] = 22;
    battles[1][434] = 33;
    c.battleRecords = recordBytes(battles);

    c.companions = {5, 9, 12, 0, 44};
    // Each of the byte-filled lists has a fill value of its own, so swapped contents would be
    // noticed.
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
    // The two suits differ only in this field, 1 against 4.
    c.suits[1][SuitField::Weapon] = 4;
    c.comprehends = {ComprehendRecord{{1, 2, 3, 4}}};
    FormationRecord formation{};
    for (int i = 0; i < FormationRecord::kFieldCount; ++i)
        formation[i] = int16_t(i);
    c.formations = {formation};
    c.newEffectIndex.assign(608, '\7');
    c.newEffectData.assign(30016, '\x08');
    const std::vector<uint8_t> index = encodeRecordSections(3, 4, 2, 5, 1);
    c.sectionIndex.assign(index.begin(), index.end());
    return c;
}

// Writes the whole folder below `root`. The content is not changed, so it can be written again or
// compared with what a reader returns.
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
    // The order matters: layer i of the content goes into the i-th name.
    const char* layerNames[kWorldMapLayerCount] = {"Earth.002", "Surface.002", "Building.002",
                                                   "Buildx.002", "Buildy.002"};
    for (int layer = 0; layer < kWorldMapLayerCount; ++layer) {
        const std::string& bytes = content.worldLayers[layer];
        // An empty layer still becomes a full-sized file, two zero bytes per cell.
        writeFile(r + layerNames[layer],
                  bytes.empty() ? std::string(size_t(kWorldMapSize) * kWorldMapSize * 2, '\0') : bytes);
    }
    writeFile(r + "War.sta", content.battleRecords);

    // Without the flag no lists.z is written, and the list members of the content are not used.
    if (content.withListsArchive) {
        // A copy, because the names are re-encoded in place and the caller's content must keep its
        // own.
        std::vector<SuitRecord> suits = content.suits;
        for (SuitRecord& suit : suits) {
            // The field is 20 bytes and may be full without a terminator, so the search for its
            // end is bounded.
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
    writeFile(r + "Ranger.idx", content.sectionIndex);
}
