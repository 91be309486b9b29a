/*
 * Turns a folder of text sources into the data files of a playable demo. buildDemoData reads and
 * cross-checks the sources first and then writes, mostly through an Output that puts files under
 * one root and adds up their number and size. The tables are read ahead of the rest because their
 * record counts bound the numbers in the start state, the scene layouts and the world map's
 * entrances. Writing has an order of its own: loose files must be on disk before a console tool
 * packs them. Trouble found on the way is thrown as a BuildError.
 */
#include "demo_builder.h"
#include "baked_texts.h"

#include "demo_cutscenes.h"
#include "demo_movie.h"
#include "demo_music.h"
#include "demo_newgame.h"
#include "menu_pictures.h"
#include "demo_pictures.h"
#include "demo_widgets.h"
#include "event_assembler.h"
#include "map_layouts.h"
#include "panel_pictures.h"
#include "record_tables.h"
#include "source_reader.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/pak_archive.h"
#include "files/tool_archives.h"
#include "files/xml_config.h"
#include "graphics/graph_sdl.h"
#include "graphics/picture_id.h"
#include "patch/patch_config.h"
#include "patch/patch_documents.h"
#include "base/text_encoding.h"
#include "world/maps/ground_blocks.h"
#include "world/rules/new_playthrough.h"
#include "world/records/game_data.h"
#include "files/record_layouts.h"
#include "files/resource_writer.h"
#include "files/save_format.h"
#include "files/settings.h"

#include <SDL/SDL.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstring>
#include <filesystem>
#include <set>

using namespace resourcewriter;
namespace fs = std::filesystem;

// Both fonts are read from the font folders of the building machine, so a build needs them
// installed there. The Chinese one is shipped and also handed to the functions that write
// pictures.
const char* const kChineseFontSource = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kMonospaceFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kDemoFontName = "qinghe.ttf";

namespace {

// ---------------------------------------------------------------------------
// The output folder.

class Output {
public:
    explicit Output(std::string root) : root_(std::move(root)) {}

    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    const std::string& root() const { return root_; }
    void file(const std::string& relative, const std::string& bytes)
    {
        writeFile(path(relative), bytes);
        count(bytes.size());
    }
    // The data path comes before the index path in the arguments. Both files are made from one
    // list of entries and belong together, so neither is written alone.
    void pair(const std::string& data, const std::string& index, const std::vector<std::string>& entries)
    {
        const IdxGrpBytes bytes = makeIdxGrp(entries);
        file(index, bytes.index);
        file(data, bytes.data);
    }
    void archive(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // writeArchive puts the file on disk itself, so the size for the summary is read back from
        // there.
        writeArchive(path(relative), entries, true);
        count(size_t(fs::file_size(path(relative))));
    }
    // Also called directly for files that another function has written. A call stands for one file
    // even when the size is 0, as shipChineseFont does for a hard link.
    void count(size_t bytes)
    {
        ++summary.files;
        summary.bytes += (long long)bytes;
    }

    DemoBuildSummary summary;

private:
    std::string root_;
};

// Runs in a folder and returns to the previous one, also on the way out of an exception.
class InFolder {
public:
    // The current folder belongs to the whole process, so relative paths used while the object
    // lives are resolved in `folder`. previous_ is set in the initialiser list, before the body
    // moves away.
    explicit InFolder(const std::string& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder()
    {
        // The error_code form does not throw. An exception leaving the destructor would end the
        // program.
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

// A scrambled, compressed document.
void writeDocument(Output& out, const std::string& relative, const std::string& text)
{
    if (writeCompressedDocument(text.data(), int32_t(text.size()), out.path(relative).c_str(), true, true) < 0)
        throw BuildError(relative + " cannot be written");
    out.count(size_t(fs::file_size(out.path(relative))));
}

// ---------------------------------------------------------------------------
// What a battle action shows and plays.

// A short strike: a burst of noise over a low thump, pitched by its number.
std::vector<short> strikeSound(int number)
{
    constexpr double kRate = 22050;
    // 0.16 seconds at 22050 samples a second make 3528 samples.
    const int count = int(kRate * 0.16);
    std::vector<short> samples(size_t(count), 0);
    // The seed depends on nothing but the number, so a rebuild gives the same sound. From a seed
    // of zero the three xor-shift steps below would stay at zero; the numbers 1 to 52 used here do
    // not lead to one.
    uint32_t seed = 2463534242u + uint32_t(number) * 7919u;
    // Runs from 70 to 178 Hz and repeats after 13 numbers: sounds 1 and 14 both thump at 79 Hz.
    // The decay of the hiss repeats after 7, so the pair comes round only after 91 numbers and no
    // two of the 52 effects share both.
    const double pitch = 70.0 + 9.0 * (number % 13);
    for (int i = 0; i < count; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        const double t = i / kRate;
        const double noise = (int32_t(seed % 2001) - 1000) / 1000.0;
        const double thump = std::sin(2 * M_PI * pitch * t) * std::exp(-t * 30);
        const double hiss = noise * std::exp(-t * (20 + number % 7 * 6));
        // The min() raises the volume over the first 3 ms, so the sound starts from silence
        // without a click. The two parts together stay within 1.1, which makes 7700 at the most
        // and fits a short.
        samples[size_t(i)] = short(std::lround(7000 * (0.6 * thump + 0.5 * hiss) * std::min(1.0, t / 0.003)));
    }
    return samples;
}

// The strike frames of every battle figure that has any ("fight/fdx%03d" and
// "fight/fmp%03d", the frame counts from the roles' fields 35-39), the large
// effect 200 with its entries of neweft.idx and neweft.bin, and the numbered
// sounds "resource/sound/eNN.wav" of the effects.
void writeActionFiles(Output& out, const RecordTable& roles)
{
    // Figure number to its five frame counts. The pictures are written once for a figure, so roles
    // that share one must agree on the counts.
    std::map<int, std::array<int16_t, 5>> figures;
    for (int n = 0; n < roles.count; ++n) {
        const int16_t* r = roles.record(n);
        std::array<int16_t, 5> counts;
        std::copy(r + RoleField::ActionFramesFirst, r + RoleField::ActionFramesFirst + 5, counts.begin());
        // The fields 12 and 10012 both lead to figure 12. A negative field keeps its sign through
        // %, which is why the test below also turns away figures under 0.
        const int figure = r[RoleField::Figure] % 10000;
        if (std::all_of(counts.begin(), counts.end(), [](int16_t c) { return c <= 0; }) || figure < 0 ||
            figure >= kActionCount)
            continue;
        // emplace() leaves an entry that is already there alone, so `known` then points to the
        // counts of the earlier role, which the comparison needs.
        const auto [known, added] = figures.emplace(figure, counts);
        if (!added && known->second != counts)
            throw BuildError("roles.txt: role " + std::to_string(n) + " gives figure " + std::to_string(figure) +
                             " other 出招帧数 than an earlier role");
    }
    // The figure the game gives a lead who is not a man, whatever the table
    // says: a new playthrough gives it 13 frames of kind 0, the new game keeps
    // the lead's counts, which the 52 pictures of those 13 frames cover.
    figures.emplace(kOtherLeadFigure, std::array<int16_t, 5>{kOtherLeadFirstFrames, 0, 0, 0, 0});
    fs::create_directories(out.path("fight"));
    for (const auto& [figure, counts] : figures) {
        char data[32], index[32];
        std::snprintf(data, sizeof data, "fight/fmp%03d", figure);
        std::snprintf(index, sizeof index, "fight/fdx%03d", figure);
        out.pair(data, index, actionFramePictures(figure, counts.data()));
    }

    int width = 0, height = 0;
    // Fills in width and height, one size for all the frames, so it has to run before the offsets
    // are worked out.
    std::vector<std::string> large = largeEffectFrames(width, height);
    fs::create_directories(out.path("resource/eft"));
    // Both files have a fixed size given in bytes, two to a number. What this one effect does not
    // use stays 0.
    std::vector<int16_t> frameCounts(kNewEffectIndexBytes / 2, 0), offsets(kNewEffectDataBytes / 2, 0);
    frameCounts[0] = int16_t(large.size());
    for (size_t j = 0; j < large.size(); ++j) {
        // Two numbers a frame, the middle of the picture: a frame of 100 by 80 would store 50 and
        // 40. The offsets count frames from 0 and the picture files from 1, so the first two
        // numbers belong to 200-1.png.
        offsets[2 * j] = int16_t(width / 2);
        offsets[2 * j + 1] = int16_t(height / 2);
        const std::string name = "resource/eft/200-" + std::to_string(j + 1) + ".png";
        // SDL does not copy the pixels. The surface points into large[j], which must stay as it is
        // until the surface has been freed.
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(large[j].data(), width, height, 32, 4 * width, 0xFF,
                                                        0xFF00, 0xFF0000, 0xFF000000);
        const int written = surface ? writePNG(out.path(name).c_str(), surface) : -1;
        if (surface)
            SDL_FreeSurface(surface);
        if (written != 0)
            throw BuildError(name + " cannot be written");
        out.count(size_t(fs::file_size(out.path(name))));
    }
    out.file("resource/neweft.idx", int16Bytes(frameCounts));
    out.file("resource/neweft.bin", int16Bytes(offsets));

    fs::create_directories(out.path("resource/sound"));
    for (int n = 1; n <= 52; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "resource/sound/e%02d.wav", n);
        out.file(name, wavFile(strikeSound(n)));
    }
}

// ---------------------------------------------------------------------------
// Record tables.

struct Tables {
    RecordTable roles, items, arts, scenes, shops, battles;
};

// Reads the six tables, each under rules that say where its columns go. An alias ties a column
// name to one number or to a list spread over neighbouring fields: 出招帧数 fills the five fields from
// ActionFramesFirst, the same ones writeActionFiles reads back.
Tables readTables(const std::string& dir)
{
    Tables t;
    TableRules roles;
    roles.layout = &roleLayout;
    roles.fieldCount = RoleRecord::kFieldCount;
    roles.aliases["技能经验"] = {ColumnTarget::List, RoleField::ArtExperienceFirst, kLearnedArtSlots};
    roles.aliases["出招帧数"] = {ColumnTarget::List, RoleField::ActionFramesFirst, 5};
    // Item 0 is a real item, which the bag lines of start.txt may name, so a role without gear
    // needs -1 and not 0.
    roles.listedRecord = [](int16_t* r) {
        r[RoleField::Weapon] = r[RoleField::Armour] = r[RoleField::Mount] = -1;
    };
    t.roles = readRecordTable(dir + "/roles.txt", roles);

    TableRules items;
    items.layout = &itemLayout;
    items.fieldCount = ItemRecord::kFieldCount;
    // Role 0 is a real role, the one newGameRecordSet puts in the team, so an item open to
    // everybody holds -1 in both fields.
    items.listedRecord = [](int16_t* r) {
        r[ItemField::OnlyRole1] = r[ItemField::OnlyRole2] = -1;
        r[ItemField::NeedForceNature] = 2;
    };
    t.items = readRecordTable(dir + "/items.txt", items);

    TableRules arts;
    arts.layout = &skillLayout;
    arts.fieldCount = SkillRecord::kFieldCount;
    t.arts = readRecordTable(dir + "/arts.txt", arts);

    TableRules scenes;
    scenes.layout = &sceneLayout;
    scenes.fieldCount = SceneRecord::kFieldCount;
    t.scenes = readRecordTable(dir + "/scenes.txt", scenes);

    TableRules shops;
    shops.layout = &shopLayout;
    shops.fieldCount = ShopRecord::kFieldCount;
    shops.aliases["物品"] = {ColumnTarget::List, 0, 5};
    t.shops = readRecordTable(dir + "/shops.txt", shops);

    // Battles: the map, the music and three groups of roles with their cells.
    TableRules battles;
    // Battles are given no record layout, so their columns are named by the aliases alone.
    battles.fieldCount = BattleRecord::kFieldCount;
    battles.aliases = {
        {"战场地图", {ColumnTarget::Number, BattleField::Map, 1}},
        {"音乐", {ColumnTarget::Number, BattleField::Music, 1}},
        {"友军", {ColumnTarget::List, BattleField::AllyFirst, kBattleAllySlots}},
        {"友军x", {ColumnTarget::List, BattleField::AllyXFirst, kBattleAllySlots}},
        {"友军y", {ColumnTarget::List, BattleField::AllyYFirst, kBattleAllySlots}},
        {"我方", {ColumnTarget::List, BattleField::PlayerFirst, kBattlePlayerSlots}},
        {"我方x", {ColumnTarget::List, BattleField::PlayerXFirst, kBattlePlayerSlots}},
        {"我方y", {ColumnTarget::List, BattleField::PlayerYFirst, kBattlePlayerSlots}},
        {"敌人", {ColumnTarget::List, BattleField::EnemyFirst, kBattleEnemySlots}},
        {"敌人x", {ColumnTarget::List, BattleField::EnemyXFirst, kBattleEnemySlots}},
        {"敌人y", {ColumnTarget::List, BattleField::EnemyYFirst, kBattleEnemySlots}},
    };
    // Each fill ends where the group's x cells begin, which relies on the role numbers lying right
    // before them. Slots without a role then hold -1 and checkBattles passes over them; with 0
    // they would seem to hold role 0.
    battles.everyRecord = [](int16_t* r) {
        std::fill(r + BattleField::AllyFirst, r + BattleField::AllyXFirst, int16_t(-1));
        std::fill(r + BattleField::PlayerFirst, r + BattleField::PlayerXFirst, int16_t(-1));
        std::fill(r + BattleField::EnemyFirst, r + BattleField::EnemyXFirst, int16_t(-1));
    };
    t.battles = readRecordTable(dir + "/battles.txt", battles);
    return t;
}

// ---------------------------------------------------------------------------
// The start of a new game.

struct StartState {
    // The numbers of the saved state, by index. readStartState sets those that start.txt speaks of
    // and the others stay 0.
    int16_t words[kStateWords] = {};
    std::vector<std::pair<int16_t, int16_t>> bag;
    // These values hold when start.txt has no line for them.
    int32_t playthrough = 1, difficulty = 1, battleMode = 1;
};

// Goes through start.txt line by line, the first word choosing what the others set. The tables
// must be read before, because the starting scene and the items in the bag are checked against
// their record counts. A line that comes twice replaces the earlier one, except 背包, which adds a
// slot each time.
StartState readStartState(const std::string& path, const Tables& tables)
{
    SourceFile file(path);
    StartState start;
    for (const SourceLine& line : file.lines()) {
        const std::vector<std::string>& w = line.words;
        // Value i of the line, word 0 being its name. The ranges passed in keep the result within
        // an int16_t. The code relies on fail() not returning, since w[i] is read right after it.
        auto value = [&](size_t i, long low, long high) {
            if (w.size() <= i)
                file.fail(line, "too few values");
            return int16_t(file.number(line, w[i], low, high));
        };
        if (w[0] == "所在") {
            start.words[1] = value(1, 0, 1);
        } else if (w[0] == "场景") {
            start.words[10] = value(1, 0, tables.scenes.count - 1);
        } else if (w[0] == "场景坐标") {
            // The cell is stored twice, the second time with x and y the other way round: "场景坐标 20
            // 30" gives words 4 and 5 the values 20 and 30, and words 8 and 9 the values 30 and
            // 20.
            start.words[4] = start.words[9] = value(1, 0, kSceneMapSize - 1);
            start.words[5] = start.words[8] = value(2, 0, kSceneMapSize - 1);
        } else if (w[0] == "场景面朝方向") {
            start.words[7] = value(1, 0, 3);
        } else if (w[0] == "大地图坐标") {
            start.words[2] = value(1, 0, kWorldMapSize - 1);
            start.words[3] = value(2, 0, kWorldMapSize - 1);
        } else if (w[0] == "大地图面朝方向") {
            start.words[6] = value(1, 0, 3);
        } else if (w[0] == "姓的字数") {
            start.words[13] = value(1, 1, 4);
        } else if (w[0] == "周目") {
            start.playthrough = value(1, 1, 10);
        } else if (w[0] == "难度") {
            start.difficulty = value(1, 0, 10);
        } else if (w[0] == "战斗模式") {
            start.battleMode = value(1, 1, 2);
        } else if (w[0] == "背包") {
            // The list is bounded here, as it grows; newGameRecordSet copies it slot by slot into
            // the fixed bag of the record set.
            if (int(start.bag.size()) == kBagSlots)
                file.fail(line, "the bag is full");
            start.bag.emplace_back(value(1, 0, tables.items.count - 1), value(2, 1, 32767));
        } else {
            file.fail(line, "unknown line");
        }
    }
    return start;
}

// The records of a table, which holds the fields of its layout.
template <class Record>
std::vector<Record> recordsOf(const RecordTable& table)
{
    // The rows are copied as raw memory below, so with another number of fields the records after
    // the first would be shifted.
    if (table.fieldCount != Record::kFieldCount)
        throw BuildError("a table of " + std::to_string(table.fieldCount) + " fields is not a record set's table");
    std::vector<Record> records(size_t(table.count));
    // An empty table may have a null data pointer, which memcpy must not be given.
    if (!records.empty())
        memcpy(records.data(), table.fields.data(), records.size() * sizeof(Record));
    return records;
}

// The RecordSet of the new game (Big5 texts), scrambled.
std::string newGameRecordSet(const StartState& start, Tables tables)
{
    // The tables came in by value, so the conversion does not reach the caller's copy, which
    // buildDemoData goes on using for the portraits.
    recordTextsToBig5(tables.roles, roleLayout);
    recordTextsToBig5(tables.items, itemLayout);
    recordTextsToBig5(tables.scenes, sceneLayout);
    recordTextsToBig5(tables.arts, skillLayout);

    RecordSetImage image;
    buildSaveHeader(start.words, image.header);
    // A free slot holds item -1, because 0 is an item. The start items are then laid over the
    // slots from the front.
    std::fill(std::begin(image.bag), std::end(image.bag), BagSlot{-1, 0});
    for (size_t i = 0; i < start.bag.size(); ++i)
        image.bag[i] = {start.bag[i].first, start.bag[i].second};
    image.roles = recordsOf<RoleRecord>(tables.roles);
    image.items = recordsOf<ItemRecord>(tables.items);
    image.scenes = recordsOf<SceneRecord>(tables.scenes);
    image.skills = recordsOf<SkillRecord>(tables.arts);
    image.shops = recordsOf<ShopRecord>(tables.shops);
    // Role 0 starts alone, and -1 marks the free places.
    std::fill(std::begin(image.team), std::end(image.team), int16_t(-1));
    image.team[0] = 0;
    image.playthrough = uint32_t(start.playthrough);
    image.difficulty = start.difficulty;
    image.battleMode = start.battleMode;

    const std::vector<uint8_t> plain = encodeRecordSet(image);
    std::string set(plain.begin(), plain.end());
    // Scrambling works in place and comes last, once the image has its final byte form.
    scrambleBuffer(set.data(), set.size());
    return set;
}

// ---------------------------------------------------------------------------
// Scenes.

std::vector<SceneLayout> readScenes(const std::string& dir, const Tables& tables,
                                    const std::vector<std::vector<int16_t>>& events)
{
    std::vector<SceneLayout> scenes;
    // Every scene number gets an empty layout at first, so that a scene's index in the list is its
    // number. buildDemoData joins the layouts in this order and stores no number with them.
    for (int s = 0; s < kSceneCapacity; ++s)
        scenes.push_back(emptySceneLayout(s));
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // A directory is listed in no fixed order. Sorting makes the first error reported the same
    // from one machine to the next.
    std::sort(files.begin(), files.end());
    std::vector<bool> described(kSceneCapacity, false);
    for (const fs::path& path : files) {
        SceneLayout layout = readSceneLayout(path.string());
        if (layout.scene >= tables.scenes.count)
            throw BuildError(path.string() + ": scene " + std::to_string(layout.scene) +
                             " has no record in scenes.txt");
        if (described[size_t(layout.scene)])
            throw BuildError(path.string() + ": scene " + std::to_string(layout.scene) + " is described twice");
        described[size_t(layout.scene)] = true;
        // Fields 2, 3 and 4 of a scene event refer to event lists. Values of 0 or below are not
        // looked up; with ten lists in events.txt the highest number accepted is 9.
        for (const SceneEvent& event : layout.events)
            for (int field : {2, 3, 4})
                if (event[field] > 0 && size_t(event[field]) >= events.size())
                    throw BuildError(path.string() + ": event " + std::to_string(event[field]) +
                                     " is not written in events.txt");
        // The move takes the contents out of `layout`, so the checks that read it have to stand
        // above.
        scenes[size_t(layout.scene)] = std::move(layout);
    }
    return scenes;
}

// The battle maps of battlefields/NNN.txt, numbered from 0 without a gap.
std::vector<BattlefieldLayout> readBattlefields(const std::string& dir)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // The order carries meaning here: for names of three digits, sorting by name is sorting by
    // number, which the check for gaps below expects.
    std::sort(files.begin(), files.end());
    std::vector<BattlefieldLayout> maps;
    for (const fs::path& path : files) {
        BattlefieldLayout layout = readBattlefieldLayout(path.string());
        // The number must equal the count of maps read so far. After maps 0 and 1 a file for map 3
        // is refused, since a battle finds its map by its position in this list.
        if (layout.map != int(maps.size()))
            throw BuildError(path.string() + ": battle map " + std::to_string(layout.map) + " where map " +
                             std::to_string(maps.size()) + " comes next");
        maps.push_back(std::move(layout));
    }
    if (maps.empty())
        throw BuildError(dir + ": no battle map");
    return maps;
}

// Every battle is fought on a map of battlefields/, and every role of it
// starts on a cell a figure can stand on there.
void checkBattles(const Tables& tables, const std::vector<BattlefieldLayout>& maps)
{
    const struct {
        const char* group;
        int first, slots;
    } groups[] = {{"友军", BattleField::AllyFirst, kBattleAllySlots},
                  {"我方", BattleField::PlayerFirst, kBattlePlayerSlots},
                  {"敌人", BattleField::EnemyFirst, kBattleEnemySlots}};
    for (int b = 0; b < tables.battles.count; ++b) {
        const int16_t* r = tables.battles.record(b);
        const int map = r[BattleField::Map];
        const std::string where = "battles.txt: battle " + std::to_string(b);
        // Has to come before the loop over the groups, which uses the number as an index into
        // maps.
        if (map < 0 || size_t(map) >= maps.size())
            throw BuildError(where + " is fought on map " + std::to_string(map) + ", which battlefields/ lacks");
        for (const auto& g : groups)
            for (int i = 0; i < g.slots; ++i) {
                // A group lies in the record as its role numbers, then the x cells, then the y
                // cells. For the third slot (i = 2) these are first + 2, first + slots + 2 and
                // first + 2 * slots + 2.
                const int x = r[g.first + g.slots + i], y = r[g.first + 2 * g.slots + i];
                // Free slots, marked by a negative role, are passed over, and so are cells outside
                // the map, which keeps the index below within the layers.
                if (r[g.first + i] < 0 || x < 0 || y < 0 || x >= kSceneMapSize || y >= kSceneMapSize)
                    continue;
                const size_t cell = size_t(y) * kSceneMapSize + size_t(x);
                const BattlefieldLayout& layout = maps[size_t(map)];
                // Layer 1 counts as occupied from 2 upwards. The ground value is halved before
                // groundBlocks is asked, so 14 and 15 both ask about 7.
                if (layout.layer[1][cell] >= 2 || groundBlocks(layout.layer[0][cell] / 2))
                    throw BuildError(where + ": " + g.group + " " + std::to_string(i + 1) + " starts on (" +
                                     std::to_string(x) + ", " + std::to_string(y) + "), where no one stands");
            }
    }
}

// Compares the entrances drawn in world.txt with the coordinates in scenes.txt. A drawn cell has
// to be one of the scene's two recorded entrances, and 入口1 has to be among the drawn ones, while
// 入口2 may be left out. A scene that world.txt draws no entrance for is not looked at.
void checkEntrances(const WorldLayers& world, const Tables& tables)
{
    for (const auto& [scene, cells] : world.entrances) {
        if (scene >= tables.scenes.count)
            throw BuildError("world.txt: scene " + std::to_string(scene) + " has no record in scenes.txt");
        const int16_t* record = tables.scenes.record(scene);
        const std::pair<int, int> first(record[SceneField::Entrance1X], record[SceneField::Entrance1Y]);
        const std::pair<int, int> second(record[SceneField::Entrance2X], record[SceneField::Entrance2Y]);
        for (const auto& cell : cells)
            if (cell != first && cell != second)
                throw BuildError("world.txt: an entrance of scene " + std::to_string(scene) + " is drawn at " +
                                 std::to_string(cell.first) + ", " + std::to_string(cell.second) +
                                 " but scenes.txt gives its 入口1 and 入口2 elsewhere");
        if (std::find(cells.begin(), cells.end(), first) == cells.end())
            throw BuildError("world.txt: the 入口1 of scene " + std::to_string(scene) + " in scenes.txt is not drawn");
    }
}

// ---------------------------------------------------------------------------
// Talk texts: "N text" lines under "!条数 N".

std::vector<std::string> readTalkTexts(const std::string& path)
{
    SourceFile file(path, true);
    std::vector<std::string> texts;
    for (const SourceLine& line : file.lines()) {
        // N sets the range of the numbers that follow: with "!条数 200" they run from 0 to 199, and
        // those without a line stay empty.
        if (line.words[0] == "!条数") {
            texts.assign(size_t(file.number(line, line.words.at(1), 1, 30000)), std::string());
            continue;
        }
        if (texts.empty())
            file.fail(line, "the texts need \"!条数 N\" first");
        const int number = int(file.number(line, line.words[0], 0, long(texts.size()) - 1));
        // The text is cut from the raw line, not joined from its words, so the spaces inside it
        // survive. In "12  a b" the search starts at offset 2, behind the number, and finds offset
        // 4, which leaves "a b".
        const size_t start = line.text.find_first_not_of(" \t", line.words[0].size());
        if (start == std::string::npos)
            file.fail(line, "talk text " + line.words[0] + " is empty");
        // An empty entry means not yet written. This holds because a line with no text was refused
        // just above.
        if (!texts[size_t(number)].empty())
            file.fail(line, "talk text " + line.words[0] + " is written twice");
        const std::string text = line.text.substr(start);
        // Every character keeps its width in Big5; a shorter result lost the rest.
        if (toBig5(text).size() != text.size())
            file.fail(line, "the text has a character without a traditional Big5 form");
        texts[size_t(number)] = encodeTalkText(text);
        // The limit applies to the encoded form, the one that is stored: 4998 bytes still pass.
        if (texts[size_t(number)].size() >= 4999)
            file.fail(line, "the text is too long");
    }
    return texts;
}

// ---------------------------------------------------------------------------
// List files: "[list/name.bin]" sections.

std::vector<std::pair<std::string, std::string>> readLists(const std::string& path)
{
    SourceFile file(path);
    // The rows of each section, as pointers into the lines of `file`, which has to outlive them.
    // `current` stays valid while sections are added, since a std::map does not move its elements.
    std::map<std::string, std::vector<const SourceLine*>> sections;
    std::vector<const SourceLine*>* current = nullptr;
    for (const SourceLine& line : file.lines()) {
        if (line.text.front() == '[' && line.text.back() == ']') {
            // "[list/suit.bin]" gives the key "list/suit.bin". A name that comes again goes on
            // with the same section.
            current = &sections[line.text.substr(1, line.text.size() - 2)];
            continue;
        }
        if (!current)
            file.fail(line, "a row before the first [list/...] section");
        current->push_back(&line);
    }
    auto rows = [&](const char* name) -> const std::vector<const SourceLine*>& {
        // A section that is missing counts as one without rows. The empty vector is static because
        // a reference to it is returned.
        static const std::vector<const SourceLine*> none;
        auto found = sections.find(name);
        return found == sections.end() ? none : found->second;
    };
    // Rows of whole numbers, one per field in order, into records of `fields`
    // int16 (0 when not given).  With `listWidth` above 1 the first value is a
    // comma list for the first `listWidth` fields, the rest of them -1.
    auto numbers = [&](const char* name, int fields, int listWidth) {
        std::vector<int16_t> out;
        for (const SourceLine* line : rows(name)) {
            std::vector<int16_t> record(size_t(fields), 0);
            // The next field to fill. In the row "1,2,3 40" with a listWidth of 7 the list sets
            // fields 0 to 2, fields 3 to 6 become -1 and `at` jumps to 7, so 40 lands in field 7
            // however short the list is.
            int at = 0;
            for (size_t w = 0; w < line->words.size(); ++w) {
                if (w == 0 && listWidth > 1) {
                    const std::vector<int16_t> members = file.numberList(*line, line->words[0]);
                    if (int(members.size()) > listWidth)
                        file.fail(*line, "more than " + std::to_string(listWidth) + " members");
                    std::fill(record.begin(), record.begin() + listWidth, int16_t(-1));
                    std::copy(members.begin(), members.end(), record.begin());
                    at = listWidth;
                    continue;
                }
                if (at >= fields)
                    file.fail(*line, "more than " + std::to_string(fields) + " values");
                record[size_t(at++)] = int16_t(file.number(*line, line->words[w]));
            }
            out.insert(out.end(), record.begin(), record.end());
        }
        return int16Bytes(out);
    };
    // Rows of position and value, for a file of fixed length. `base` is the number of the first
    // position: with base 1 the row "1 50" fills slot 0. Positions without a row stay 0, and a
    // repeated one keeps its last value.
    auto indexed = [&](const char* name, int entries, int base) {
        std::vector<int16_t> out(size_t(entries), 0);
        for (const SourceLine* line : rows(name)) {
            if (line->words.size() != 2)
                file.fail(*line, "expected two numbers");
            const long at = file.number(*line, line->words[0], base, base + entries - 1) - base;
            out[size_t(at)] = int16_t(file.number(*line, line->words[1]));
        }
        return int16Bytes(out);
    };

    std::vector<int16_t> companions;
    for (const SourceLine* line : rows("list/leave.bin"))
        companions.push_back(int16_t(file.number(*line, line->words[0], 1, 32767)));
    // One slot is kept for the 0 that closes the list. Companion numbers start at 1 for the same
    // reason: a 0 among them would look like the end.
    if (companions.size() >= size_t(kCompanionSlots))
        file.fail("more than 299 companions");
    companions.push_back(0);

    // Suits: the numbers of the fields in order, the last word the suit's name (Big5).
    std::vector<int16_t> suits;
    for (const SourceLine* line : rows("list/suit.bin")) {
        SuitRecord suit{};
        // The last word is the name, however many numbers stand before it. A row of three numbers
        // and a name sets fields 0 to 2, leaves the other numbers at 0 and puts the name into its
        // own field.
        const size_t values = line->words.size() - 1;
        if (line->words.size() < 2 || values > size_t(SuitField::Name))
            file.fail(*line, "expected up to 14 numbers and a name");
        for (size_t i = 0; i < values; ++i)
            suit[int(i)] = int16_t(file.number(*line, line->words[i]));
        const std::string name = toBig5(line->words.back());
        // The same width test as for the talk texts. The 20 bytes allowed below hold ten Chinese
        // characters.
        if (name.size() != line->words.back().size())
            file.fail(*line, "the suit name has a character without a traditional Big5 form");
        if (name.size() > 20)
            file.fail(*line, "the suit name is longer than 20 bytes");
        setText(suit.text(SuitField::Name), 20, name);
        suits.insert(suits.end(), suit.field, suit.field + SuitRecord::kFieldCount);
    }

    return {
        {"list/leave.bin", int16Bytes(companions)},
        {"list/effect.bin", indexed("list/effect.bin", kEffectListBytes / 2, 0)},
        {"list/levelup.bin", indexed("list/levelup.bin", kLevelUpListBytes / 2, 1)},
        {"list/match.bin", numbers("list/match.bin", 3, 1)},
        {"list/Match2.bin", numbers("list/Match2.bin", 3, 1)},
        {"list/suit.bin", int16Bytes(suits)},
        {"list/Comprehend.bin", numbers("list/Comprehend.bin", 4, 1)},
        {"list/match3.bin", numbers("list/match3.bin", FormationRecord::kFieldCount, 7)},
    };
}

// The head numbers (field 0) of the roles the table lists, each once: every
// one of them may speak in a dialogue and gets a portrait.
std::vector<int> portraitHeads(const RecordTable& roles)
{
    // The set drops repeats and sorts, so the heads come out in ascending order.
    std::set<int> heads;
    for (int r = 0; r < roles.count; ++r) {
        const int16_t* record = roles.record(r);
        // A row the table does not list is known by its empty name. The figure number is taken
        // whole here, while writeActionFiles takes its remainder by 10000.
        if (reinterpret_cast<const char*>(record + RoleField::Name)[0] != '\0')
            heads.insert(record[RoleField::Figure]);
    }
    return std::vector<int>(heads.begin(), heads.end());
}

// ---------------------------------------------------------------------------
// Scripts and the texts kept in the pack.

struct TextFile {
    std::string name; // GBK, relative to its folder
    std::string bytes; // GBK
};

// Reads the files lying directly in the folder, sorted by name so that a rebuild handles them in
// the same order. Folders below it are left to readTextTree.
std::vector<TextFile> readTextFolder(const std::string& dir, const std::string& extension)
{
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<TextFile> files;
    for (const fs::path& path : paths) {
        // Read outside the try, so that a file that cannot be read keeps its own message and only
        // a failed conversion is reworded with the path.
        const std::string text = readSourceBytes(path.string());
        std::string gbk;
        try {
            gbk = utf8ToGbkText(text);
        } catch (const BuildError&) {
            throw BuildError(path.string() + ": the text has characters without a GBK form");
        }
        files.push_back({utf8ToGbkText(path.filename().string()), gbk});
    }
    return files;
}

// The files of a folder and of every folder below it, in GBK, each named by
// its path under the folder ("battle/battle0001_run_before_round.velt"),
// folder by folder.
std::vector<TextFile> readTextTree(const std::string& dir, const std::string& extension)
{
    // The files of this folder come first, then the subfolders by recursion. Each level puts one
    // folder name in front: for a/b/x.velt the inner call returns "b/x.velt" and this one adds
    // "a/".
    std::vector<TextFile> files = readTextFolder(dir, extension);
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        const std::string prefix = utf8ToGbkText(folder.filename().string()) + "/";
        for (TextFile& file : readTextTree(folder.string(), extension))
            files.push_back({prefix + file.name, std::move(file.bytes)});
    }
    return files;
}

// A patch description of the sources, in GBK.  It must parse and hold a
// patch with a version.
std::string readPatchDescription(const std::string& path)
{
    std::string gbk;
    try {
        gbk = utf8ToGbkText(readSourceBytes(path));
    } catch (const BuildError&) {
        throw BuildError(path + ": the text has characters without a GBK form");
    }
    pugi::xml_document document;
    // Naming UTF-8 as the encoding keeps pugixml from converting anything, so the GBK bytes pass
    // into the tree as they are.
    const pugi::xml_parse_result parsed =
        document.load_buffer(gbk.data(), gbk.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        const long line = 1 + long(std::count(gbk.begin(), gbk.begin() + parsed.offset, '\n'));
        throw BuildError(path + ":" + std::to_string(line) + ": " + parsed.description());
    }
    // For a missing element or attribute pugixml hands back an empty one whose value is an empty
    // string, so the chain needs no test in between. The star looks at the first character of the
    // version.
    const pugi::xml_node patch = document.child(CPatchConfig::kRootName).child("补丁");
    if (!*patch.child("基本信息").attribute("版本").value())
        throw BuildError(path + ": no 补丁 with a 版本 under the root 绛霓录补丁");
    return gbk;
}

// Builds with the console tools' own functions, run in the output folder.
void runTool(const std::string& outputDir, bool (*tool)(), const std::string& what)
{
    // The guard lives to the end of the function, so the old folder is back before a caller sees
    // the exception.
    InFolder inOutput(outputDir);
    if (!tool())
        throw BuildError(what + " cannot be written");
}

// The game configuration's keys of gamec.txt: key and value a line, "-" for
// an empty value.  Without the file, none.
std::vector<std::pair<std::string, std::string>> readGameSettings(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> settings;
    if (!fs::exists(path))
        return settings;
    SourceFile file(path);
    for (const SourceLine& line : file.lines()) {
        if (line.words.size() != 2)
            file.fail(line, "一行应为：键 值");
        settings.emplace_back(line.words[0], isDefault(line.words[1]) ? std::string() : line.words[1]);
    }
    return settings;
}

// The demo's Chinese font has a name of its own.  The game's default name
// stands for a font whose glyphs the game lifts above the Latin letters, which
// would set this font's characters above the line.  The game still opens its
// default name whenever a font cannot be opened (the world map's labels ask
// for one the demo does not have), so that name is a second entry (a hard
// link, else a copy) of the same file.  The player's settings name the font
// by its own name; a font the player chose stays while its file is there.
void shipChineseFont(Output& out)
{
    const std::string own = out.path(std::string("resource/") + kDemoFontName);
    out.file(std::string("resource/") + kDemoFontName, readSourceBytes(kChineseFontSource));
    const std::string fallback = out.path(std::string("resource/") + kFontNameDefault);
    std::error_code error;
    // A hard link cannot be made over an existing file, so the one from an earlier build goes
    // first. Its error is not looked at: in a new folder there is nothing to remove, and the next
    // call sets `error` anew.
    fs::remove(fallback, error);
    fs::create_hard_link(own, fallback, error);
    // A file system may have no hard links. The copy then takes its full size, which the count
    // below adds; this form of copy_file throws on failure and leaves `error` as the link attempt
    // set it.
    if (error)
        fs::copy_file(own, fallback, fs::copy_options::overwrite_existing);
    out.count(error ? size_t(fs::file_size(fallback)) : 0); // a link takes no room of its own

    CXMLConfig settings(out.path(kUserConfigFile), false);
    const std::string named = settings.hasKey(kFontNameKey) ? settings.getString(kFontNameKey, "", "") : "";
    if (named.empty() || named == kFontNameDefault || !fs::is_regular_file(out.path("resource/" + named), error))
        settings.setString(kFontNameKey, kDemoFontName, kFontNameComment);
    settings.save();
    out.count(size_t(fs::file_size(out.path(kUserConfigFile))));
}

} // namespace

// Runs the whole build and returns the number and size of the files it counted. The readers are
// given paths in sourceDir and stand before the first write, so an error in the sources is thrown
// while outputDir is still as it was. An error later on leaves the folder partly written.
DemoBuildSummary buildDemoData(const std::string& sourceDir, const std::string& outputDir)
{
    // Has to come first: the talk texts and the suit names go through the Big5 conversion while
    // the sources are read, and the record tables later.
    if (!openChineseConverters())
        throw BuildError("the simplified/traditional Chinese converters cannot be opened");

    const Tables tables = readTables(sourceDir + "/tables");
    const StartState start = readStartState(sourceDir + "/start.txt", tables);
    const std::vector<std::vector<int16_t>> events = assembleEvents(sourceDir + "/events.txt", 692);
    const std::vector<std::string> talk = readTalkTexts(sourceDir + "/talk.txt");
    const WorldLayers world = readWorldMap(sourceDir + "/world.txt");
    checkEntrances(world, tables);
    const std::vector<SceneLayout> scenes = readScenes(sourceDir + "/scenes", tables, events);
    const std::vector<BattlefieldLayout> battlefields = readBattlefields(sourceDir + "/battlefields");
    checkBattles(tables, battlefields);
    // readStartState has made sure that the scene has a record; this asks for a layout file as
    // well, since a scene without one carries only the empty layout.
    if (!scenes[size_t(start.words[10])].described)
        throw BuildError("start.txt: the starting scene has no layout in scenes/");
    const auto lists = readLists(sourceDir + "/lists.txt");
    const std::vector<TextFile> scripts = readTextTree(sourceDir + "/velt", ".velt");
    const std::vector<TextFile> texts = readTextFolder(sourceDir + "/text", ".txt");
    const std::vector<TextFile> animationScripts = readTextFolder(sourceDir + "/ani_script", ".txt");
    const std::string patchHistory = readPatchDescription(sourceDir + "/gamepatch.xml");
    const std::string updateSample = readPatchDescription(sourceDir + "/updatepatch.xml");
    const auto gameSettingKeys = readGameSettings(sourceDir + "/gamec.txt");

    fs::create_directories(outputDir);
    // Made absolute because the InFolder blocks below change the current folder, and a relative
    // root would then lead somewhere else.
    Output out(fs::absolute(outputDir).string());
    // Every text drawn into a picture is checked against it as it is written.
    const BakedTexts bakedTexts;

    // Talk texts and event lists.
    std::vector<std::string> eventBytes;
    for (const std::vector<int16_t>& list : events)
        eventBytes.push_back(int16Bytes(list));
    // Both pairs are made once and kept in memory, so the talk files in the archive and the loose
    // ones hold the same bytes.
    const IdxGrpBytes talkPair = makeIdxGrp(talk);
    const IdxGrpBytes eventPair = makeIdxGrp(eventBytes);
    out.archive("resource/td.zx", {{"resource/talk.grp", talkPair.data},
                                   {"resource/talk.idx", talkPair.index},
                                   {"resource/Kdef.grp", eventPair.data},
                                   {"resource/Kdef.idx", eventPair.index}});
    // The talk pair also lies loose, as the game's extraction tool writes it
    // out of the archive: the viewer reads it there.
    out.file("resource/talk.idx", talkPair.index);
    out.file("resource/talk.grp", talkPair.data);

    // Pictures and battle-field maps.
    std::vector<std::string> mapPictures = worldMapPictures();
    // The icons go into the same list of pictures, so this has to happen before the pair is
    // written.
    addItemIcons(mapPictures, tables.items);
    out.pair("resource/mmap.grp", "resource/mmap.idx", mapPictures);
    out.pair("resource/smp", "resource/sdx", scenePictures());
    out.pair("resource/wmp", "resource/wdx", battlePictures());
    out.pair("resource/Eft.grp", "resource/Eft.idx", effectPictures());
    std::vector<std::string> battleMaps;
    // One entry a battle map, its two layers one after the other. The entry number is the map
    // number that a battle refers to, which readBattlefields made sure of.
    for (const BattlefieldLayout& map : battlefields)
        battleMaps.push_back(int16Bytes(map.layer[0]) + int16Bytes(map.layer[1]));
    out.pair("resource/warfld.grp", "resource/warfld.idx", battleMaps);

    // Palette and world map.
    out.file("resource/Mmap.col", demoPalette());
    // The names stand in the order of the layer numbers in `world`, by which the loop below picks
    // them.
    const char* const layerNames[kWorldMapLayerCount] = {"Earth.002", "Surface.002", "Building.002", "Buildx.002",
                                                         "Buildy.002"};
    for (int l = 0; l < kWorldMapLayerCount; ++l)
        out.file(std::string("resource/") + layerNames[l], int16Bytes(world.layer[l]));

    out.file("resource/War.sta", tables.battles.bytes());
    // The list files, loose under "list/" and packed by the lists tool.
    fs::remove_all(out.path("list"));
    // The folder was removed just before, so no list of an earlier build stays beside these. The
    // loose files have to be there when the tool packs them.
    for (const auto& [name, bytes] : lists)
        out.file(name, bytes);
    runTool(outputDir, buildListsArchive, "resource/lists.z");
    out.count(size_t(fs::file_size(out.path("resource/lists.z"))));
    writeActionFiles(out, tables.roles);

    // The new game.
    const std::vector<uint8_t> sectionIndex =
        encodeRecordSections(uint32_t(tables.roles.count), uint32_t(tables.items.count), uint32_t(tables.scenes.count),
                             uint32_t(tables.arts.count), uint32_t(tables.shops.count));
    // Holds the record counts of the same tables that newGameRecordSet encodes below. The two must
    // come from one build, or the counts would not fit the records.
    out.file(kSectionIndexPath, std::string(sectionIndex.begin(), sectionIndex.end()));
    std::string sceneEvents, sceneLayers;
    // The scenes are joined in order of their numbers, the events in one stretch and the layers in
    // another, so a scene is found by its position in each.
    for (const SceneLayout& scene : scenes) {
        sceneEvents += recordBytes(scene.events);
        for (int l = 0; l < kSceneLayerCount; ++l)
            sceneLayers += int16Bytes(scene.layer[l]);
    }
    // The layers are scrambled in one go, after the last scene has been added. The events go into
    // the archive as they are, and newGameRecordSet has already scrambled its own result.
    scrambleBuffer(sceneLayers.data(), sceneLayers.size());
    out.archive(kNewGameArchivePath, {{kNewGameRecordEntry, newGameRecordSet(start, tables)},
                                      {kNewGameSceneEventEntry, sceneEvents},
                                      {kNewGameSceneLayerEntry, sceneLayers}});

    // The window icon.
    {
        // The surface made below borrows these pixels, so the vector has to live until the surface
        // is freed.
        std::vector<uint8_t> icon = iconPixels();
        SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(icon.data(), kIconSize, kIconSize, 32, 4 * kIconSize,
                                                        0xFF, 0xFF00, 0xFF0000, 0xFF000000);
        const int written = surface ? writePNG(out.path("resource/icon.png").c_str(), surface) : -1;
        if (surface)
            SDL_FreeSurface(surface);
        if (written != 0)
            throw BuildError("resource/icon.png cannot be written");
        out.count(size_t(fs::file_size(out.path("resource/icon.png"))));
    }

    // The opening and the ending: their pictures and tune, and the animation
    // scripts (GBK, lines ended with CR LF as the game's scripts are written).
    for (const std::string& path : writeCutSceneFiles(out.root(), kChineseFontSource))
        out.count(size_t(fs::file_size(out.path(path))));
    for (const TextFile& script : animationScripts) {
        std::string crlf;
        // Puts a carriage return before each line feed, which expects sources whose lines end with
        // a line feed alone. Going byte by byte is possible in GBK: the second byte of a character
        // is 0x40 or higher and cannot be taken for a line feed.
        for (char c : script.bytes) {
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        out.file("mirel/ani_script/" + script.name, crlf);
    }

    // The video the scripts play ("播放视频"), from files on disk only.
    out.file("movie/yunqi.mkv", encodeDemoMovie(out.path("movie")));
    // The music the title, the world map, the scenes and the battles play.
    for (const std::string& path : writeDemoMusic(out.root()))
        out.count(size_t(fs::file_size(out.path(path))));

    // Fonts.
    shipChineseFont(out);
    out.file("resource/consola.ttf", readSourceBytes(kMonospaceFontSource));
    for (const char* copy : kMenuFontCopies)
        out.file(copy, readSourceBytes(kChineseFontSource));

    // The new-game options screen and the card browser, on disk.
    {
        // These writers work in the current folder and return paths relative to it, which is why
        // the sizes are asked for without out.path().
        InFolder inOutput(outputDir);
        for (const std::string& path : writeNewGameFiles(kChineseFontSource))
            out.count(size_t(fs::file_size(path)));
        for (const std::string& path : writeMenuPictures(kChineseFontSource))
            out.count(size_t(fs::file_size(path)));
        for (const std::string& path : writePanelPictures(kChineseFontSource, world))
            out.count(size_t(fs::file_size(path)));
    }

    // Scripts, with their folders (the scenes' own entry scripts in scene/,
    // the battles' own hooks in battle/): loose under the script root and
    // packed by the script tool.
    fs::remove_all(out.path("mirel/velt"));
    // The script folder was cleared before, so a script dropped from the sources does not live on.
    // A name may hold a folder, as readTextTree builds it, and the loop must finish before the
    // tool packs the scripts.
    for (const TextFile& script : scripts)
        out.file("mirel/velt/" + script.name, script.bytes);
    runTool(outputDir, buildScriptArchive, "resource/velt.zts");
    out.count(size_t(fs::file_size(out.path("resource/velt.zts"))));

    // The game's read-only settings and its installed patch history: plain
    // sources under "mirel/" (the settings written by the engine's own XML
    // writer), turned into the scrambled documents the game reads by the
    // documents tool.  The sources stay for a modder to edit.
    out.file("mirel/gamepatch.xml", patchHistory);
    {
        CXMLConfig gameSettings(out.path("mirel/gamec.xml"), false);
        gameSettings.setInt("RemindIncompatible", 1, "");
        for (const auto& [key, value] : gameSettingKeys)
            gameSettings.setString(key, value, "");
        // The file has to be complete on disk before its size is taken and the documents tool
        // reads it.
        gameSettings.save();
    }
    out.count(size_t(fs::file_size(out.path("mirel/gamec.xml"))));
    runTool(outputDir, buildPatchDocuments, "gamepatch.zml and gamec.zml");
    out.count(size_t(fs::file_size(out.path("gamepatch.zml"))));
    out.count(size_t(fs::file_size(out.path("gamec.zml"))));

    // A published update for the update notice: copied over "updatepatch.zml"
    // it is what the updater would have fetched.
    fs::create_directories(out.path("samples"));
    writeDocument(out, "samples/updatepatch.zml", updateSample);

    // The pack: the help texts, the widget pictures and sounds and the
    // portraits (which the game takes from the pack only), kept only there.
    {
        // The files for the pack lie on disk for a short time, under relative paths that keep the
        // place of the output folder out of the list. They are written, listed, packed and then
        // removed, in that order.
        InFolder inOutput(outputDir);
        std::string list;
        std::vector<std::string> packed;
        for (const TextFile& text : texts) {
            const std::string path = "mirel/text/" + text.name;
            writeFile(path, text.bytes);
            packed.push_back(path);
        }
        for (const std::string& path : writeWidgetFiles(kChineseFontSource, portraitHeads(tables.roles)))
            packed.push_back(path);
        for (const std::string& path : packed)
            list += path + "\n";
        writeFile("pak/demo.lst", list);
        if (!CPakArchive::buildPakFile("pak/demo.lst", "pak/demo.pak"))
            throw BuildError("the pack pak/demo.pak cannot be written");
        // Reached only once the pack has been written; when packing fails, the loose files are
        // still there to look at.
        for (const std::string& path : packed)
            fs::remove(path);
        std::error_code ignored;
        // Inner folders stand before the ones that hold them, because remove() takes away a folder
        // only when it is empty. Where file names tell capitals apart, resource/Button and
        // resource/button are two folders, so both are listed.
        for (const char* folder : {"mirel/text", "mirel/sound", "mirel/pic/各种流程菜单/底图",
                                   "mirel/pic/各种流程菜单/按键贴图", "mirel/pic/各种流程菜单",
                                   "mirel/pic/主菜单界面及其子界面/SamllHead", "mirel/pic/主菜单界面及其子界面",
                                   "mirel/pic", "resource/head", "resource/Button/Qpng", "resource/Button",
                                   "resource/button/samllhead", "resource/button"})
            fs::remove(folder, ignored); // only when empty
        // writeFile adds nothing to the summary, so the pack and its list are counted here. The
        // loose files that went into the pack are not counted, as they are gone by now.
        out.count(size_t(fs::file_size("pak/demo.pak")));
        out.count(list.size());
    }
    // Names the pack by its path relative to the output folder, one line for the one pack.
    out.file("pak/pak.txt", "pak/demo.pak\n");
    return out.summary;
}
