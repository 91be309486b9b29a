// The demo game's data folder: built from data/demo/ by the builder, read back
// by the game's own readers, started by the game, and the same bytes every time.
#include "base/zyr_color.h"
#include "baked_texts.h"
#include "world/world_callouts.h"
#include "script/script_callouts.h"
#include "demo_builder.h"
#include "demo_widgets.h"
#include "demo_folder_copy.h"
#include "demo_movie.h"
#include "demo_music.h"
#include "event_assembler.h"
#include "shot_pixels.h"
#include "shot_texts.h"
#include "source_reader.h"

#include "files/compressed_file.h"
#include "files/file_scrambler.h"
#include "files/pak_archive.h"
#include "files/xml_config.h"
#include "patch/patch_config.h"
#include "graphics/rle8_picture.h"
#include "base/text_encoding.h"
#include "support/log_guard.h"
#include "support/small_game.h"
#include "support/archive_entries.h"
#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/ui_harness.h"
#include "support/text.h"
#include "world/records/game_data.h"
#include "files/record_files.h"
#include "files/record_layouts.h"
#include "world/rules/bag.h"
#include "world/rules/companions.h"
#include "world/records/description_texts.h"
#include "world/records/lead_name.h"
#include "world/events/event_callouts.h"
#include "world/events/event_interpreter.h"
#include "world/events/event_variables.h"
#include "world/rules/role_growth.h"
#include "world/events/event_state.h"

#include <SDL/SDL_image.h>
#include <SDL/SDL_ttf.h>
#include "platform/audio.h"
#include "files/settings.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/surface_factory.h"
#include "world/rules/new_playthrough.h"
#include "world/records/record_texts.h"
#include "world/records/resource_loader.h"
#include "world/bindings/script_bindings.h"
#include "script/script_bridge.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"

#include <gtest/gtest.h>


extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One demo folder for the tests that only read it.
using DemoFolder = DemoFolderReadSuite;

// Settings for a run without a display: the software surface, no first-run
// notice, no updater.
void writeHeadlessSettings(const TempDir& dir)
{
    CXMLConfig config(dir.file("config.xml"), false);
    config.setInt("FirstTimeRun", 0, "");
    config.setInt("OpenGL", 0, "");
    config.setInt("AutoUpdate", 0, "");
    config.save();
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The palette indexes a run-length picture of the table uses.
std::set<int> pictureIndexes(const IdxGrpPair& pictures, int32_t number)
{
    std::set<int> indexes;
    RLE8Pixels pixels;
    decodeRLE8Pic(readRLE8Pic(pictures.entry(number), pictures.size(number)), pixels);
    for (size_t i = 0; i < pixels.indices.size(); ++i)
        if (pixels.mask[i])
            indexes.insert(pixels.indices[i]);
    return indexes;
}

// The pixels of a loaded picture with their alpha, row by row (the picture
// freed); empty for none.
std::vector<ZYR_COLOR> loadedPicturePixels(SDL_Surface* loaded, int& width, int& height)
{
    std::vector<ZYR_COLOR> pixels;
    width = height = 0;
    if (!loaded)
        return pixels;
    SDL_Surface* rgba =
        SDL_CreateRGBSurface(SDL_SWSURFACE, loaded->w, loaded->h, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    if (rgba) {
        SDL_SetAlpha(loaded, 0, 255); // copied as they are, alpha included
        SDL_BlitSurface(loaded, nullptr, rgba, nullptr);
        width = rgba->w;
        height = rgba->h;
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x) {
                const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + 4 * x;
                pixels.emplace_back(p[0], p[1], p[2], p[3]);
            }
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(loaded);
    return pixels;
}

// The same of a picture file; empty when it cannot be read.
std::vector<ZYR_COLOR> picturePixels(const std::string& path, int& width, int& height)
{
    return loadedPicturePixels(IMG_Load(path.c_str()), width, height);
}

// The pixels of a screen-sized page of mirel/pic/ (a status page), row by
// row, 640 to a row; empty (and a failure) when the picture is not 640 x 480.
std::vector<ZYR_COLOR> pagePixels(const TempDir& folder, const std::string& page)
{
    int w = 0, h = 0;
    std::vector<ZYR_COLOR> pixels = picturePixels(folder.file("mirel/pic/" + page + ".png"), w, h);
    EXPECT_EQ(w, 640) << page;
    EXPECT_EQ(h, 480) << page;
    if (w != 640 || h != 480)
        pixels.clear();
    return pixels;
}

// The pixels of a picture in the folder's pack.
std::vector<ZYR_COLOR> packedPicturePixels(const std::string& folder, const std::string& path, int& width,
                                           int& height)
{
    ScopedChdir inFolder(folder);
    CPakArchive packs("pak/pak.txt");
    const char* data = nullptr;
    uint32_t size = 0;
    if (packs.readFile(path.c_str(), data, size) != 0)
        return loadedPicturePixels(nullptr, width, height);
    return loadedPicturePixels(IMG_Load_RW(SDL_RWFromConstMem(data, int(size)), 1), width, height);
}

} // namespace

// The builder checks every text it writes into a picture against the
// picture's pixels around it, and refuses to write a picture whose text
// cannot be read, naming the picture; a text on see-through pixels is left
// to the screen that draws the picture, and outside a build nothing is
// checked.
TEST(DemoData, TheBuilderRefusesAPictureWhoseTextCannotBeRead)
{
    const ZYR_COLOR parchment(236, 224, 196, 255), clear(0, 0, 0, 0), ink(40, 22, 10, 255),
        paleGold(250, 226, 150, 255), white(255, 255, 255, 255), whiteAtAQuarter(255, 255, 255, 64);
    const struct {
        const char* what;
        const ZYR_COLOR& ground;
        const ZYR_COLOR& text;
        bool refused;
    } cases[] = {
        {"dark ink on parchment", parchment, ink, false},
        {"pale gold on parchment", parchment, paleGold, true},
        {"white on parchment", parchment, white, true},
        {"pale gold on see-through pixels", clear, paleGold, false},
        {"white at a quarter alpha, a fading text", parchment, whiteAtAQuarter, false},
    };
    const CaptionFonts fonts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BakedTexts check;
        CGraphSDL s;
        s.createOffscreen(120, 40, 1);
        SDL_FillRect(s.sdlSurface, nullptr,
                     SDL_MapRGBA(s.sdlSurface->format, c.ground.red, c.ground.green, c.ground.blue, c.ground.alpha));
        s.setChineseFont(kChineseFontSource, 20);
        s.drawText(10, 8, "暂无记录", &c.text);
        if (c.refused) {
            try {
                checkBakedTexts(s, "board.png");
                ADD_FAILURE() << "not refused";
            } catch (const BuildError& e) {
                EXPECT_EQ(std::string(e.what()).rfind("board.png: ", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find(":1, #"), std::string::npos) << e.what();
            }
        } else {
            EXPECT_NO_THROW(checkBakedTexts(s, "board.png"));
        }
    }
    {
        CGraphSDL s;
        s.createOffscreen(120, 40, 1);
        SDL_FillRect(s.sdlSurface, nullptr, SDL_MapRGBA(s.sdlSurface->format, 236, 224, 196, 255));
        s.setChineseFont(kChineseFontSource, 20);
        s.drawText(10, 8, "暂无记录", &white);
        EXPECT_NO_THROW(checkBakedTexts(s, "board.png"));
    }
}

TEST(DemoData, TwoBuildsGiveTheSameBytes)
{
    TempDir first, second;
    buildDemoData(MIREL_DEMO_SOURCES, first.path());
    buildDemoData(MIREL_DEMO_SOURCES, second.path());
    const auto a = filesBelow(first.path());
    const auto b = filesBelow(second.path());
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(bytes == other->second) << name << " differs between two builds";
    }
}

TEST_F(DemoFolder, HoldsEveryFileTheStartUpReads)
{
    const char* const files[] = {
        "pak/pak.txt", "pak/demo.pak", "gamec.zml", "gamepatch.zml", "resource/td.zx", "resource/mmap.idx",
        "resource/mmap.grp", "resource/sdx", "resource/smp", "resource/wdx", "resource/wmp", "resource/Eft.idx",
        "resource/Eft.grp", "resource/warfld.idx", "resource/warfld.grp", "resource/Mmap.col",
        "resource/Earth.002", "resource/Surface.002", "resource/Building.002", "resource/Buildx.002",
        "resource/Buildy.002", "resource/War.sta", "resource/lists.z", "resource/neweft.idx",
        "resource/neweft.bin", "resource/Ranger.idx", "resource/mirel_save0.zx", "resource/qinghe.ttf",
        "resource/MSYH.TTF", "resource/consola.ttf", "resource/icon.png", "resource/velt.zts", "movie/yunqi.mkv",
        "music/140.mp3", "music/16.mp3",
        // The sources the console tools rebuild the archives and documents from.
        "list/leave.bin", "list/suit.bin", "mirel/gamepatch.xml", "mirel/gamec.xml",
        // The published update to try the update notice with.
        "samples/updatepatch.zml",
    };
    for (const char* file : files)
        EXPECT_TRUE(folder->exists(file)) << file;
    // Script names are GBK bytes on disk and in the script archive.
    const std::string startScript = "mirel/velt/游戏开始后的处理.velt";
    EXPECT_TRUE(folder->exists(startScript));
    EXPECT_TRUE(folder->exists("mirel/velt/加载存档后的处理.velt"));
    CFileCompress scripts;
    ASSERT_GE(scripts.loadArchive(folder->file("resource/velt.zts").c_str()), 0);
    EXPECT_TRUE(scripts.contains(startScript));
    // The help texts are only in the pack that the pack list names.
    EXPECT_EQ(folder->read("pak/pak.txt"), "pak/demo.pak\n");
    EXPECT_FALSE(folder->exists("mirel/text/battle_help.txt"));
    {
        ScopedChdir inFolder(folder->path());
        CPakArchive packs("pak/pak.txt");
        const char* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(packs.readFile("mirel/text/battle_help.txt", data, size), 0);
        EXPECT_NE(std::string(data, size).find("战斗说明"), std::string::npos);
    }
    // The fonts are Debian's, byte for byte.
    EXPECT_TRUE(folder->read(std::string("resource/") + kDemoFontName) == readFileBytes(kChineseFontSource));
    EXPECT_TRUE(folder->read("resource/consola.ttf") == readFileBytes(kMonospaceFontSource));
}

TEST_F(DemoFolder, TheStartUpLoadReadsTheDemoData)
{
    ScopedChdir inFolder(folder->path());
    ASSERT_TRUE(openChineseConverters());
    loadResourceFiles();
    // In memory the texts are GBK, like the literals of this file.
    const std::string opening = "&$，醒醒！河上起雾了，今日不出船。";
    EXPECT_EQ(gameData.TalkTexts.count, 12403); // the biographies of the 绛霓 companions close the table
    EXPECT_GT(gameData.TalkTexts.size(12401), 1u);
    EXPECT_GT(gameData.TalkTexts.size(12402), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(gameData.TalkTexts.entry(1)), opening.c_str());
    EXPECT_STREQ(reinterpret_cast<const char*>(gameData.TalkTexts.entry(2975)), "你的银两不够。");
    EXPECT_EQ(gameData.TalkTexts.size(3000), 0u);

    // The opening event: a fade, a redraw, then the old boatman steps beside the lead.
    ASSERT_GE(gameData.EventScripts.count, 692);
    const int16_t* opening691 = reinterpret_cast<const int16_t*>(gameData.EventScripts.entry(691));
    ASSERT_NE(opening691, nullptr);
    EXPECT_EQ(opening691[0], 14);
    EXPECT_EQ(opening691[1], 0);
    EXPECT_EQ(opening691[2], 3);
    EXPECT_EQ(opening691[3], 70);

    // The lead's pictures exist at the numbers the figure uses, on both maps.
    for (int32_t n : {2501, 2528, 2561, 2588, 3715, 3730})
        EXPECT_TRUE(readRLE8Pic(gameData.WorldMapPictures.entry(n), gameData.WorldMapPictures.size(n))) << n;
    for (int32_t n : {2500, 2506, 2508, 2515, 2522, 2528, 5696, 5724})
        EXPECT_TRUE(readRLE8Pic(gameData.ScenePictures.entry(n), gameData.ScenePictures.size(n))) << n;
    // The isometric ground tiles are 36 x 18.
    const RLE8Pic grass = readRLE8Pic(gameData.ScenePictures.entry(1), gameData.ScenePictures.size(1));
    EXPECT_EQ(grass.width, 36);
    EXPECT_EQ(grass.height, 18);
    // The mouse cell's outlines (48 walkable, 6 not) stand out from every
    // colour of the grass, the paving and the dirt.
    for (int outline : {48, 6}) {
        const ZYR_COLOR ink = paletteColor(outline, 255);
        for (int32_t picture : {1, 2, 4})
            for (int ground : pictureIndexes(gameData.ScenePictures, picture)) {
                const ZYR_COLOR tile = paletteColor(ground, 255);
                const int distance =
                    std::abs(ink.red - tile.red) + std::abs(ink.green - tile.green) + std::abs(ink.blue - tile.blue);
                EXPECT_GT(distance, 120) << "outline " << outline << " on colour " << ground << " of " << picture;
            }
    }

    EXPECT_EQ(gameData.itemCount, 968u);
    EXPECT_EQ(gameData.battleCount, 804);
    EXPECT_EQ(gameData.companionCount, 2);
    EXPECT_EQ(gameData.suitCount, 2); // 渡口少年 and 老艄公
    // A world-map entrance cell holds the building its scene is entered through.
    EXPECT_GT(gameData.WorldMapLayers[2][233][238], 0);
    EXPECT_EQ(gameData.WorldMapLayers[3][233][238], 238);
    releaseGameData();
}

// The palette entries the game writes text in read on the demo's dark
// frames and panels, and the colour letters look like their names ('|w'
// white, '|y' yellow, '|r' red, '|g' green); the world map's sea keeps its
// dark blue in entries of its own.
TEST_F(DemoFolder, TheTextColoursAreLightAndTheSeaKeepsItsBlue)
{
    ScopedChdir inFolder(folder->path());
    ASSERT_TRUE(openChineseConverters());
    loadResourceFiles();
    auto colour = [](int index) { return paletteColor(index, 255); };
    auto brightness = [](const ZYR_COLOR& c) { return (299 * c.red + 587 * c.green + 114 * c.blue) / 1000; };
    const ZYR_COLOR white = colour(240), yellow = colour(6), red = colour(20), green = colour(48);
    EXPECT_GE(std::min({white.red, white.green, white.blue}), 230) << "|w";
    EXPECT_TRUE(yellow.red >= 200 && yellow.green >= 200 && yellow.blue <= 100) << "|y";
    EXPECT_TRUE(red.red >= 200 && red.green <= 150 && red.blue <= 150 && red.red > red.green + 90) << "|r";
    EXPECT_TRUE(green.green >= 200 && green.red <= 120 && green.blue <= 120) << "|g";
    // Every colour letter, the captions of buttons (33, the normal one) and
    // the colours of the details, the status pages and the battle card (5,
    // 36, 56, 221) stand out from the near-black of the frames.
    for (int index : {5, 6, 20, 33, 36, 48, 56, 70, 80, 221, 240})
        EXPECT_GE(brightness(colour(index)), 140) << index;
    // The disabled caption (105) is dimmer than the normal one but seen.
    EXPECT_LT(brightness(colour(105)), brightness(colour(33)));
    EXPECT_GE(brightness(colour(105)), 90);

    // The sea: dark blue, in none of the text colours.
    const std::set<int> sea = pictureIndexes(gameData.WorldMapPictures, 310);
    ASSERT_FALSE(sea.empty());
    for (int index : sea) {
        const ZYR_COLOR c = colour(index);
        EXPECT_GT(c.blue, c.red + 40) << index;
        EXPECT_LT(brightness(c), 140) << index;
        EXPECT_EQ(std::set<int>({6, 20, 33, 48, 70, 80, 105, 207, 240, 254}).count(index), 0u) << index;
    }
    releaseGameData();
}

// The medicines' icons (金创药 1, 清风散 11) are red gourds drawn from the
// palette's ramps, not the greys of the indexes no ramp holds.
TEST_F(DemoFolder, TheMedicineIconsAreRedGourds)
{
    ScopedChdir inFolder(folder->path());
    ASSERT_TRUE(openChineseConverters());
    loadResourceFiles();
    for (int item : {1, 11}) {
        const std::set<int> indexes = pictureIndexes(gameData.WorldMapPictures, 4131 + item);
        ASSERT_FALSE(indexes.empty()) << item;
        // Shades of red: at least three of them.
        EXPECT_GE(std::count_if(indexes.begin(), indexes.end(),
                                [](int index) {
                                    const ZYR_COLOR c = paletteColor(index, 255);
                                    return c.red > c.green + 60 && c.red > c.blue + 30;
                                }),
                  3)
            << item;
    }
    releaseGameData();
}

// The equipment screen draws its board over its picture of the map and
// writes the table on it: the board veils the map everywhere outside its
// lines and head texts, dark and mostly opaque, so that the rows read on
// grass, roofs and water alike.
TEST_F(DemoFolder, TheEquipmentBoardVeilsTheMapUnderItsTable)
{
    int w = 0, h = 0;
    const std::vector<ZYR_COLOR> board =
        picturePixels(folder->file("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板Ca.png"), w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    // Where a name and its line are written, between the rules of the rows,
    // between the column heads, and in the screen's corners.
    for (const auto& [x, y] :
         {std::pair{3, 3}, {636, 3}, {215, 60}, {180, 100}, {400, 100}, {600, 230}, {300, 400}, {3, 476}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const ZYR_COLOR& pixel = board[size_t(y * w + x)];
        EXPECT_GE(pixel.alpha, 150u);
        EXPECT_LE(pixel.red + pixel.green + pixel.blue, 3u * 40);
    }
}

// The list of a slot's equipment opens on its panel over the slots' three
// columns: it covers their heads (兵器 防具 坐骑, the last to x 135) whole,
// so that none stands half beside it, and leaves 人物 (from x 137) alone.
TEST_F(DemoFolder, TheEquipmentListsPanelCoversTheSlotsHeadsWhole)
{
    int w = 0, h = 0;
    const std::vector<ZYR_COLOR> list =
        picturePixels(folder->file("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板Cb.png"), w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    for (const int y : {50, 62, 73})
        for (int x = 10; x <= 135; ++x) {
            const ZYR_COLOR& pixel = list[size_t(y * w + x)];
            ASSERT_GE(pixel.alpha, 230u) << x << "," << y;
        }
    EXPECT_EQ(list[size_t(62 * w + 140)].alpha, 0u);
}

// The status pages put their corner picture in the screen's bottom-right
// corner over the page: it stays right of the attribute table (to x 499 on a
// decorated page) and under the portrait figure's sash (y 350 on the screen),
// so no row of the table and no more than the robe's hem lies under it.
TEST_F(DemoFolder, TheStatusPagesCornersLeaveTheTableAndTheFigureClear)
{
    for (const char* name : {"bg_status_corner", "bg_summon_corner", "bg_legend_corner", "bg_beauty_corner"}) {
        SCOPED_TRACE(name);
        const Shot corner = loadShot(folder->file(std::string("mirel/pic/") + name + ".png"));
        ASSERT_FALSE(corner.empty());
        EXPECT_GE(640 - corner.width, 500);
        EXPECT_GE(480 - corner.height, 350);
    }
}

// The status pages write their blocks of text where the page pictures have
// room for them: no frame, rule or edge of a table runs through or touches
// a place where a page writes (the name and attribute blocks, a companion's
// name, title and biography, and the role's name in large letters at the
// bottom right, over the corner picture), and the places are dark where the
// page writes in its light colours.  (The counters and the red prompt of a
// page that turns stand on plates of their own, which the game lays over
// the page with them.)  Places as x, y, right, bottom on the screen, a
// couple of pixels round what the demo's fonts draw there.
TEST_F(DemoFolder, TheStatusPagesKeepTheirFramesOutOfTheirTexts)
{
    struct Place {
        int x, y, right, bottom;
    };
    const Place decoratedName{138, 138, 297, 426}, decoratedAttributes{303, 73, 497, 426},
        plainName{78, 138, 237, 426}, plainAttributes{248, 73, 442, 426}, largeName{372, 432, 572, 477},
        profileHeading{238, 88, 458, 136}, biography{148, 148, 452, 426};
    const struct {
        const char* picture;
        std::vector<Place> places;
    } pages[] = {
        {"bg_status1", {decoratedName, decoratedAttributes, largeName}},
        {"bg_summon1", {decoratedName, decoratedAttributes, largeName}},
        {"bg_legend1", {decoratedName, decoratedAttributes, largeName}},
        {"newgame/status_bg", {plainName, plainAttributes, largeName}},
        {"bg_beauty_status", {plainName, plainAttributes, largeName}},
        {"bg_beauty1", {profileHeading, biography, largeName}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.picture);
        const std::vector<ZYR_COLOR> pixels = pagePixels(*folder, page.picture);
        ASSERT_FALSE(pixels.empty());
        constexpr int w = 640;
        for (const Place& place : page.places) {
            int lit = 0, firstX = -1, firstY = -1;
            for (int y = place.y; y <= place.bottom; ++y)
                for (int x = place.x; x <= place.right; ++x) {
                    const ZYR_COLOR& p = pixels[size_t(y * w + x)];
                    if (std::max({p.red, p.green, p.blue}) >= 100 && lit++ == 0) {
                        firstX = x;
                        firstY = y;
                    }
                }
            EXPECT_EQ(lit, 0) << "a frame in the place at " << place.x << "," << place.y << ", first at " << firstX
                              << "," << firstY;
        }
    }
    // The corner lies under the large name from x 504 and y 426 on: only its
    // top edge may be lit, above the name's glyphs.
    for (const char* name : {"bg_status_corner", "bg_summon_corner", "bg_legend_corner", "bg_beauty_corner"}) {
        SCOPED_TRACE(name);
        int w = 0, h = 0;
        const std::vector<ZYR_COLOR> pixels = picturePixels(folder->file(std::string("mirel/pic/") + name + ".png"), w, h);
        ASSERT_GT(w, 0);
        int lit = 0;
        for (int y = std::max(largeName.y - (480 - h), 0); y < h; ++y)
            for (int x = 0; x <= largeName.right - (640 - w) && x < w; ++x) {
                const ZYR_COLOR& p = pixels[size_t(y * w + x)];
                lit += p.alpha > 0 && std::max({p.red, p.green, p.blue}) >= 100 ? 1 : 0;
            }
        EXPECT_EQ(lit, 0);
    }
}

// The status pages' pictures lay no plate for a text the game shows only at
// times and lays its plate with: the counters' room right of the table's
// top (on every page with a table: the battle's page shows no counters) and
// the skills page's foot (no slot's text before one is current) show the
// page's own ground, whose colour changes from row to row only.
TEST_F(DemoFolder, TheStatusPagesHoldNoPlateForTheTextsTheGameLaysWithTheirPlates)
{
    struct Place {
        int x, y, right, bottom;
    };
    const Place decoratedCounters{505, 73, 634, 164}, plainCounters{450, 73, 634, 164}, foot{5, 398, 445, 474};
    const struct {
        const char* picture;
        Place place;
    } pages[] = {
        {"bg_status1", decoratedCounters}, {"bg_summon1", decoratedCounters}, {"bg_legend1", decoratedCounters},
        {"newgame/status_bg", plainCounters}, {"bg_beauty_status", plainCounters}, {"bg_status2", foot},
        {"bg_summon2", foot}, {"bg_legend2", foot}, {"bg_beauty2", foot},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.picture);
        const std::vector<ZYR_COLOR> pixels = pagePixels(*folder, page.picture);
        ASSERT_FALSE(pixels.empty());
        constexpr int w = 640;
        for (int y = page.place.y; y <= page.place.bottom; ++y)
            for (int x = page.place.x; x <= page.place.right; ++x)
                ASSERT_TRUE(pixels[size_t(y * w + x)] == pixels[size_t(y * w + page.place.x)]) << x << "," << y;
    }
}

// The party panels' board holds no plate at its foot: the heal and detox
// panels lay theirs with their hint, the level-up panel on the same board
// writes nothing there.
TEST_F(DemoFolder, ThePartyPanelsBoardHoldsNoPlateAtItsFoot)
{
    int w = 0, h = 0;
    const std::vector<ZYR_COLOR> pixels =
        picturePixels(folder->file("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板A.png"), w, h);
    ASSERT_EQ(w, 181);
    ASSERT_EQ(h, 480);
    for (int y = 420; y <= 470; ++y)
        for (int x = 10; x <= 170; ++x)
            ASSERT_TRUE(pixels[size_t(y * w + x)] == pixels[size_t(420 * w + 10)]) << x << "," << y;
}

// The tip bars write the kind's name in a pale face on the badge in their
// left 60 pixels: the badge is dark enough for the face everywhere, also in
// its lightest rows at the top, above the glyphs.
TEST_F(DemoFolder, TheTipBarsBadgesAreDarkEnoughForTheirNames)
{
    for (const char* kind : {"1物品类", "2任务类", "3能力类", "4战斗类", "5其他类"}) {
        SCOPED_TRACE(kind);
        int w = 0, h = 0;
        const std::vector<ZYR_COLOR> pixels = packedPicturePixels(
            folder->path(), std::string("mirel/pic/各种流程菜单/底图/提示条-") + kind + ".png", w, h);
        ASSERT_EQ(w, 400);
        ASSERT_EQ(h, 30);
        double worst = 21;
        for (int y = 3; y <= 5; ++y)
            for (int x = 6; x <= 53; ++x) {
                const ZYR_COLOR& p = pixels[size_t(y * w + x)];
                worst = std::min(worst, contrastRatio({255, 250, 235}, {p.red, p.green, p.blue}));
            }
        EXPECT_GE(worst, 4.5);
    }
}

// The arena writes "V.S." in pure red between its two sides, its glyphs and
// their shadow from (208, 154) to (250, 176) of the task, arena and replay
// panels' dark board: the board's ink is near black there, so the red reads
// at 4.5:1, and no patch of its own stands out in the other panels' lists
// (the ink changes smoothly from row to row and not along a row), nor at its
// foot, where none of the three panels writes.
TEST_F(DemoFolder, TheArenasBoardIsNearBlackUnderItsRedVersus)
{
    int w = 0, h = 0;
    const std::vector<ZYR_COLOR> pixels = picturePixels(
        folder->file("mirel/pic/主菜单界面及其子界面/C11-45子界面贴图/底图/队伍信息栏底板E2.png"), w, h);
    ASSERT_EQ(w, 460);
    ASSERT_EQ(h, 480);
    double worst = 21;
    for (int y = 154; y < 177; ++y)
        for (int x = 208; x < 251; ++x) {
            const ZYR_COLOR& p = pixels[size_t(y * w + x)];
            worst = std::min(worst, contrastRatio({255, 0, 0}, {p.red, p.green, p.blue}));
        }
    EXPECT_GE(worst, 4.5);
    // Inside the inner frame, down to its foot.
    for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x) {
            const ZYR_COLOR& p = pixels[size_t(y * w + x)];
            const ZYR_COLOR& first = pixels[size_t(y * w + 8)];
            const ZYR_COLOR& above = pixels[size_t((y - 1) * w + x)];
            ASSERT_TRUE(p == first) << x << "," << y;
            ASSERT_LE(std::abs(int(p.red) - int(above.red)) + std::abs(int(p.green) - int(above.green)) +
                          std::abs(int(p.blue) - int(above.blue)),
                      3)
                << x << "," << y;
        }
}

// The carriage's world picture shows the land in its sea: the water that
// fills the map round the island is sea blue, the island's cells are not;
// and it is large enough that the island's entrances (where the carriage
// writes the scenes' names) lie apart by more than a name's height (its
// button, 16-pixel text, about 24), and no larger than needed for that.
TEST_F(DemoFolder, TheCarriagesWorldIsLandInTheSeaWithItsPlacesApart)
{
    const Shot world = loadShot(folder->file("resource/world map.png"));
    ASSERT_FALSE(world.empty());
    // The carriage's place of a cell: its offset from cell (0, 0), scaled.
    const auto place = [&](int x, int y) {
        return std::pair<int, int>{int((8640 + 18 * (x - y)) * int64_t(world.width) / 17280),
                                   int(9 * (x + y) * int64_t(world.height) / 8640)};
    };
    const auto at = [&](int x, int y) -> const ShotPixel& {
        const auto [px, py] = place(x, y);
        return world.at(px, py);
    };
    // 云栖山, 澜州城 and 青禾村.
    const std::pair<int, int> entrances[] = {place(238, 220), place(246, 228), place(238, 233)};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            EXPECT_GT(std::max(std::abs(entrances[i].first - entrances[j].first),
                               std::abs(entrances[i].second - entrances[j].second)),
                      30)
                << i << ", " << j;
    EXPECT_LE(int64_t(world.width) * world.height, 4320 * 2160);
    const auto sea = [](const ShotPixel& p) { return p.b > p.g && p.b > p.r + 30; };
    const struct {
        int x, y;
        bool water;
    } cells[] = {{100, 100, true}, {240, 150, true}, {300, 300, true}, {200, 240, true},
                 {238, 233, false}, {236, 226, false}};
    for (const auto& cell : cells)
        EXPECT_EQ(sea(at(cell.x, cell.y)), cell.water) << cell.x << ", " << cell.y;
}

// Beyond their drawn layouts the hut 归舟小屋, the town, the mountain and the
// temple show their terrain (trees, pines, boulders and rocks, the town's
// river): a mix of pictures that blocks the way, not a field of one wall
// block or one rock.
TEST_F(DemoFolder, TheScenesShowTheirTerrainBeyondTheirLayouts)
{
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive(folder->file("resource/mirel_save0.zx").c_str()), 0);
    const char* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(archive.findEntry("save/allsin.grp", bytes, size), 0);
    using Layers = int16_t[kSceneLayerCount][kSceneMapSize][kSceneMapSize];
    ASSERT_EQ(size, sizeof(Layers) * kSceneCapacity);
    std::vector<char> unscrambled(bytes, bytes + size);
    unscrambleBuffer(unscrambled.data(), size);
    const auto* scenes = reinterpret_cast<const Layers*>(unscrambled.data());
    constexpr int kWallBlock = 10, kWater = 260;
    for (int scene : {64, 71, 72, 73}) {
        SCOPED_TRACE(scene);
        const Layers& layers = scenes[scene];
        std::map<int, int> buildings;
        int cells = 0;
        for (int y = 0; y < kSceneMapSize; ++y)
            for (int x = 0; x < kSceneMapSize; ++x) {
                if (x < 48 && y < 48) // the layouts are smaller
                    continue;
                const int ground = layers[0][y][x] / 2, building = layers[1][y][x] / 2;
                EXPECT_TRUE(building > 0 || ground == kWater) << "a way out at " << x << ", " << y;
                ++buildings[building];
                ++cells;
            }
        EXPECT_EQ(buildings.count(kWallBlock), 0u);
        int kinds = 0, most = 0;
        for (const auto& [picture, count] : buildings) {
            kinds += picture > 0;
            most = std::max(most, count);
        }
        EXPECT_GE(kinds, 3);
        EXPECT_LT(most, cells * 6 / 10);
    }
    // The river under the town's south wall.
    int water = 0;
    for (int y = 32; y < 40; ++y)
        for (int x = 0; x < kSceneMapSize; ++x)
            water += scenes[71][0][y][x] / 2 == kWater;
    EXPECT_GT(water, 200);
}

TEST_F(DemoFolder, TheLooseTalkPairHoldsTheBytesOfTheArchivedOne)
{
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive(folder->file("resource/td.zx").c_str()), 0);
    for (const char* name : {"resource/talk.idx", "resource/talk.grp"}) {
        const char* bytes = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(archive.findEntry(name, bytes, size), 0) << name;
        EXPECT_TRUE(folder->read(name) == std::string(bytes, size)) << name;
    }
}

TEST_F(DemoFolder, TheNewGameStartsInScene70AtItsOpeningCell)
{
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive(folder->file("resource/mirel_save0.zx").c_str()), 0);
    IdxGrpPair records;
    {
        ScopedChdir inFolder(folder->path());
        readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    }
    ASSERT_EQ(records.count, 8);
    std::vector<uint8_t> header(records.entry(0), records.entry(0) + records.size(0));
    unscrambleBuffer(header.data(), header.size());
    int16_t words[30];
    memcpy(words, header.data(), sizeof words);
    EXPECT_EQ(words[1], 1);  // in a scene
    EXPECT_EQ(words[10], 70);
    EXPECT_EQ(words[4], 13);
    EXPECT_EQ(words[5], 25);
    EXPECT_EQ(memcmp(header.data() + 34, "dnulaverb", 9), 0);
    EXPECT_EQ(memcmp(header.data() + 46, "V3.30", 5), 0);
    EXPECT_EQ(records.size(1) / 322, 400u);
    EXPECT_EQ(records.size(2) / 190, 968u);
    EXPECT_EQ(records.size(4) / 176, 1000u); // the legendary leads' arts reach 975

    // The lead's name is stored in Big5.
    std::vector<uint8_t> roles(records.entry(1), records.entry(1) + records.size(1));
    unscrambleBuffer(roles.data(), roles.size());
    char name[11] = {};
    memcpy(name, roles.data() + 2 * RoleField::Name, 10);
    char gbk[32];
    big5ToSimplifiedGbk(name, gbk, sizeof gbk);
    EXPECT_STREQ(gbk, "叶归舟");
    freeIdxGrp(records);

    // Scene 70: the event under the old ferryman and the ground under the lead.
    const char* events = nullptr;
    uint32_t eventsSize = 0;
    ASSERT_EQ(archive.findEntry("save/alldef.grp", events, eventsSize), 0);
    ASSERT_EQ(eventsSize, 880000u);
    const int16_t* event0 = reinterpret_cast<const int16_t*>(events) + (70 * 200 + 0) * 11;
    EXPECT_EQ(event0[2], 692);
    EXPECT_EQ(event0[9], 14);
    EXPECT_EQ(event0[10], 22);
    const char* layersBytes = nullptr;
    uint32_t layersSize = 0;
    ASSERT_EQ(archive.findEntry("save/allsin.grp", layersBytes, layersSize), 0);
    ASSERT_EQ(layersSize, 9830400u);
    std::vector<int16_t> layers(layersSize / 2);
    memcpy(layers.data(), layersBytes, layersSize);
    unscrambleBuffer(layers.data(), layersSize);
    auto cell = [&](int scene, int layer, int x, int y) {
        return layers[((size_t(scene) * 6 + size_t(layer)) * 64 + size_t(y)) * 64 + size_t(x)];
    };
    EXPECT_EQ(cell(70, 3, 14, 22), 0);  // event 0 stands there
    EXPECT_EQ(cell(70, 3, 13, 25), -1); // no event under the lead
    EXPECT_GT(cell(70, 0, 13, 25), 0);  // ground under the lead
    EXPECT_EQ(cell(70, 1, 13, 25), 0);  // and nothing in the way
}

namespace {

// The new game of the demo folder in the game data: the start-up files, then
// the record tables and scene events of "resource/mirel_save0.zx" at playthrough 1.
void loadDemoNewGame(const std::string& folder)
{
    ScopedChdir inFolder(folder);
    ASSERT_TRUE(openChineseConverters());
    loadResourceFiles();
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive("resource/mirel_save0.zx"), 0);
    IdxGrpPair records;
    readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    ASSERT_EQ(records.count, 8);
    const uint32_t roles = records.size(1) / sizeof(RoleRecord), items = records.size(2) / sizeof(ItemRecord),
                   scenes = records.size(3) / sizeof(SceneRecord), arts = records.size(4) / sizeof(SkillRecord),
                   shops = records.size(5) / sizeof(ShopRecord);
    gameData.allocateRecordTables(roles, items, scenes, arts, shops);
    uint8_t* to = gameData.recordBlock;
    for (int entry = 1; entry <= 5; ++entry) {
        memcpy(to, records.entry(entry), records.size(entry));
        unscrambleBuffer(to, records.size(entry));
        to += records.size(entry);
    }
    freeIdxGrp(records);
    recordTextsToGbk();
    const char* events = nullptr;
    uint32_t eventsSize = 0;
    ASSERT_EQ(archive.findEntry("save/alldef.grp", events, eventsSize), 0);
    ASSERT_EQ(eventsSize, sizeof gameData.SceneEventTable);
    memcpy(gameData.SceneEventTable, events, eventsSize);
    gameData.TeamList[0] = 0;
    gameData.playthrough = 1;
    gameData.recomputeDerivedValues();
    rebuildDerivedState();
}

// Rich-text colour switch.
std::string colour(int c)
{
    return std::string{char(27), char(c)};
}

// The instructions of an event script, each as its opcode and parameters.
std::vector<std::vector<int16_t>> instructionsOf(int event)
{
    const int16_t* words = reinterpret_cast<const int16_t*>(gameData.EventScripts.entry(event));
    const size_t count = gameData.EventScripts.size(event) / 2;
    std::vector<std::vector<int16_t>> instructions;
    for (size_t at = 0; words && at < count && words[at] >= 0 && words[at] < 87;) {
        const size_t length = 1 + instructionTable[words[at]].parameterCount;
        instructions.emplace_back(words + at, words + std::min(at + length, count));
        at += length;
    }
    return instructions;
}

bool holdsInstruction(int event, const std::vector<int16_t>& instruction)
{
    const auto all = instructionsOf(event);
    return std::find(all.begin(), all.end(), instruction) != all.end();
}

} // namespace

TEST_F(DemoFolder, TheRulesFindTheirDataInTheDemoGame)
{
    loadDemoNewGame(folder->path());
    // Every component of the comprehension row has a manual.
    const ComprehendRecord& row = gameData.ComprehendTable[0];
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(gameData.ArtManualMap.count(row[c])) << "art " << row[c];
    EXPECT_EQ(gameData.ArtManualMap[2], 10);

    // Novice goods among the cheap goods; the bandits' key item raises the level cap.
    gainOrLoseItem(1, 1);
    gainOrLoseItem(2, 1);
    gainOrLoseItem(9, 1);
    EXPECT_EQ(gameData.noviceItemCount, 3);
    EXPECT_EQ(gameData.levelCap, 20);
    EXPECT_TRUE(holdsInstruction(701, {2, 144, 1}));
    gainOrLoseItem(144, 1);
    EXPECT_EQ(gameData.levelCap, 25);

    // The medicine's state, the weapon's attached art, the arts' effect texts.
    EXPECT_NE(std::string(getItemEffectText(11)).find(std::string("解除") + colour(240) + "剧毒"), std::string::npos);
    EXPECT_NE(std::string(getItemEffectText(12)).find(std::string("附") + colour(240) + "流云剑"), std::string::npos);
    for (int art = 1; art <= 4; ++art) {
        const std::string effects = getSkillEffectText(art);
        EXPECT_NE(effects.find("装备效果："), std::string::npos) << art;
        EXPECT_NE(effects.find("使用效果："), std::string::npos) << art;
        EXPECT_GT(effects.size(), 40u) << art;
    }
    EXPECT_EQ(std::string(getItemAttributeText(3)), colour(207) + "需求：     (无)");

    // The leave events put the at-home events into the cottage, scene 64,
    // which 青禾村 leads into.
    EXPECT_TRUE(holdsInstruction(100, {3, 64, 0, 1, -2, 101, -2, -2, 70, -2, -2, -2, -2, -2}));
    EXPECT_TRUE(holdsInstruction(102, {3, 64, 1, 1, -2, 103, -2, -2, 70, -2, -2, -2, -2, -2}));
    EXPECT_EQ(gameData.homeCompanionCount, 0);
    gameData.SceneEventTable[64][1][SceneEventField::ActionScript] = 103; // as event 102 leaves it
    rebuildHomeCompanionList();
    ASSERT_EQ(gameData.homeCompanionCount, 1);
    EXPECT_EQ(gameData.HomeCompanionList[0], 76);
    EXPECT_EQ(gameData.SceneTable[70][SceneField::LinkedScene], 64);
    EXPECT_EQ(gameData.SceneTable[64][SceneField::LinkedScene], 70);

    // Each companion carries a medicine that a new playthrough sets by its difficulty.
    startPlaythrough(1, 3);
    for (int companion : {56, 76}) {
        EXPECT_GT(gameData.RoleTable[companion][RoleField::CarriedItemFirst], 0) << companion;
        EXPECT_EQ(gameData.RoleTable[companion][RoleField::CarriedCountFirst], 2) << companion;
    }
    startPlaythrough(1, 1);
    EXPECT_EQ(gameData.RoleTable[56][RoleField::CarriedItemFirst], -1);
    releaseGameData();
    gameData.reset();
}

// A scene with a world entrance (入口1 other than 0, 0) is listed by the
// carriage, which leaves the lead on that cell: it must be a cell of the world
// map.  The cottage and the temple have none, and 入口1x 0 keeps their way back
// on the linked scene's second jump point.
TEST_F(DemoFolder, EveryWorldEntranceOfTheScenesIsOnTheWorldMap)
{
    loadDemoNewGame(folder->path());
    int onTheWorld = 0;
    for (uint32_t n = 0; n < gameData.sceneCount; ++n) {
        const SceneRecord& scene = gameData.SceneTable[n];
        const int x = scene[SceneField::Entrance1X], y = scene[SceneField::Entrance1Y];
        if (x == 0 && y == 0)
            continue;
        ++onTheWorld;
        EXPECT_TRUE(x >= 0 && x < kWorldMapSize && y >= 0 && y < kWorldMapSize)
            << "scene " << n << " at " << x << ", " << y;
    }
    EXPECT_EQ(onTheWorld, 3); // 青禾村, 澜州城, 云栖山
    for (int inner : {64, 73}) {
        EXPECT_EQ(gameData.SceneTable[inner][SceneField::Entrance1X], 0) << inner;
        EXPECT_EQ(gameData.SceneTable[inner][SceneField::Entrance1Y], 0) << inner;
    }
    releaseGameData();
    gameData.reset();
}

TEST(DemoData, TheGameStartsOnTheDemoFolderAndQuitsCleanly)
{
    TempDir dir;
    makeDemoFolder(dir.path());
    writeHeadlessSettings(dir);
    const std::string scriptLine = utf8(u8"【青禾渡】演示数据就绪");
    GameRun run = runGameUntil(dir.path(), scriptLine);
    EXPECT_TRUE(run.reachedMarker) << run.output;
    EXPECT_TRUE(run.stillRunning) << "the game ended before the quit was sent:\n" << run.output;
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    // The milestones, in order.
    size_t at = 0;
    for (const std::string& milestone :
         {std::string("Game started at "), std::string("Platform init complete.\n"),
          std::string("All resource files loaded\n"), std::string("game init complete\n"),
          std::string("Game progress 0 is loaded.\n"), utf8(u8"【青禾渡】新的旅程从青禾村开始。"),
          std::string("checking grammar of all velt scripts in mirel/velt/"),
          // The constants see the new game's names; the status art is registered.
          utf8(u8"【青禾渡】贺伯的角色编号 1 \n"), utf8(u8"【青禾渡】状态技能数 1 \n"), scriptLine,
          std::string("All file resources released.\n"), std::string("Platform closed.\n")}) {
        const size_t found = run.output.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << milestone << "\n"
                                            << run.output;
        at = found + milestone.size();
    }
    // A clean start logs no warning and no error.
    for (const std::string& line : linesOf(run.output)) {
        const std::string lower = lowerCase(line);
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
        EXPECT_EQ(lower.find("warning"), std::string::npos) << line;
        for (const char8_t* word : {u8"错误", u8"警告", u8"失败", u8"损坏"})
            EXPECT_EQ(line.find(utf8(word)), std::string::npos) << line;
    }
}

// The talk frame's name tab: the game centres the speaker's name on x 60
// in at most 96 pixels (x 12 to 107, a five-character name drawn smaller);
// the tab's gold dots stand outside that room, so that no name runs into
// them.
TEST_F(DemoFolder, TheTalkFramesNameTabKeepsItsDotsOutsideTheNamesRoom)
{
    int w = 0, h = 0;
    const std::vector<ZYR_COLOR> pixels =
        packedPicturePixels(folder->path(), "mirel/pic/各种流程菜单/底图/图框a.png", w, h);
    ASSERT_EQ(w, 640);
    ASSERT_GE(h, 36);
    int dots = 0;
    for (int y = 5; y < 29; ++y)
        for (int x = 0; x < 120; ++x) {
            const ZYR_COLOR& p = pixels[size_t(y * w + x)];
            if (p.red < 150 || p.green < 150 || p.alpha < 128)
                continue; // the tab's dark red
            const bool border = x < 5 || x >= 115;
            if (!border) {
                ++dots;
                EXPECT_TRUE(x < 12 - 2 || x >= 108 + 2) << "gold at " << x << "," << y;
            }
        }
    EXPECT_GT(dots, 0) << "the dots are drawn";
}

TEST_F(DemoFolder, HoldsTheWidgetPicturesPortraitsAndButtonSoundsInThePack)
{
    ScopedChdir inFolder(folder->path());
    CPakArchive packs("pak/pak.txt");
    const std::string menu = "mirel/pic/各种流程菜单/";
    std::vector<std::string> files = {menu + "底图/选择框.png", menu + "底图/图框a.png", menu + "底图/图框b.png",
                                      menu + "按键贴图/对话按键-跳过对话a.png", menu + "按键贴图/对话按键-跳过对话b.png",
                                      "mirel/sound/press0001.wav", "mirel/pic/checkbox_on.png",
                                      "mirel/pic/checkbox_off.png", "resource/progress.png",
                                      "resource/headbackground.png", "resource/flag.png"};
    for (const char* label : {"1确认", "2取消", "3是", "4否", "5战斗"})
        for (const char* look : {"a", "b"})
            files.push_back(menu + "按键贴图/确认按键-" + label + look + ".png");
    for (const char* kind : {"1物品类", "2任务类", "3能力类", "4战斗类", "5其他类"})
        files.push_back(menu + "底图/提示条-" + kind + ".png");
    for (int i = 1; i <= 7; ++i)
        files.push_back("mirel/sound/slip000" + std::to_string(i) + ".wav");
    for (int head = 0; head <= 7; ++head) // every role of the table that speaks has a head
        files.push_back("resource/head/" + std::to_string(head) + ".png");
    for (int number = 0; number <= 9; ++number) // the slot pictures of saving
        for (const char* sex : {"a", "b"})
            files.push_back(menu + "过场配图/存档0" + std::to_string(number) + sex + ".png");
    for (const std::string& file : files) {
        EXPECT_TRUE(packs.contains(file.c_str())) << file;
        EXPECT_FALSE(folder->exists(file)) << file << " is only in the pack";
    }
    const char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(packs.readFile("mirel/sound/slip0001.wav", data, size), 0);
    ASSERT_GT(size, 44u);
    EXPECT_EQ(std::string(data, 4), "RIFF");
    EXPECT_EQ(std::string(data + 8, 8), "WAVEfmt ");
}

namespace {

// One run of the widget runner on the demo folder: its output holds the
// expected lines in order, and no warning or error.
struct RunnerCase {
    std::vector<std::string> args;
    std::vector<std::string> expected;
};

void runWidgetRunner(const TempDir& folder, const std::vector<RunnerCase>& cases)
{
    {
        CXMLConfig config(folder.file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "OpenGL", "AutoUpdate", "Audio"})
            config.setInt(key, 0, "");
        config.save();
    }
    const std::string runner = std::string(MIREL_BINARY_DIR) + "/tests/runners/widget_run/widget_run";
    for (const RunnerCase& c : cases) {
        std::vector<std::string> argv = {runner, folder.path()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramResult run = runProgram(argv, folder.path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        const std::string what = c.args.front();
        EXPECT_EQ(run.exitStatus, 0) << what << "\n" << run.output;
        size_t at = 0;
        for (const std::string& line : c.expected) {
            const size_t found = run.output.find(line + "\n", at);
            EXPECT_NE(found, std::string::npos) << what << ": " << line << "\n" << run.output;
            at = found == std::string::npos ? at : found;
        }
        for (const std::string& line : linesOf(run.output)) {
            EXPECT_EQ(lowerCase(line).find("error"), std::string::npos) << what << ": " << line;
            EXPECT_EQ(lowerCase(line).find("warning"), std::string::npos) << what << ": " << line;
        }
    }
}

} // namespace

TEST_F(DemoFolder, TheWidgetRunnerShowsTheStartUpObjectsAndTheBoxes)
{
    runWidgetRunner(*folder, {
        {{"startup"},
         {"skip button: 2 445 64x28 hidden disabled child of the root", "frame timer: 16 ms", "status bar: layer 9",
          "closing the window: asks", "result: 0"}},
        {{"question", "--keys", "-,y"}, {"result: 0"}},
        {{"question", "走吗？", "8", "0", "--keys", "-,right,return"}, {"result: 1"}},
        {{"message", "--keys", "-,return"}, {"result: 0"}},
        {{"timed", "青禾渡", "5000", "2", "--keys", "-,space"}, {"result: 0"}},
        {{"notice", "青禾渡", "300"}, {"result: 0"}},
    });
}

// Only the runner runs here: the suite stays out of test_tools' whole run.
class OwnBoxSignals : public DemoFolder {};

TEST_F(OwnBoxSignals, SigtermAndSigintEndTheGameInItsOwnBoxes)
{
    // The game's own boxes wait in modal loops of their own; the signal ends
    // the game from there as a normal quit.  A box is up once the runner's
    // first picture is written: its key timer takes it from the box's loop.
    {
        CXMLConfig config(folder->file("config.xml"), false);
        for (const char* key : {"FirstTimeRun", "OpenGL", "AutoUpdate", "Audio"})
            config.setInt(key, 0, "");
        config.save();
    }
    const std::string runner = std::string(MIREL_BINARY_DIR) + "/tests/runners/widget_run/widget_run";
    struct Case {
        std::vector<std::string> box;
        int signal;
    };
    const Case cases[] = {
        {{"message", utf8(u8"青禾渡")}, SIGTERM},
        {{"question", utf8(u8"走吗？")}, SIGINT},
        {{"number", utf8(u8"数量"), "1", "99"}, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.front());
        TempDir shots;
        std::vector<std::string> argv = {runner, folder->path()};
        argv.insert(argv.end(), c.box.begin(), c.box.end());
        argv.insert(argv.end(), {"--keys", "-", "--shot", shots.file("box")});
        const GameRun run = runProgramWhen(
            argv, folder->path(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
            [&](pid_t, const std::string&) { return std::filesystem::exists(shots.file("box-0.png")); }, c.signal);
        ASSERT_TRUE(run.reachedMarker) << "the box never showed\n" << run.output;
        EXPECT_TRUE(run.stillRunning) << run.output;
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("\nexception: 2 Game quit.\n"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("result:"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Platform closed."), std::string::npos) << run.output;
    }
}

TEST_F(DemoFolder, TheWidgetRunnerShowsNoticesDialogueAndAnimations)
{
    TempDir shots;
    runWidgetRunner(*folder, {
        {{"floating", "获得旧船桨", "500"}, {"result: -1"}},
        {{"status", "abc", "300"}, {"result: 3"}},
        {{"dialogue", "1", "1", "0", "--keys", "-,return", "--shot", shots.file("talk")}, {"result: 0"}},
        {{"animation", "fade"}, {"result: 10"}},
        {{"animation", "text"}, {"result: 15"}},
        {{"animation", "transform"}, {"result: 20"}},
    });
    // A frame before each key and one at the end.
    for (const char* shot : {"talk-0.png", "talk-1.png", "talk-2.png"})
        EXPECT_TRUE(shots.exists(shot)) << shot;
}

// The demo's font has a name of its own, which the game's table of fonts does
// not lift: in a message the digits and Latin letters end on the line the
// Chinese characters end on (they stood 5 pixels below it).
TEST_F(DemoFolder, DigitsAndLatinLettersSitOnTheLineOfTheChineseText)
{
    {
        CXMLConfig settings(folder->file("config.xml"), false, true);
        EXPECT_EQ(settings.getString("FontName", "", ""), kDemoFontName);
        EXPECT_TRUE(folder->exists(std::string("resource/") + kDemoFontName));
        EXPECT_EQ(fontOffsetFor(kDemoFontName), -1);
    }
    TempDir shots;
    // The message grows in on the real clock: the last picture before the
    // key that closes it, 0.6 s on, shows it whole.
    runWidgetRunner(*folder, {{{"timed", utf8(u8"口 1 口 A 口"), "60000", "--keys", "-,-,-,-,-,-,space", "--shot",
                                shots.file("line")},
                               {"result: 0"}}});
    const Shot shot = loadShot(shots.file("line-6.png"));
    ASSERT_FALSE(shot.empty());
    // The message's frame is the largest lit part; the glyphs lie inside it.
    const std::vector<PixelBox> parts = litParts(shot, {0, 0, shot.width - 1, shot.height - 1}, 160);
    ASSERT_FALSE(parts.empty());
    const PixelBox frame = *std::max_element(parts.begin(), parts.end(), [](const PixelBox& a, const PixelBox& b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    // A glyph may fall into parts at its thin strokes: parts over the same
    // columns are one glyph.
    std::vector<PixelBox> glyphs;
    for (const PixelBox& part : parts) {
        if (!part.inside(frame))
            continue;
        if (!glyphs.empty() && part.left <= glyphs.back().right) {
            PixelBox& glyph = glyphs.back();
            glyph = {glyph.left, std::min(glyph.top, part.top), std::max(glyph.right, part.right),
                     std::max(glyph.bottom, part.bottom)};
        } else {
            glyphs.push_back(part);
        }
    }
    ASSERT_EQ(glyphs.size(), 5u) << "口 1 口 A 口";
    for (size_t latin : {1, 3}) {
        SCOPED_TRACE(latin);
        EXPECT_NEAR(glyphs[latin].bottom, glyphs[latin - 1].bottom, 2);
        EXPECT_NEAR(glyphs[latin].bottom, glyphs[latin + 1].bottom, 2);
    }
}

// Buttons with captions of the game's colours (33, and 240 for the hovered
// one) on the black of a screen: each of the four captions of a radio group
// has strokes of a light colour (the hot keys' green digits aside).
TEST_F(DemoFolder, ButtonCaptionsInTheGamesColoursAreLight)
{
    TempDir shots;
    runWidgetRunner(*folder, {{{"radio", "--keys", "-,-,-,-,up,return", "--shot", shots.file("radio")}, {"result: 3"}}});
    for (const char* name : {"radio-3.png", "radio-5.png"}) {
        SCOPED_TRACE(name);
        const Shot shot = loadShot(shots.file(name));
        ASSERT_FALSE(shot.empty());
        // Rows with light, not green, strokes, in runs: one run a caption.
        std::vector<int> strokes(size_t(shot.height), 0);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const ShotPixel& p = shot.at(x, y);
                strokes[size_t(y)] += p.r >= 200 && p.g >= 150 && p.b >= 90;
            }
        std::vector<int> captions;
        for (int y = 0; y < shot.height; ++y) {
            if (strokes[size_t(y)] == 0)
                continue;
            if (y == 0 || strokes[size_t(y - 1)] == 0)
                captions.push_back(0);
            captions.back() += strokes[size_t(y)];
        }
        ASSERT_EQ(captions.size(), 4u);
        for (int pixels : captions)
            EXPECT_GT(pixels, 40);
    }
}

TEST_F(DemoFolder, TheWidgetRunnerDrivesMenusListsTextsAndTheSettingsDialogs)
{
    TempDir shots;
    runWidgetRunner(*folder, {
        {{"menu", "--keys", "-,down,down,up,return", "--shot", shots.file("menu")}, {"result: 1"}},
        {{"list", "--keys", "-,down,down,down,return"}, {"result: 4"}}, // row 3 is disabled
        {{"textview", "mirel/text/battle_help.txt", "--keys", "-,down,return"}, {"result: 5"}},
        {{"autoscroll", "mirel/text/battle_end_tip.txt", "400"}, {"result: 20"}},
        {{"number", "数量", "5", "99", "--keys", "-,3,backspace,4,return"}, {"result: 54"}},
        {{"checkbox", "--keys", "-,a,return"}, {"result: 0"}},
        {{"toggle", "--keys", "-,s,return"}, {"result: 1"}},
        {{"radio", "--keys", "-,up,return"}, {"result: 3"}},
        {{"colors", "--keys", "-,escape"}, {"result: -65536"}},
        {{"fontoffset", "--keys", "-,up,up,return"}, {"result: 2"}},
        {{"help", "mirel/text/replay_help.txt", "ShowHelpWhenReplay", "--keys", "-,a,escape"}, {"result: 0"}},
    });
    EXPECT_TRUE(shots.exists("menu-0.png"));
}

TEST_F(DemoFolder, TheWidgetRunnerPlaysTheCutScenesAndShowsTheRoleButtons)
{
    TempDir shots;
    runWidgetRunner(*folder, {
        {{"anim", "mirel/ani_script/opening_ani.txt", "--keys", "-,-,-", "--shot", shots.file("opening")},
         {"result: 0"}},
        {{"opening", "--keys", "-,return,return,return"}, {"result: 0"}},
        {{"ending", "4", "--keys", "-,return,return,return"}, {"result: 4"}},
        {{"video", "movie/yunqi.mkv"}, {"result: 0"}},
        {{"heads", "0"}, {"result: 2"}},
        // The lead's internal arts: 静心诀 (3), then "(空)".
        {{"skills", "0", "0", "--keys", "-,return"}, {"result: 3"}},
        {{"skills", "0", "0", "--keys", "-,down,return"}, {"result: -1"}},
    });
    EXPECT_TRUE(shots.exists("opening-3.png"));
}

TEST_F(DemoFolder, TheInstalledHistoryIsV330AndTheSampleUpdateReachesItForSaves)
{
    ScopedChdir inFolder(folder->path());
    {
        CPatchConfig history("gamepatch.zml", true, true);
        ASSERT_EQ(history.patchList().size(), 1u);
        const PatchInfo installed = history.firstPatch();
        EXPECT_EQ(installed.version, "V3.30");
        EXPECT_EQ(installed.saveCompatible, "");
        EXPECT_EQ(installed.cycleCompatible, "");
        EXPECT_EQ(installed.replayCompatible, "");
        history.computeCompatibleVersions("V3.30");
        EXPECT_EQ(SaveCompatibleVersion, "V3.30");
        EXPECT_EQ(CycleCompatibleVersion, "V3.30");
        EXPECT_EQ(ReplayCompatibleVersion, "V3.30");
        EXPECT_FALSE(history.isModified());
    }
    {
        CPatchConfig update("samples/updatepatch.zml", true, true, CPatchConfig::Source::Fetched);
        const PatchInfo newest = update.firstPatch();
        EXPECT_EQ(newest.version, "V3.40");
        EXPECT_TRUE(newest.releasePage.starts_with("https://mirel.invalid/")) << newest.releasePage;
        EXPECT_FALSE(newest.description.empty());
        EXPECT_FALSE(newest.notes.empty());
        EXPECT_FALSE(newest.platforms.empty());
        update.computeCompatibleVersions("V3.40");
        EXPECT_EQ(SaveCompatibleVersion, "V3.30");
        EXPECT_EQ(CycleCompatibleVersion, "V3.35");
        EXPECT_EQ(ReplayCompatibleVersion, "V3.30");
    }
    SaveCompatibleVersion = CycleCompatibleVersion = ReplayCompatibleVersion = "";
}

TEST(DemoData, TheConsoleToolsRebuildTheSameArchivesAndRoundTripTheNewGame)
{
    TempDir dir;
    makeDemoFolder(dir.path());
    writeHeadlessSettings(dir);
    const char* const rebuilt[] = {"resource/velt.zts", "resource/lists.z", "gamepatch.zml", "gamec.zml"};
    std::map<std::string, std::string> before;
    for (const char* file : rebuilt)
        before[file] = dir.read(file);
    // By name: the tools may change the entries' order.
    auto entriesByName = [&dir](const char* archivePath) {
        const ArchiveEntries entries = readArchiveEntries(dir.file(archivePath));
        return std::map<std::string, std::string>(entries.begin(), entries.end());
    };
    const auto newGame = entriesByName("resource/mirel_save0.zx");
    const auto talk = entriesByName("resource/td.zx");

    const char* binary = getenv("MIREL_BINARY");
    ASSERT_NE(binary, nullptr);
    const ProgramResult tools = runProgramWithInput({binary, "--tools"}, dir.path(), "9cb78\n0\n");
    EXPECT_EQ(tools.exitStatus, 0) << tools.output;
    // One writer per format: the tools give the builder's bytes.
    for (const char* file : rebuilt)
        EXPECT_TRUE(dir.read(file) == before[file]) << file << " differs after the tools rebuilt it";
    // The new game went out to loose files and back.
    EXPECT_TRUE(dir.exists("save/Ranger.grp"));
    EXPECT_TRUE(dir.exists("resource/talk.grp"));
    EXPECT_EQ(dir.read("save/Ranger.idx"), dir.read("resource/Ranger.idx"));
    EXPECT_TRUE(entriesByName("resource/mirel_save0.zx") == newGame);
    EXPECT_TRUE(entriesByName("resource/td.zx") == talk);

    const GameRun game = runGameUntil(dir.path(), utf8(u8"【青禾渡】演示数据就绪"));
    EXPECT_TRUE(game.reachedMarker) << game.output;
    EXPECT_EQ(game.exitStatus, 0) << game.output;
}

// The script runner on a data folder gives scripts that folder's new game:
// its roles, items and arts are there, as in the game.
TEST(DemoData, TheScriptRunnerOnTheDemoFolderSeesItsNewGame)
{
    TempDir dir;
    copyDemoFolder(dir.path());
    writeHeadlessSettings(dir);
    const ProgramResult run =
        runProgram({MIREL_BINARY_DIR "/tests/runners/velt_run/velt_run", "--data", dir.path(), "mirel/velt",
                    utf8(u8"游戏开始后的处理")},
                   dir.path());
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_NE(run.output.find(utf8(u8"【青禾渡】贺伯的角色编号 1 \n")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(utf8(u8"【青禾渡】状态技能数 1 \n")), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(utf8(u8"结果: 数值 0\n")), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(utf8(u8"错误")), std::string::npos) << run.output;
}

// The script runner installs the battle's functions and variables as the
// game does: outside a battle they answer as they do in the game between
// fights, none of them "not implemented".
TEST(DemoData, TheScriptRunnerOnTheDemoFolderKnowsTheBattlesFunctionsAndVariables)
{
    TempDir dir;
    copyDemoFolder(dir.path());
    writeHeadlessSettings(dir);
    struct Case {
        const char* text;
        const char8_t* shown;
    };
    const Case cases[] = {
        {"显示并换行 \"回合\", $S当前回合数, \"/\", $S战斗状态, \"/\", ?S大小(&S所有活着角色)\n", u8"回合 0 / 0 / 0 \n"},
        {"显示并换行 \"命中\", ?S特技是否命中(0, 100)\n", u8"命中 0 \n"},
        {"&阵 <-- ?S查找全部阵法(0)\n显示并换行 \"阵法\", ?S大小(&阵)\n", u8"阵法 0 \n"},
        {"?S战场数据修正()\n", u8"不在战斗中，不能使用本函数。"},
        {"显示 ?S获得战场角色(1, 1)\n", u8"不在战斗中，不能使用本函数。"},
        {"显示 ?S增加战斗角色(1, 1, 1, 1, 1, 1)\n", u8"不在战斗中，不能使用本函数。"},
    };
    const std::string script = "战斗函数";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(dir.path() + "/mirel/velt/" + script + ".velt", std::ios::binary | std::ios::trunc)
            << c.text;
        const ProgramResult run = runProgram(
            {MIREL_BINARY_DIR "/tests/runners/velt_run/velt_run", "--data", dir.path(), "mirel/velt", script},
            dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(utf8(c.shown)), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(utf8(u8"未实现")), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find(utf8(u8"未定义")), std::string::npos) << run.output;
    }
}

// Food eaten from the bag outside a fight gives its stamina as in a fight
// (the 干粮: 10 life, 30 stamina), capped at 100 like every role's.
TEST(DemoData, FoodFromTheBagGivesItsStaminaUpToTheCap)
{
    TempDir dir;
    copyDemoFolder(dir.path());
    writeHeadlessSettings(dir);
    const std::string script = "吃干粮";
    for (const auto& [before, after] : {std::pair{40, 70}, std::pair{90, 100}}) {
        std::ofstream(dir.path() + "/mirel/velt/" + script + ".velt", std::ios::binary | std::ios::trunc)
            << "#r <-- ?S角色资料(0)\n$r.体力 <-- " << before << "\n?使用物品(0, 2, 1)\n"
            << "显示并换行 \"体力\", $r.体力\n";
        const ProgramResult run = runProgram(
            {MIREL_BINARY_DIR "/tests/runners/velt_run/velt_run", "--data", dir.path(), "mirel/velt", script},
            dir.path());
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find(utf8(u8"体力 ") + std::to_string(after) + " \n"), std::string::npos) << run.output;
    }
}

// ---------------------------------------------------------------------------
// The builder's own formats.

TEST(DemoData, EventJumpsCountWordsBeyondTheInstruction)
{
    TempDir dir;
    dir.write("events.txt", "event 3\n"
                            "    ask @yes @no     ; 11 p1 p2\n"
                            "yes:\n"
                            "    rest\n"
                            "no:\n"
                            "    op 61 @yes 0     ; a jump backwards\n"
                            "    end\n");
    const auto events = assembleEvents(dir.file("events.txt"), 5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], std::vector<int16_t>{-1});
    EXPECT_EQ(events[3], (std::vector<int16_t>{11, 0, 1, 12, 61, -4, 0, 7, -1}));
}

TEST(DemoData, TheExtendedInstructionTakesItsSubInstructionByNameOrNumber)
{
    TempDir dir;
    dir.write("events.txt", "event 1\n"
                            "    extended compare 0 4 100 3 0 0\n"
                            "    extended 4 0 4 100 3 0 0\n"
                            "    op 50 call_event_or_change_scene 0 999 70 13 27 0\n"
                            "    extended 144 145 146 147 148 @here 0  ; the five-item test\n"
                            "here:\n"
                            "    end\n");
    const auto events = assembleEvents(dir.file("events.txt"), 2);
    EXPECT_EQ(events[1], (std::vector<int16_t>{50, 4, 0, 4, 100, 3, 0, 0, 50, 4, 0, 4, 100, 3, 0, 0,
                                               50, 43, 0, 999, 70, 13, 27, 0, 50, 144, 145, 146, 147, 148, 0, 0,
                                               7, -1}));

    // A name stands only for the sub-instruction, and only one of the table.
    dir.write("events.txt", "event 1\n    extended set 0 compare 0 0 0 0\n");
    EXPECT_THROW(assembleEvents(dir.file("events.txt"), 2), BuildError);
    dir.write("events.txt", "event 1\n    extended sett 0 0 0 0 0 0\n");
    EXPECT_THROW(assembleEvents(dir.file("events.txt"), 2), BuildError);
}

TEST(DemoData, FaultsInTheSourcesNameTheirFileAndLine)
{
    struct Case {
        const char* file;
        const char8_t* find;     // text replaced in the copy of the sources
        const char8_t* replace;
        const char* expected;    // part of the error message
    };
    const Case cases[] = {
        {"tables/roles.txt", u8"最大生命", u8"最大声明", "roles.txt:7: unknown column"},
        {"tables/items.txt", u8"1    金创药", u8"1    金创药金创药金创药金创药金创药金创药", "is longer than 20 bytes"},
        {"events.txt", u8"    talk 7 -1 2", u8"    talk 7 -1", "talk takes 3 parameters"},
        {"events.txt", u8"    talk 7 -1 2", u8"    shout 7 -1 2", "unknown instruction \"shout\""},
        {"events.txt", u8"    ask @治伤 @不治", u8"    ask @治伤 @不见", "no label"},
        {"scenes/070.txt", u8"T....\"\"....,", u8"T....\"\"....X", "has no legend"},
        {"talk.txt", u8"2    贺伯？", u8"1    贺伯？", "talk text 1 is written twice"},
        {"talk.txt", u8"这口井", u8"这口の井", "without a traditional Big5 form"},
        {"world.txt", u8"图例 V 1 - 31 70", u8"图例 V 1 - 31 71", "scene 71 has more than two entrances"},
        {"scenes/072.txt", u8"0    12 2  1    699", u8"0    12 2  1    9999", "event 9999 is not written"},
    };
    for (const Case& c : cases) {
        TempDir sources;
        fs::copy(MIREL_DEMO_SOURCES, sources.path(), fs::copy_options::recursive);
        std::string text = sources.read(c.file);
        const std::string find(reinterpret_cast<const char*>(c.find));
        const size_t at = text.find(find);
        ASSERT_NE(at, std::string::npos) << c.file << ": " << find;
        text.replace(at, find.size(), reinterpret_cast<const char*>(c.replace));
        sources.write(c.file, text);
        TempDir output;
        try {
            buildDemoData(sources.path(), output.path());
            ADD_FAILURE() << "no error for " << c.expected;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
        // Nothing is written before the sources have been read whole.
        EXPECT_FALSE(output.exists("resource"));
    }
}

// The video: 3 s of 640 x 480 MPEG-4 pictures at 25 per second, each packet
// shown in the order it is decoded (no B-frames), with 22050 Hz stereo MP2
// sound, in Matroska.  The builder's temporary files are gone.
TEST_F(DemoFolder, TheMovieIsThreeSecondsOfPicturesAndStereoSound)
{
    AVFormatContext* input = nullptr;
    ASSERT_EQ(avformat_open_input(&input, folder->file("movie/yunqi.mkv").c_str(), nullptr, nullptr), 0);
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    EXPECT_STREQ(input->iformat->name, "matroska,webm");
    ASSERT_EQ(input->nb_streams, 2u);
    const AVCodecParameters* video = input->streams[0]->codecpar;
    const AVCodecParameters* sound = input->streams[1]->codecpar;
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG4);
    EXPECT_EQ(video->width, 640);
    EXPECT_EQ(video->height, 480);
    EXPECT_EQ(video->video_delay, 0);
    EXPECT_EQ(av_q2d(input->streams[0]->avg_frame_rate), 25.0);
    EXPECT_EQ(sound->codec_id, AV_CODEC_ID_MP2);
    EXPECT_EQ(sound->sample_rate, 22050);
    EXPECT_EQ(sound->ch_layout.nb_channels, 2);

    int pictures = 0;
    int64_t lastSoundEnd = 0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == 0) {
            ++pictures;
            EXPECT_EQ(packet->pts, packet->dts) << "picture " << pictures;
        } else {
            lastSoundEnd = std::max(lastSoundEnd, packet->pts + packet->duration);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    EXPECT_EQ(pictures, 75);
    EXPECT_NEAR(double(lastSoundEnd) * av_q2d(input->streams[1]->time_base), 3.0, 0.1);
    avformat_close_input(&input);

    for (const fs::directory_entry& entry : fs::directory_iterator(folder->file("movie")))
        EXPECT_EQ(entry.path().filename(), "yunqi.mkv");
}

// The music: an MP3 of 22050 Hz mono for the title (140), the world map (16)
// and every number from 0 to 16, a loop of 10 to 40 seconds; the scenes and
// the battle name tunes that are there, and the game's mixer plays each.
// The builder's temporary files are gone.
TEST_F(DemoFolder, TheMusicIsMp3LoopsThatTheScenesAndTheGameName)
{
    std::set<int> numbers = {140};
    for (int n = 0; n <= 16; ++n)
        numbers.insert(n);
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder->file("music")))
        if (entry.path().extension() == ".mp3")
            files.insert(entry.path().filename().string());
    // The music panel's titles lie beside the tunes: a heading, then one a number.
    EXPECT_EQ(folder->read("music/音乐.txt").substr(0, 6), "曲目\r\n");
    std::set<std::string> expected;
    uintmax_t bytes = 0;
    for (int n : numbers) {
        SCOPED_TRACE(n);
        const std::string path = folder->file("music/" + std::to_string(n) + ".mp3");
        expected.insert(std::to_string(n) + ".mp3");
        AVFormatContext* input = nullptr;
        ASSERT_EQ(avformat_open_input(&input, path.c_str(), nullptr, nullptr), 0);
        ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
        EXPECT_STREQ(input->iformat->name, "mp3");
        ASSERT_EQ(input->nb_streams, 1u);
        const AVCodecParameters* sound = input->streams[0]->codecpar;
        EXPECT_EQ(sound->codec_id, AV_CODEC_ID_MP3);
        EXPECT_EQ(sound->sample_rate, 22050);
        EXPECT_EQ(sound->ch_layout.nb_channels, 1);
        const double seconds = double(input->duration) / AV_TIME_BASE;
        EXPECT_GE(seconds, 10.0);
        EXPECT_LE(seconds, 40.0);
        avformat_close_input(&input);
        bytes += fs::file_size(path);
    }
    EXPECT_EQ(files, expected);
    EXPECT_LT(bytes, uintmax_t(3) << 20) << "the demo's music stays small";

    // The scenes' entry music (and the music of leaving them, when they
    // change it) and the bandits' battle.
    ScopedChdir inFolder(folder->path());
    CFileCompress archive;
    ASSERT_GE(archive.loadArchive("resource/mirel_save0.zx"), 0);
    IdxGrpPair records;
    readIdxGrpFromArchive("save/Ranger.grp", "resource/Ranger.idx", records, archive);
    std::vector<uint8_t> sceneBytes(records.entry(3), records.entry(3) + records.size(3));
    freeIdxGrp(records);
    unscrambleBuffer(sceneBytes.data(), sceneBytes.size());
    const auto* scenes = reinterpret_cast<const SceneRecord*>(sceneBytes.data());
    const std::map<int, std::pair<int, int>> named = {{64, {0, -1}}, {70, {1, 16}}, {71, {2, 16}},
                                                      {72, {3, 16}}, {73, {4, -1}}};
    for (const auto& [scene, music] : named) {
        EXPECT_EQ(scenes[scene][SceneField::EntryMusic], music.first) << scene;
        EXPECT_EQ(scenes[scene][SceneField::ExitMusic], music.second) << scene;
    }
    const std::string battles = readFileBytes("resource/War.sta");
    ASSERT_GE(battles.size(), 2 * sizeof(BattleRecord));
    const auto* bandits = reinterpret_cast<const BattleRecord*>(battles.data()) + 1;
    EXPECT_EQ((*bandits)[8], 5); // 音乐

    // The mixer plays every file (headless, on SDL's silent audio driver).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    Audio = 1;
    ASSERT_TRUE(openMixer()) << SDL_GetError();
    for (int n : numbers)
        EXPECT_EQ(playMusicFile(("music/" + std::to_string(n) + ".mp3").c_str()), 0) << n;
    closeMixer();
    Audio = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Each tune is loud enough and never clipped; a melody whose bars are not
// four beats, or a bass that does not match its bars, stops the build with
// the tune's number.
TEST(DemoData, TheTunesAreLoudUnclippedLoopsAndABadBarStopsTheBuild)
{
    for (const DemoTune& tune : demoTunes()) {
        SCOPED_TRACE(tune.number);
        const std::string samples = tuneSamples(tune);
        const auto* values = reinterpret_cast<const int16_t*>(samples.data());
        const size_t count = samples.size() / 2;
        ASSERT_GT(count, size_t(10 * kMusicSampleRate));
        double sum = 0;
        int peak = 0;
        for (size_t i = 0; i < count; ++i) {
            sum += double(values[i]) * values[i];
            peak = std::max(peak, std::abs(int(values[i])));
        }
        EXPECT_LT(peak, 32000);
        EXPECT_GT(peak, 26000);
        EXPECT_GT(std::sqrt(sum / double(count)), 2000.0);
    }
    DemoTune bad = demoTunes().front();
    for (const char* melody : {"| 1 2 3 |", "| 1 2 3 4 | 5 6 7 1' 2' |", "| 1 2 3 x |", "| - 1 2 3 |"}) {
        bad.melody = melody;
        bad.bass = "1";
        try {
            tuneSamples(bad);
            ADD_FAILURE() << melody;
        } catch (const BuildError& e) {
            EXPECT_NE(std::string(e.what()).find("music 0 "), std::string::npos) << e.what();
        }
    }
    bad.melody = "| 1 2 3 5 | 6 - - - |";
    bad.bass = "1";
    EXPECT_THROW(tuneSamples(bad), BuildError);
}

// The pictures move: clouds drift and the light grows.
TEST(DemoData, TheMoviesPicturesChangeFromFrameToFrame)
{
    const std::string first = movieFrame(0);
    const std::string second = movieFrame(1);
    const std::string last = movieFrame(kMovieFrames - 1);
    ASSERT_EQ(first.size(), size_t(640 * 480 * 3 / 2));
    EXPECT_NE(first, second);
    EXPECT_NE(first, last);
    // Not one flat colour: sky, mountains and clouds.
    const auto [darkest, lightest] = std::minmax_element(first.begin(), first.begin() + 640 * 480,
                                                         [](char a, char b) { return uint8_t(a) < uint8_t(b); });
    EXPECT_GT(uint8_t(*lightest) - uint8_t(*darkest), 120);
}

// Without the ffmpeg program the build stops and says what is missing.
TEST(DemoData, AMissingFfmpegStopsTheBuildClearly)
{
    TempDir work;
    TempDir emptyPath;
    const std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", emptyPath.path().c_str(), 1);
    try {
        encodeDemoMovie(work.path());
        ADD_FAILURE() << "no error without ffmpeg";
    } catch (const BuildError& e) {
        EXPECT_NE(std::string(e.what()).find("ffmpeg program (Debian package ffmpeg"), std::string::npos)
            << e.what();
    }
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_TRUE(fs::is_empty(work.path()));
}

// The demo's events run through the interpreter on the built data, in the
// new game's scene, with dialogue skipped (Ctrl held) so that nothing waits.
class DemoEvents : public DemoFolder {
protected:
    void SetUp() override
    {
        loadDemoNewGame(folder->path());
        enter_ = std::make_unique<ScopedChdir>(folder->path());
        ui_ = std::make_unique<UiHarness>();
        std::snprintf(fontPath, sizeof fontPath, "resource/%s", kDemoFontName);
        ASSERT_EQ(TTF_Init(), 0);
        OpenGL = 0; // as the tests' settings say: the dummy video driver has none
        ScreenSurface = createScreenSurface(640, 480, 0);
        ScreenSurface->setDefaultFonts();
        ui_->makeScreenRoot();
        ui_->input().mods = KMOD_LCTRL;
        int16_t* header = gameData.GameStateWords;
        header[StateWord::currentPlace] = Place::Scene;
        header[StateWord::currentScene] = 70;
        header[StateWord::sceneX] = 13;
        header[StateWord::sceneY] = 25;
        std::memset(eventVariables, 0, sizeof eventVariables);
    }
    void TearDown() override
    {
        ui_.reset();
        delete ScreenSurface;
        ScreenSurface = nullptr;
        releaseFontPool();
        TTF_Quit();
        enter_.reset();
        gameData.reset();
    }
    static std::string run(int16_t event)
    {
        LoggedSince logged;
        runEvent(event, 0);
        return logged.consoleText();
    }

    std::unique_ptr<ScopedChdir> enter_;
    std::unique_ptr<UiHarness> ui_;
};

TEST_F(DemoEvents, TheOpeningMovesTheOldBoatmanGivesTheOarAndTheTask)
{
    const std::string log = run(691);
    EXPECT_NE(log.find("Instruction 30 is called. Parameter length = 4, para: 13 25 13 27 \n"), std::string::npos)
        << log;
    EXPECT_EQ(getBagItemCount(8), 1);
    EXPECT_EQ(getBagItemCount(kSilverItem), 50);
    EXPECT_EQ(gameData.TaskList, (std::vector<uint16_t>{31}));
    EXPECT_EQ(gameData.GameStateWords[StateWord::sceneFacing], 0);
    // The boatman stepped beside the lead and went back.
    const SceneEvent& boatman = gameData.SceneEventTable[70][0];
    EXPECT_EQ(boatman[SceneEventField::X], 14);
    EXPECT_EQ(boatman[SceneEventField::Y], 22);
    EXPECT_EQ(gameData.SceneLayerTable[70][3][22][14], 0);
    EXPECT_EQ(gameData.SceneLayerTable[70][3][24][13], -1);
    EXPECT_EQ(gameData.GameStateWords[StateWord::sceneViewX], 13);
}

// The opening and the talks that name the lead's family call it by the
// surname the player typed, as they call him by his name: none keeps the
// table lead's own family (叶家).
TEST_F(DemoEvents, TheTextsNameTheLeadsFamilyByTheSurnameTyped)
{
    SmallGame::setRoleName(0, "欧阳小舟子");
    gameData.GameStateWords[StateWord::surnameLength] = 2;
    // The opening's text, from the pack.
    CPakArchive packs("pak/pak.txt");
    const char* data = nullptr;
    uint32_t size = 0;
    ASSERT_EQ(packs.readFile("mirel/text/start.txt", data, size), 0);
    const std::string opening = expandLeadNameInRichText(std::string(data, size).c_str());
    EXPECT_NE(opening.find("撑船的是欧阳家。"), std::string::npos) << gbkToUtf8Escaped(opening.c_str());
    EXPECT_NE(opening.find("欧阳家的老船夫"), std::string::npos) << gbkToUtf8Escaped(opening.c_str());
    EXPECT_NE(expandLeadNameInRichText(talkString(12).c_str()).find("你是欧阳家的孩子？"), std::string::npos);
    EXPECT_NE(expandLeadNameInRichText(talkString(86).c_str()).find("这是欧阳家的桨。"), std::string::npos);
    EXPECT_EQ(opening.find("叶家"), std::string::npos);
    for (int32_t talk = 0; talk < gameData.TalkTexts.count; ++talk) {
        const std::string shown = expandLeadNameInRichText(talkString(talk).c_str());
        EXPECT_EQ(shown.find("叶家"), std::string::npos) << talk << ": " << gbkToUtf8Escaped(shown.c_str());
    }
}

TEST_F(DemoEvents, TheBoatmanCountsVisitsAndOpensTheFenceOnTheThird)
{
    gameData.SceneLayerTable[70][1][15][23] = 26;
    for (int visit = 1; visit <= 3; ++visit) {
        run(692);
        EXPECT_EQ(eventVariables[100], visit);
        EXPECT_EQ(gameData.SceneLayerTable[70][1][15][23], visit < 3 ? 26 : 0) << visit;
    }
}

TEST_F(DemoEvents, TheSwordsmanClosesTheTaskAndTeachesTheArtOnce)
{
    gameData.GameStateWords[StateWord::currentScene] = 71;
    gainOrLoseItem(8, 1);
    gameData.TaskList = {31};
    const int attack = gameData.RoleTable[0][RoleField::Attack];
    // The form he shows first goes to the battle layer's animations; here
    // only the call is seen.
    static std::vector<std::array<int, 3>> shown;
    shown.clear();
    const auto savedCallout = worldCallouts.events.playActionAndEffect;
    worldCallouts.events.playActionAndEffect = [](int role, int action, int effect) { shown.push_back({role, action, effect}); };
    runningSceneEvent = 1;
    run(698);
    worldCallouts.events.playActionAndEffect = savedCallout;
    EXPECT_EQ(shown, (std::vector<std::array<int, 3>>{{4, 2, 2}}));
    EXPECT_TRUE(gameData.TaskList.empty());
    EXPECT_EQ(getRoleSkillLevel(0, 2), 2);
    EXPECT_EQ(gameData.RoleTable[0][RoleField::Attack], attack + 5);
    EXPECT_EQ(gameData.SceneEventTable[71][1][SceneEventField::ActionScript], 703);
    runningSceneEvent = -1;
}

// The start script and 云栖山's script over the new game: the status art is
// registered, the mountain's video plays on the first entry of a run only
// (the fake clock moves by its three seconds), and the oar opens the path
// through the rocks.
TEST_F(DemoEvents, TheMountainPlaysItsVideoOncePerRunAndTheOarOpensThePath)
{
    Audio = 0;
    const std::string savedRoot = scriptRoot;
    scriptRoot = "mirel/velt/";
    resetScriptBindings();
    scriptCallouts.setUp = initScriptBindings;
    resetScriptState();
    auto enterMountain = [this] {
        const uint32_t before = ui_->clock().ticks();
        callScriptIntOptional("scene/scene0072_enter", 1, 72);
        return ui_->clock().ticks() - before;
    };
    const int16_t rock = 2 * 14; // the rocks' building tiles (the event tests load no layers)
    for (int x = 0; x <= 2; ++x)
        gameData.SceneLayerTable[72][1][8][x] = rock;
    LoggedSince logged;
    callScriptInt("游戏开始后的处理", 0);
    const uint32_t first = enterMountain();
    const uint32_t second = enterMountain();
    const int16_t withoutOar = gameData.SceneLayerTable[72][1][8][1];
    gainOrLoseItem(8, 1);
    enterMountain();
    callScriptInt("游戏开始后的处理", 0); // the next run of the game
    const uint32_t nextRun = enterMountain();
    const std::string log = logged.consoleText();
    resetScriptState();
    resetScriptBindings();
    scriptCallouts.setUp = nullptr;
    scriptRoot = savedRoot;

    EXPECT_EQ(gameData.statusSkillSet.count(760), 1u);
    EXPECT_EQ(gameData.statusSkillSet[760], 3);
    EXPECT_GE(first, 2900u) << log;
    EXPECT_LT(second, 100u);
    EXPECT_GE(nextRun, 2900u);
    EXPECT_EQ(withoutOar, rock);
    for (int x = 0; x <= 2; ++x)
        EXPECT_EQ(gameData.SceneLayerTable[72][1][8][x], 0) << x;
    EXPECT_EQ(log.find("video"), std::string::npos) << log;
}
