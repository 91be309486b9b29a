// The computer in battle.
//
// One decision: BM_Decision40Arts runs selecteSkillAI and then
// selectAttackPosAI in its damage-estimating mode (1) for an enemy knowing 40
// fully trained arts of reach 8 and a square area of size 3, among 30 roles
// of the demo on open grass, the damage script a one-liner.  It reports
// "x_pass": the mean time of the two over the 8 ms pass of the event loop;
// the aim is below 1.
//
// The demo's bandit fight played by the computer: battle 1 of the demo
// folder (built into a temporary folder), every role computer-led, headless
// (no animation drawn, no wait waited), seeded.  BM_ComputerFight/<mode>
// reports its "ai_turns", "wall_ms", "real_ms" (its AI turns x 900 ms, the
// least time of a turn at battle speed 4, counted in the same run) and
// "x_real_time", real over wall; the aim is at least 100.
#include "../tests/runners/battle_run/battle_commands.h"
#include "base/headless_mode.h"
#include "base/zyr_exception.h"
#include "battle/ai/battle_ai.h"
#include "battle/bindings/battle_bindings.h"
#include "battle/bindings/battle_variables.h"
#include "battle/field/attack_area.h"
#include "battle/loop/enter_battle.h"
#include "bench_timing.h"
#include "demo_builder.h"
#include "files/file_services.h"
#include "files/pak_archive.h"
#include "files/settings.h"
#include "graphics/picture_id.h"
#include "script/script_runner.h"
#include "world/bindings/record_structs.h"
#include "world/bindings/script_bindings.h"
#include "world/maps/mode_switching.h"
#include "world/records/game_data.h"
#include "world/records/resource_loader.h"
#include "world/saves/save_game.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <unistd.h>

namespace {

constexpr double kPassNanoseconds = 8e6;
constexpr double kLeastTurnMs = 900; // 1300 - 100 x battle speed 4

void setUpScripts()
{
    initScriptBindings();
    bindIdleBattleVariables();
}

// The demo folder, built once into a temporary folder and entered, its new
// game loaded; the scripts bound as the program binds them.
void enterDemo()
{
    static const bool ready = [] {
        namespace fs = std::filesystem;
        std::string root = (fs::temp_directory_path() / "mirel-bench-ai-XXXXXX").string();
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
        scriptSetUpHook = setUpScripts;
        registerBattleScriptFunctions();
        battleRoleMembers = battleRoleMemberTable;
        loadResourceFiles();
        RefreshRate = 60;
        BattleSpeed = 4;
        AutoSaveReplay = 0;
        headlessMode = true;
        return true;
    }();
    benchmark::DoNotOptimize(ready);
    loadGame(0, 1, 1);
}

void BM_Decision40Arts(benchmark::State& state)
{
    enterDemo();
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
    std::unique_ptr<CObjBattle> field(new CObjBattle(0));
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

} // namespace
