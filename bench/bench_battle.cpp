// The battle's hot paths.
//
// Attack areas: the computer scores thousands of candidate cells per decision,
// marking an area for each, so BM_MarkArea runs markAreaCells for every area
// type at sizes 3 and 8 around a cell of the middle of the grid and reports
// "x_memcpy": its fastest call divided by the fastest memcpy of a cell mask
// (4096 bytes), both measured in this run as the best of batches of calls (a
// single 4 KB copy is too short to time alone).  The aim is below 10.
//
// A whole battle in the headless mode: battle 1 of the demo folder (built
// into a temporary folder), the lead fighting the bandits, seeded, each role
// stepping one cell and applying its (empty) effects every action, so that it
// runs to its round limit (151 turn-based rounds, or a role's 301st turn in
// half-real-time).  BM_HeadlessBattle/<mode> reports "nominal_ms", the time
// its waits would have taken on the screen at battle speed 4 (the walks and
// the half-real-time ticks), "wall_ms" and "x_real_time", nominal over wall;
// the aim is at least 100.  BM_NextActor30 (the turn-based choice among 30
// roles, the demo's 计算行动值 included) and BM_Tick142 (one half-real-time
// tick over 142 roles) report "x_pass": their mean time over the 8 ms pass of
// the event loop.
//
// Commands: BM_HitTenReceivers (one hit whose square reaches ten enemies,
// the damage script one line), BM_ApplyEffects100 (an apply over 100 roles,
// each with an HP change) and BM_ChooseArt40 (the on-the-spot art choice
// among 40 fully trained arts of every area shape, reach 8, size 3) report
// "x_pass" as well; the aim is below a quarter.
//
// The computer in battle.  BM_Decision40Arts runs selecteSkillAI and then
// selectAttackPosAI in its damage-estimating mode (1) for an enemy knowing 40
// fully trained arts of reach 8 and a square area of size 3, among 30 roles
// of the demo on open grass, the damage script a one-liner; "x_pass" is their
// mean time over the 8 ms pass, the aim below 1.  BM_ComputerFight/<mode>
// plays the demo's bandit fight with every role computer-led, headless,
// seeded, and reports its "ai_turns", "wall_ms", "real_ms" (its AI turns x
// 900 ms, the least time of a turn at battle speed 4, counted in the same
// run) and "x_real_time", real over wall; the aim is at least 100.
//
// The battle view (drawing a frame, placing a figure, the whole-map
// pictures): see the section at the end.
#include "game/engine_hooks.h"
#include "battle/battle_seams.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/rules/art_records.h"
#include "bench_blit_baseline.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "ui/loop/frame_render.h"
#include "ui/objects/ui_messages.h"
#include "ui/objects/zyr_object.h"
#include "world/bindings/script_skills.h"

#include "../tests/runners/battle_run/battle_commands.h"
#include "base/headless_mode.h"
#include "files/file_services.h"
#include "battle/ai/battle_ai.h"
#include "base/zyr_exception.h"
#include "battle/bindings/battle_variables.h"
#include "battle/loop/enter_battle.h"
#include "bench_timing.h"
#include "demo_builder.h"
#include "files/pak_archive.h"
#include "files/settings.h"
#include "graphics/picture_id.h"
#include "script/script_runner.h"
#include "script/velt_builtins.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"
#include "world/saves/save_game.h"

#include <benchmark/benchmark.h>

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <iterator>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaskBytes = 4096;
constexpr int kBatch = 64;

// Nanoseconds of one memcpy of a cell mask (best batch of many).
double maskCopyNanoseconds()
{
    static const double best = [] {
        std::vector<uint8_t> from(kMaskBytes, 1), to(kMaskBytes);
        return fastestNanoseconds(
                   2000,
                   [&] {
                       for (int i = 0; i < kBatch; ++i) {
                           std::memcpy(to.data(), from.data(), kMaskBytes);
                           benchmark::DoNotOptimize(to.data());
                           benchmark::ClobberMemory();
                       }
                   },
                   20) /
               kBatch;
    }();
    return best;
}

void BM_MaskCopy(benchmark::State& state)
{
    std::vector<uint8_t> from(kMaskBytes, 1), to(kMaskBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kMaskBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns"] = maskCopyNanoseconds();
}
BENCHMARK(BM_MaskCopy);

// Arguments: area type, size.  Turned types face right.
void BM_MarkArea(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0));
    const int32_t size = int32_t(state.range(1));
    std::vector<uint8_t> mask(kMaskBytes);
    const double fastest = fastestIterationNanoseconds(state, [&] {
        for (int i = 0; i < kBatch; ++i) {
            markAreaCells(nullptr, 32, 30 + i % 4, type, size, 1, 0, mask.data());
            benchmark::DoNotOptimize(mask.data());
        }
    });
    state.counters["x_memcpy"] = fastest / kBatch / maskCopyNanoseconds();
}
BENCHMARK(BM_MarkArea)->ArgsProduct({benchmark::CreateDenseRange(0, 15, 1), {3, 8}});

} // namespace

namespace {

// The event loop's pass.
constexpr double kPassNanoseconds = 8e6;

// The demo folder, built once into a temporary folder and entered, its new
// game loaded; the scripts bound as the program binds them.
void enterDemo()
{
    static const bool ready = [] {
        namespace fs = std::filesystem;
        std::string root = (fs::temp_directory_path() / "mirel-bench-battle-XXXXXX").string();
        if (!mkdtemp(root.data()))
            abort();
        buildDemoData(MIREL_DEMO_SOURCES, root);
        if (chdir(root.c_str()) != 0)
            abort();
        resetSettingsGlobals();
        PackSet = new CPakArchive();
        PackSet->open("pak/pak.txt");
        pictureTables = PictureTables{&gameData.WorldMapPictures, &gameData.ScenePictures, &gameData.BattlePictures,
                                      &gameData.EffectPictures, nullptr};
        scriptRoot = "mirel/velt/";
        installBattleScripting();
        loadResourceFiles();
        loadGame(0, 1, 1);
        RefreshRate = 60;
        BattleSpeed = 4;
        AutoSaveReplay = 0;
        headlessMode = true;
        return true;
    }();
    benchmark::DoNotOptimize(ready);
}

// Argument: the battle mode (1 turn-based, 2 half-real-time).
void BM_HeadlessBattle(benchmark::State& state)
{
    enterDemo();
    gameData.battleMode = int32_t(state.range(0));
    BattleRecord& record = gameData.BattleTable[1];
    record[BattleField::PlayerFirst] = 0; // the lead fights
    battleCommandSource = battle_commands::source({});
    double nominal = 0, wall = 0;
    int64_t battles = 0;
    try {
        for (auto _ : state) {
            srand(5);
            nominalWaitMs = 0;
            const double start = nowNanoseconds();
            enterBattle(1, 1, 0);
            wall += nowNanoseconds() - start;
            nominal += double(nominalWaitMs) * 1e6;
            ++battles;
        }
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    battleCommandSource = nullptr;
    if (battles == 0)
        return;
    state.counters["rounds"] = lastBattleRounds;
    state.counters["nominal_ms"] = nominal / double(battles) / 1e6;
    state.counters["wall_ms"] = wall / double(battles) / 1e6;
    state.counters["x_real_time"] = nominal / wall;
}
BENCHMARK(BM_HeadlessBattle)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A field of battle 0 (open grass) with n roles of the demo on both sides,
// its variables bound, running in the battle place.
std::unique_ptr<CObjBattle> crowdedField(int n)
{
    enterDemo();
    std::unique_ptr<CObjBattle> field(new CObjBattle(int16_t(0)));
    currentBattle = field.get();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    const int16_t demoRoles[] = {0, 1, 2, 3, 4, 5, 6, 56, 76};
    for (int i = 0; i < n; ++i)
        field->addRole(demoRoles[i % 9], i % 2 != 0, 2 + (i % 60), 2 + i / 60 * 4, true, false);
    field->bindBattleVariables();
    return field;
}

void BM_NextActor30(benchmark::State& state)
{
    gameData.battleMode = 1;
    std::unique_ptr<CObjBattle> field = crowdedField(30);
    double mean = 0;
    try {
        mean = meanNanoseconds(state, [&] { benchmark::DoNotOptimize(field->nextActor()); });
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    currentBattle = nullptr;
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_NextActor30);

void BM_Tick142(benchmark::State& state)
{
    gameData.battleMode = 2;
    std::unique_ptr<CObjBattle> field = crowdedField(142);
    field->tickThreshold = INT32_MAX;
    for (CBattleRole* role : field->roles)
        role->actionValue = 40;
    const double mean = meanNanoseconds(state, [&] {
        if (field->roles[0]->timeSlice > 1000000)
            for (CBattleRole* role : field->roles)
                role->timeSlice = 0;
        benchmark::DoNotOptimize(field->halfRealTimeTick());
    });
    currentBattle = nullptr;
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_Tick142);

// ---------------------------------------------------------------------------
// Commands

// Replaces a script of the demo for as long as it lives (name GBK).
class ScriptSwap {
public:
    ScriptSwap(const std::string& name, const std::string& text) : path_("mirel/velt/" + name + ".velt")
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream old;
        old << in.rdbuf();
        old_ = old.str();
        std::ofstream(path_, std::ios::binary) << text;
        resetScriptState();
    }
    ~ScriptSwap()
    {
        std::ofstream(path_, std::ios::binary) << old_;
        resetScriptState();
    }

private:
    std::string path_;
    std::string old_;
};

void BM_HitTenReceivers(benchmark::State& state)
{
    enterDemo();
    gameData.battleMode = 1;
    ScriptSwap damage("计算攻击伤害", "#伤 <-- ?S角色受伤资料($参数2)\n$伤.生命变化 <-- -1\n");
    std::unique_ptr<CObjBattle> field(new CObjBattle(int16_t(0)));
    currentBattle = field.get();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    const int16_t actor = field->addRole(3, false, 20, 20, true, false);
    for (int i = 0; i < 10; ++i)
        field->addRole(int16_t(i % 2 ? 5 : 4), true, 19 + i % 5, 21 + i / 5, true, false);
    field->bindBattleVariables();
    SkillRecord& art = gameData.SkillTable[9];
    const SkillRecord saved = art;
    art[SkillField::AreaType] = AREA_SQUARE;
    art[SkillField::AreaSize] = 2;
    attack_info hit(actor);
    hit.command = CMD_ATTACK;
    hit.art = 9;
    hit.level = 9;
    hit.targetX = 20;
    hit.targetY = 21;
    hit.singleHit = 1;
    double mean = 0;
    try {
        mean = meanNanoseconds(state, [&] {
            gameData.role(4)->field[RoleField::Life] = 500;
            gameData.role(5)->field[RoleField::Life] = 500;
            field->roles[size_t(actor)]->charge = 0;
            field->attackHit(hit);
        });
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    art = saved;
    field.reset();
    currentBattle = nullptr;
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_HitTenReceivers);

void BM_ApplyEffects100(benchmark::State& state)
{
    gameData.battleMode = 1;
    std::unique_ptr<CObjBattle> field = crowdedField(100);
    int16_t change = -1;
    const double mean = meanNanoseconds(state, [&] {
        for (CBattleRole* role : field->roles)
            role->actionEffect.hpChange = change;
        change = int16_t(-change);
        field->applyActionEffects(-1, false, true);
    });
    currentBattle = nullptr;
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_ApplyEffects100);

void BM_ChooseArt40(benchmark::State& state)
{
    gameData.battleMode = 1;
    std::unique_ptr<CObjBattle> field = crowdedField(2);
    const int32_t slots = gameData.maxArtsPerRole;
    gameData.maxArtsPerRole = kLearnedArtSlots;
    RoleRecord& role = *gameData.role(field->roles[0]->roleNumber);
    const RoleRecord savedRole = role;
    std::vector<SkillRecord> savedArts;
    for (int i = 0; i < kLearnedArtSlots; ++i) {
        SkillRecord& art = gameData.SkillTable[100 + i];
        savedArts.push_back(art);
        art[SkillField::Kind] = ArtKind::Fist;
        art[SkillField::DamageKind] = 0;
        art[SkillField::AreaType] = int16_t(i % 16);
        art[SkillField::AreaSize] = 3;
        art[SkillField::MoveDistance] = 8;
        art[SkillField::Power] = int16_t(10 + i);
        role[RoleField::ArtFirst + i] = int16_t(100 + i);
        role[RoleField::ArtExperienceFirst + i] = 900;
    }
    const CBattleRole& target = *field->roles[1];
    double mean = 0;
    mean = meanNanoseconds(state, [&] {
        attack_info command(0);
        command.command = CMD_ATTACK;
        benchmark::DoNotOptimize(field->chooseArtAgainst(command, target.x + 6, target.y + 3));
    });
    role = savedRole;
    for (int i = 0; i < kLearnedArtSlots; ++i)
        gameData.SkillTable[100 + i] = savedArts[size_t(i)];
    gameData.maxArtsPerRole = slots;
    currentBattle = nullptr;
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_ChooseArt40);

// The computer: one decision among 30 roles, and the bandit fight it plays.
constexpr double kLeastTurnMs = 900; // 1300 - 100 x battle speed 4

void BM_Decision40Arts(benchmark::State& state)
{
    enterDemo();
    loadGame(0, 1, 1);
    // The one-line damage script in place of the demo's (put back afterwards).
    const char* const damageScript = "mirel/velt/计算攻击伤害.velt";
    std::string demoScript;
    {
        std::ifstream in(damageScript, std::ios::binary);
        demoScript.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream(damageScript, std::ios::binary) << "&结果 <-- {0: 20}\n";
    clearParserCache();
    clearFileExistsCache();
    gameData.maxArtsPerRole = kLearnedArtSlots;
    constexpr int kFirstArt = 300;
    RoleRecord& thinker = gameData.RoleTable[90];
    thinker = gameData.RoleTable[6];
    for (int k = 0; k < kLearnedArtSlots; ++k) {
        SkillRecord& art = gameData.SkillTable[kFirstArt + k];
        art = SkillRecord{};
        art[SkillField::Kind] = int16_t(1 + k % 4);
        art[SkillField::AreaType] = AREA_SQUARE;
        art[SkillField::AreaSize] = 3;
        art[SkillField::MoveDistance] = 8;
        art[SkillField::Power] = int16_t(40 + k);
        thinker[RoleField::ArtFirst + k] = int16_t(kFirstArt + k);
        thinker[RoleField::ArtExperienceFirst + k] = 900;
    }
    std::unique_ptr<CObjBattle> field(new CObjBattle(int16_t(0)));
    currentBattle = field.get();
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    const int16_t demoRoles[] = {0, 1, 2, 3, 4, 56, 76, 63};
    const int16_t actor = field->addRole(90, true, 30, 30, true, false);
    field->roleAt(actor)->totalMoveSteps = 4;
    for (int i = 1; i < 30; ++i) {
        const bool enemy = i % 3 == 0;
        field->addRole(enemy ? 6 : demoRoles[i % 8], enemy, 20 + (i * 7) % 24, 18 + (i * 5) % 24, true, false);
    }
    field->bindBattleVariables();
    double mean = 0;
    try {
        mean = meanNanoseconds(state, [&] {
            attack_info decided(actor);
            selecteSkillAI(*field, decided);
            attack_info placed(actor);
            placed.command = CMD_ATTACK;
            placed.art = kFirstArt + 39;
            placed.level = 9;
            benchmark::DoNotOptimize(selectAttackPosAI(*field, placed, AI_ESTIMATE_DAMAGE));
            benchmark::DoNotOptimize(decided.command);
        });
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    currentBattle = nullptr;
    std::ofstream(damageScript, std::ios::binary) << demoScript;
    clearParserCache();
    clearFileExistsCache();
    state.counters["x_pass"] = mean / kPassNanoseconds;
}
BENCHMARK(BM_Decision40Arts)->Unit(benchmark::kMillisecond);

// Argument: the battle mode (1 turn-based, 2 half-real-time).
void BM_ComputerFight(benchmark::State& state)
{
    enterDemo();
    loadGame(0, 1, 1);
    gameData.battleMode = int32_t(state.range(0));
    BattleRecord& record = gameData.BattleTable[1];
    record[BattleField::PlayerFirst] = 0; // the lead fights
    int64_t turns = 0;
    const BattleCommandSource computer = battle_commands::source({}, false, true);
    battleCommandSource = [&](CObjBattle& field, int16_t actor) {
        ++turns;
        return computer(field, actor);
    };
    double wall = 0;
    int64_t battles = 0;
    try {
        for (auto _ : state) {
            // Every fight from the new game: the last one left its dead.
            loadGame(0, 1, 1);
            gameData.battleMode = int32_t(state.range(0));
            gameData.BattleTable[1][BattleField::PlayerFirst] = 0;
            srand(5);
            const double start = nowNanoseconds();
            enterBattle(1, 1, 0);
            wall += nowNanoseconds() - start;
            ++battles;
        }
    } catch (const ZYR_Exception& e) {
        state.SkipWithError(e.message());
    }
    battleCommandSource = nullptr;
    if (battles == 0)
        return;
    const double real = double(turns) * kLeastTurnMs * 1e6;
    state.counters["rounds"] = lastBattleRounds;
    state.counters["ai_turns"] = double(turns) / double(battles);
    state.counters["wall_ms"] = wall / double(battles) / 1e6;
    state.counters["real_ms"] = real / double(battles) / 1e6;
    state.counters["x_real_time"] = real / wall;
}
BENCHMARK(BM_ComputerFight)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The battle view.  BM_DrawViewBusy draws one frame in the busiest state: an
// attack choice on the demo's battle map 1 with a square area of size 3
// around the target, 40 roles around the view centre with their life bars,
// the hit rates over the receivers already asked (cached), the
// half-real-time bar with every head; the aim is below 2 ms.
// BM_PlaceRoleSprite erases a role in the middle of the crowd from the
// whole-map picture and puts it back; BM_SetupPictures builds the whole-map
// pictures of the map (turn-based: no bar pictures).  Each reports "x_blit",
// its time as a multiple of a plain opaque 640 x 480 blit onto the screen
// measured in the same run, and "us".

// SDL's dummy video, the window surface, an object tree with a screen root
// and the fonts; then the demo entered.
void enterDemoWithScreen()
{
    static const bool ready = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE);
        TTF_Init();
        init_object_manager();
        for (uint8_t& shown : layerShown)
            shown = 1;
        ScreenSurface = createScreenSurface(640, 480, 0);
        ScreenRoot = new ZYR_Object(KIND_SCREEN_ROOT, nullptr);
        return true;
    }();
    benchmark::DoNotOptimize(ready);
    enterDemo();
    OpenGL = 0;
    ShowFPS = 0;
}

double screenBlitNanoseconds()
{
    static const double best = plainBlitNanoseconds(ScreenSurface->getSDLSurface());
    return best;
}

template <typename Step>
void measureAgainstBlit(benchmark::State& state, Step step)
{
    const double blit = screenBlitNanoseconds();
    const double each = fastestIterationNanoseconds(state, step);
    state.counters["x_blit"] = each / blit;
    state.counters["us"] = each / 1000.0;
}

// A harming art of the demo that is not special, -1 none.
int16_t harmingArt()
{
    for (uint32_t a = 1; a < gameData.skillCount; ++a)
        if (const SkillRecord* art = battleArt(int32_t(a)); art && artHarms(*art) && !isSpecialSkill(int(a)))
            return int16_t(a);
    return -1;
}

// The field of the demo's battle 1 in the busiest state (the field is the
// running battle until it is deleted).
std::unique_ptr<CObjBattle> busyField(int32_t mode)
{
    gameData.battleMode = mode;
    gameData.GameStateWords[StateWord::currentPlace] = Place::Battle;
    auto field = std::make_unique<CObjBattle>(int16_t(1));
    currentBattle = field.get();
    for (int k = 0; k < 40; ++k) {
        const int16_t number = int16_t(k % 8);
        if (RoleRecord* record = gameData.role(number))
            (*record)[RoleField::Life] = int16_t((*record)[RoleField::MaxLife] * (k % 5 + 1) / 5);
        field->addRole(number, k % 2 == 1, 26 + k % 8, 28 + k / 8, k % 2 == 1, false);
    }
    field->rebuildRoleGrid();
    for (size_t i = 0; i < field->roles.size(); ++i)
        field->roles[i]->timeSlice = int32_t(i * 23 % 1000);
    field->tickThreshold = 1000;
    field->showProgress = true;
    ShowLifeBar = 1;
    ShowHitRate = 1;
    ShowGridOnBField = 0;
    ObstacleTransparent = 0;
    field->setupPictures();
    field->viewX = 30;
    field->viewY = 30;
    field->currentActor = 0;
    field->uiState = BATTLE_UI_ATTACK_TARGET;
    field->targetCellX = 30;
    field->targetCellY = 30;
    field->targetTeam = 1;
    field->computeAttackArea(0, 30, 30, AREA_SQUARE, 3, 0, nullptr);
    attack_info command(0);
    command.command = CMD_ATTACK;
    command.art = harmingArt();
    command.level = 9;
    field->previewCommand = command;
    field->previewHitsReady = true;
    field->hitRates.assign(field->roles.size(), 73);
    return field;
}

void BM_DrawViewBusy(benchmark::State& state)
{
    try {
        enterDemoWithScreen();
        std::unique_ptr<CObjBattle> field = busyField(2);
        if (field->previewCommand.art < 0)
            state.SkipWithError("the demo has no harming art");
        measureAgainstBlit(state, [&] { field->drawView(); });
        currentBattle = nullptr;
    } catch (const ZYR_Exception& e) {
        currentBattle = nullptr;
        state.SkipWithError(e.message());
    }
}
BENCHMARK(BM_DrawViewBusy);

void BM_PlaceRoleSprite(benchmark::State& state)
{
    try {
        enterDemoWithScreen();
        std::unique_ptr<CObjBattle> field = busyField(1);
        const int16_t middle = 20;
        measureAgainstBlit(state, [&] {
            field->placeRoleSprite(middle, false, nullptr);
            field->placeRoleSprite(middle, true, nullptr);
        });
        currentBattle = nullptr;
    } catch (const ZYR_Exception& e) {
        currentBattle = nullptr;
        state.SkipWithError(e.message());
    }
}
BENCHMARK(BM_PlaceRoleSprite);

void BM_SetupPictures(benchmark::State& state)
{
    try {
        enterDemoWithScreen();
        std::unique_ptr<CObjBattle> field = busyField(1);
        measureAgainstBlit(state, [&] { field->setupPictures(); });
        currentBattle = nullptr;
    } catch (const ZYR_Exception& e) {
        currentBattle = nullptr;
        state.SkipWithError(e.message());
    }
}
BENCHMARK(BM_SetupPictures)->Unit(benchmark::kMillisecond);

} // namespace
