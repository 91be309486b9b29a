// The answers of the new-game pages on the built demo: the lead an answer
// makes is saved and loaded back, its worn arts and talent are real entries of
// the art table, and every picture such a lead shows (portrait, portrait
// buttons, small heads, battle figure, strike frames, walking figure) is in
// the demo.  The answers are handed to the set-up the pages end in, not
// played on the pages: the pages' own tests cover which answers they offer,
// here the rules of that offer are walked as data.
#include "demo_builder.h"
#include "demo_folder_copy.h"

#include "base/text_encoding.h"
#include "files/pak_archive.h"
#include "files/file_services.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "graphics/graph_sdl.h"
#include "graphics/picture_id.h"
#include "graphics/rle8_picture.h"
#include "graphics/surface_factory.h"
#include "platform/platform_seams.h"
#include "screens/new_game_setup.h"
#include "screens/new_game_ui.h"
#include "screens/role_card.h"
#include "script/script_callouts.h"
#include "script/script_runner.h"
#include "support/temp_dir.h"
#include "support/text.h"
#include "support/ui_harness.h"
#include "support/world_globals.h"
#include "ui/loop/obj_timer.h"
#include "world/bindings/script_bindings.h"
#include "world/maps/lead_role.h"
#include "world/media/role_buttons.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"
#include "world/records/strike_frames.h"
#include "world/saves/save_game.h"

#include <SDL/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The legendary leads 江湖少侠 draws from, by the number it draws.
const char* const kLegendNames[8] = {"端木青岚", "林听涛", "沈一苇", "上官寒舟",
                                     "司徒明镜", "南宫望月", "顾砚秋", "苏落雁"};

// One answer of the pages, and the legend it is meant to draw (-1: none).
struct Answer {
    NewGameChoices choices;
    int legend = -1;

    // The lead it asks for: a legend, a copy, or a sex and a talent.
    std::string lead() const
    {
        const NewGameChoices& c = choices;
        if (legend >= 0)
            return "legend " + std::to_string(legend);
        if (c.chosenCompanion > 0)
            return "copy of role " + std::to_string(c.chosenCompanion);
        return "sex " + std::to_string(c.sexIndex) + " talent " + std::to_string(c.talentIndex);
    }
    std::string text() const
    {
        const NewGameChoices& c = choices;
        return "playthrough " + std::to_string(c.playthroughIndex + 1) + " difficulty " +
               std::to_string(c.difficultyIndex + 1) + " mode " + std::to_string(c.battleModeIndex + 1) + " " + lead();
    }
};

// Every answer the pages accept, with the most a profile can open: six
// playthroughs, each after one finished at the top difficulty.  Difficulty 1
// (江湖少侠) draws a legend and asks nothing more; 武林神话 is fought half in
// real time and offers no copy; a copy is of a companion the card browser
// offers for that playthrough and difficulty.
std::vector<Answer> everyAnswer(const std::vector<std::vector<std::vector<int32_t>>>& copies)
{
    std::vector<Answer> answers;
    for (int32_t p = 0; p < kNewGameOptionCounts[PAGE_PLAYTHROUGH]; ++p)
        for (int32_t d = 0; d < kNewGameOptionCounts[PAGE_DIFFICULTY]; ++d)
            for (int32_t mode = d == 4 ? 1 : 0; mode < kNewGameOptionCounts[PAGE_BATTLE_MODE]; ++mode) {
                Answer a;
                a.choices.playthroughIndex = p;
                a.choices.difficultyIndex = d;
                a.choices.battleModeIndex = mode;
                if (d == 0) {
                    for (int legend = 0; legend < 8; ++legend) {
                        a.legend = legend;
                        answers.push_back(a);
                    }
                    continue;
                }
                for (int32_t sex = 0; sex < kNewGameOptionCounts[PAGE_SEX]; ++sex)
                    for (int32_t talent = 0; talent < kTalentCount; ++talent) {
                        a.choices.sexIndex = sex;
                        a.choices.talentIndex = talent;
                        a.choices.talentArt = initialTalentArts[talent];
                        answers.push_back(a);
                    }
                for (int32_t companion : copies[size_t(p)][size_t(d)]) {
                    Answer copy;
                    copy.choices = a.choices;
                    copy.choices.sexIndex = copy.choices.talentIndex = copy.choices.talentArt = 0;
                    copy.choices.chosenCompanion = companion;
                    answers.push_back(copy);
                }
            }
    return answers;
}

// A seed under which the first draw picks legend `legend`.
unsigned seedDrawing(int legend)
{
    for (unsigned seed = 1;; ++seed) {
        srand(seed);
        if ((rand() & 7) == legend)
            return seed;
    }
}

// The answers a run plays.  Answers that ask for the same lead give it the
// same arts, portrait and figure; their playthrough, difficulty and battle
// mode change numbers only (the rolled values, the companions' supplies, the
// stored words).  A run plays each lead once, stepping five answers on
// through each lead's list so that every option of every page comes up (the
// test checks that it does): a set-up, a save and a load take some 0.15 s
// under the sanitizers, all thousand answers two and a half minutes.
// MIREL_EVERY_NEW_GAME=1 plays them all.
std::vector<Answer> answersToPlay(const std::vector<Answer>& every)
{
    if (const char* all = std::getenv("MIREL_EVERY_NEW_GAME"); all && std::strcmp(all, "0") != 0)
        return every;
    std::vector<std::string> leads;
    std::map<std::string, std::vector<Answer>> byLead;
    for (const Answer& answer : every) {
        std::vector<Answer>& same = byLead[answer.lead()];
        if (same.empty())
            leads.push_back(answer.lead());
        same.push_back(answer);
    }
    std::vector<Answer> played;
    for (size_t j = 0; j < leads.size(); ++j) {
        const std::vector<Answer>& same = byLead[leads[j]];
        played.push_back(same[(j * 5) % same.size()]);
    }
    return played;
}

std::string leadName()
{
    return std::string(gameData.role(0)->textOf(RoleField::Name, kRoleNameBytes));
}

// The arts the lead (role 0) wears, has as its talent or has learned that
// the demo's art table holds no real entry for: without a name, or, for the
// worn arts and the talent, without the text of what they do.
std::vector<std::string> leadArtsWithoutEntry()
{
    std::vector<std::string> faults;
    const RoleRecord& lead = *gameData.role(0);
    const auto check = [&faults](int art, const char* as, bool described) {
        if (art <= 0)
            return;
        const SkillRecord* skill = gameData.skill(art);
        if (!skill || skill->textOf(SkillField::Name, kSkillNameBytes).empty())
            faults.push_back("art " + std::to_string(art) + " (" + as + ") has no name");
        else if (described && gameData.TalkTexts.size((*skill)[SkillField::PassiveText]) <= 1)
            faults.push_back("art " + std::to_string(art) + " (" + as + ") does not say what it does");
    };
    check(lead[RoleField::InternalArt], "internal art", true);
    check(lead[RoleField::LightArt], "light art", true);
    check(lead[RoleField::Talent], "talent", true);
    for (int k = 0; k < kLearnedArtSlots; ++k)
        check(lead[RoleField::ArtFirst + k], "learned", false);
    return faults;
}

// The pictures the lead (role 0) shows that the demo lacks, by what they are.
std::vector<std::string> missingLeadPictures()
{
    std::vector<std::string> missing;
    const RoleRecord& lead = *gameData.role(0);
    const int figure = lead[RoleField::Figure] % 10000;
    char path[64];
    std::snprintf(path, sizeof path, "resource/head/%d.png", figure);
    if (!PackSet->contains(path))
        missing.push_back(path);
    CGraphInterface* halves[2] = {};
    if (loadRoleQPortraits(0, halves) != 1)
        missing.push_back("the portrait buttons of portrait " + std::to_string(figure));
    CGraphInterface* heads[3] = {};
    if (loadRoleSmallHeads(0, heads) != 1)
        missing.push_back("the small heads of portrait " + std::to_string(figure));
    for (CGraphInterface* picture : {halves[0], halves[1], heads[0], heads[1], heads[2]})
        delete picture;
    // The battle figure in its four facings (the status pages show the one
    // facing down).
    for (int facing = 0; facing < 4; ++facing)
        if (pictureRect(findPicture(200002553 + 4 * figure + facing)).w <= 0)
            missing.push_back("battle figure " + std::to_string(figure) + " facing " + std::to_string(facing));
    if (hasStrikeFrames(lead))
        for (const std::string& file : {actionSetDataFile(actionSetOf(lead)), actionSetIndexFile(actionSetOf(lead))})
            if (!fileExists(file.c_str()))
                missing.push_back(file);
    // Walking on the world map and in scenes, every facing and frame.
    updateLeadFigureBase();
    CObjLeadRole walker;
    for (uint8_t centred : {0, 1})
        for (uint8_t facing = 0; facing < 4; ++facing)
            for (int32_t frame = 0; frame <= 6; ++frame) {
                walker.centred = centred;
                walker.facing = facing;
                walker.walkFrame = frame;
                if (pictureRect(findPicture(walker.pictureNumber())).w <= 0)
                    missing.push_back("walking picture " + std::to_string(walker.pictureNumber()));
            }
    return missing;
}

class EveryNewGame : public DemoFolderReadSuite {
protected:
    void SetUp() override
    {
        resetWorldGlobals();
        in_ = std::make_unique<ScopedChdir>(folder->path());
        ui_ = std::make_unique<UiHarness>();
        PackSet = new CPakArchive();
        PackSet->open("pak/pak.txt");
        ASSERT_TRUE(openChineseConverters());
        ASSERT_EQ(loadResourceFiles(), 0);
        savedRoot_ = scriptRoot;
        scriptRoot = "mirel/velt/";
        resetScriptState();
        scriptCallouts.setUp = initScriptBindings;
        std::snprintf(fontPath, sizeof fontPath, "resource/%s", kDemoFontName);
        ASSERT_EQ(TTF_Init(), 0);
        OpenGL = 0; // the dummy video driver has none
        ScreenSurface = createScreenSurface(640, 480, 0);
        ScreenSurface->setDefaultFonts();
        ui_->makeScreenRoot();
        makeSaveFolder();
        // The game's settings: the companions' first playthroughs.
        GameConfig = new CXMLConfig("gamec.zml", true, true);
        pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures};
        // The rolled lead's surname and given name.
        setInputTextHook([](const std::string& prompt, const std::string&) -> std::optional<std::string> {
            return prompt == utf8(u8"请输入姓氏") ? utf8(u8"林") : utf8(u8"小舟");
        });
        // Y keeps the drawn or rolled lead once the question waits (the
        // name's dialog drops what was typed before it).
        auto* keeper = new FakeObject("keeper");
        new CObjTimer(1, keeper);
        keeper->onMessage = [this](FakeObject&, int32_t type, int32_t, void*) {
            if (type != MSG_TIMER)
                return 0;
            if (keepAsked_)
                ui_->tapKey(SDLK_y);
            keepAsked_ = false;
            return 1;
        };
    }
    void TearDown() override
    {
        setInputTextHook(nullptr);
        delete GameConfig;
        GameConfig = nullptr;
        pictureTables = PictureTables{};
        resetScriptState();
        scriptRoot = savedRoot_;
        ui_.reset();
        delete ScreenSurface;
        ScreenSurface = nullptr;
        releaseFontPool();
        TTF_Quit();
        delete PackSet;
        PackSet = nullptr;
        in_.reset();
        resetWorldGlobals();
    }

    // The companions the card browser offers to copy, by playthrough and
    // difficulty index.
    static std::vector<std::vector<std::vector<int32_t>>> offeredCopies()
    {
        CObjRoleCard browser;
        const size_t playthroughs = size_t(kNewGameOptionCounts[PAGE_PLAYTHROUGH]);
        const size_t difficulties = size_t(kNewGameOptionCounts[PAGE_DIFFICULTY]);
        std::vector<std::vector<std::vector<int32_t>>> copies(playthroughs,
                                                              std::vector<std::vector<int32_t>>(difficulties));
        for (size_t p = 0; p < copies.size(); ++p)
            for (size_t d = 0; d < copies[p].size(); ++d)
                for (int32_t i = 0; i < gameData.companionCount && gameData.CompanionList[i] > 0; ++i)
                    if (browser.isAvailableInPlaythrough(gameData.CompanionList[i], int32_t(p + 1), int32_t(d + 1)))
                        copies[p][d].push_back(gameData.CompanionList[i]);
        return copies;
    }

    std::unique_ptr<ScopedChdir> in_;
    std::unique_ptr<UiHarness> ui_;
    std::string savedRoot_;
    bool keepAsked_ = false;
};

TEST_F(EveryNewGame, EachLeadTheAnswersMakeIsSavedAndLoadedWithItsArtsAndPictures)
{
    const std::vector<Answer> answers = answersToPlay(everyAnswer(offeredCopies()));
    std::set<int32_t> playthroughs, difficulties, modes, legends, copies, talents;
    int women = 0;
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.text());
        if (answer.legend >= 0)
            srand(seedDrawing(answer.legend));
        const NewGameBranch branch = newGameBranch(answer.choices);
        keepAsked_ = branch != NewGameBranch::CompanionCopy;
        ui_->clock().armWatchdog(600000);
        setUpNewGameFrom(answer.choices);
        // The question took the key; its release is left.
        ASSERT_FALSE(keepAsked_);
        ASSERT_EQ(ui_->pendingEvents(), branch == NewGameBranch::CompanionCopy ? 0 : 1);
        ui_->runUntilIdle();
        if (answer.legend >= 0) {
            ASSERT_EQ(leadName(), kLegendNames[answer.legend]);
        }

        const RoleRecord made = *gameData.role(0);
        int writeError = 0;
        ASSERT_EQ(writeSaveSlot(1, false, &writeError), 0);
        ASSERT_EQ(loadGame(1, 0, 0), 0);
        ASSERT_EQ(std::memcmp(gameData.role(0), &made, sizeof made), 0);
        EXPECT_EQ(gameData.playthrough, uint32_t(answer.choices.playthroughIndex + 1));
        EXPECT_EQ(gameData.difficulty, answer.choices.difficultyIndex + 1);
        EXPECT_EQ(gameData.battleMode, answer.choices.battleModeIndex + 1);
        const std::vector<std::string> unnamed = leadArtsWithoutEntry();
        EXPECT_TRUE(unnamed.empty()) << unnamed.front();
        const std::vector<std::string> missing = missingLeadPictures();
        EXPECT_TRUE(missing.empty()) << "the demo lacks " << missing.front();

        playthroughs.insert(answer.choices.playthroughIndex);
        difficulties.insert(answer.choices.difficultyIndex);
        modes.insert(answer.choices.battleModeIndex);
        if (answer.legend >= 0)
            legends.insert(answer.legend);
        else if (answer.choices.chosenCompanion > 0)
            copies.insert(answer.choices.chosenCompanion);
        else
            talents.insert(answer.choices.sexIndex * kTalentCount + answer.choices.talentIndex);
        women += made[RoleField::Sex] != 0;
    }
    // Every option of every page was taken: all eight legends, both sexes
    // with every talent, both companions.
    EXPECT_EQ(playthroughs.size(), size_t(kNewGameOptionCounts[PAGE_PLAYTHROUGH]));
    EXPECT_EQ(difficulties.size(), size_t(kNewGameOptionCounts[PAGE_DIFFICULTY]));
    EXPECT_EQ(modes.size(), size_t(kNewGameOptionCounts[PAGE_BATTLE_MODE]));
    EXPECT_EQ(legends.size(), 8u);
    EXPECT_EQ(talents.size(), size_t(kNewGameOptionCounts[PAGE_SEX] * kTalentCount));
    EXPECT_EQ(copies, (std::set<int32_t>{56, 76}));
    EXPECT_GT(women, 0);
}

} // namespace
