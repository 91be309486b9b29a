// A computer-led role's turn: the decision, the least time the turn stays on
// screen at the battle's speed (a key cuts it short), and the dispatch; and
// the player's choice of who the computer plays, and how.
#include "battle/ai/battle_ai.h"

#include "base/headless_mode.h"
#include "base/log.h"
#include "battle/ai/obj_set_ai_dlg.h"
#include "battle/commands/command_dispatch.h"
#include "battle/field/obj_battle.h"
#include "battle/screens/battle_menus.h"
#include "battle/screens/mini_status_page.h"
#include "files/settings.h"
#include "platform/sdl_platform.h"
#include "ui/loop/frame_render.h"
#include "ui/widgets/message_services.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_menu.h"
#include "world/bindings/script_skills.h"
#include "world/records/game_data.h"

namespace {

// The turn lasts 1300 - 100 * BattleSpeed ms: at speed 5 that is 800, and a decision that took 200
// leaves a wait of 600.
constexpr int32_t kTurnBaseMs = 1300;
constexpr int32_t kTurnMsPerSpeed = 100;
constexpr int32_t kMenuX = 80;
constexpr int32_t kMenuY = 20;
constexpr int32_t kSecondMenuGap = 90;

const char* const kModeLabels[] = {"手动操作", "运筹帷幄", "破釜沉舟", "孤注一掷", "韬光养晦", "走为上计"};
const char* const kModeHelp[] = {"玩家手动操作",
                                 "自动攻击，会用防功，会吃药，会用医疗",
                                 "自动攻击，会用防功，不吃药，不用医疗",
                                 "自动攻击，不用防功，不吃药，不用医疗",
                                 "一直休息，不移动",
                                 "逃离敌人，不攻击，会用防功，不吃药，不用医疗"};

// Index into both text tables, which must keep the same order. The default mode reads as balanced;
// a value outside balanced to fleeing gives entry 0, manual play.
int32_t modeTextIndex(int32_t mode)
{
    if (mode == AI_AS_DEFAULT)
        mode = AI_BALANCED;
    return mode >= AI_BALANCED && mode <= AI_FLEEING ? mode - 1 : 0;
}

// Hides and disables the cancel button however the turn ends.
class CancelButtonShown {
public:
    // With show false the button is left as it is here, but the destructor still hides it. A null
    // button is accepted.
    CancelButtonShown(CObjButton* button, bool show) : button_(button)
    {
        if (button_ && show) {
            button_->set_visible(true);
            button_->set_enabled(true);
        }
    }
    ~CancelButtonShown()
    {
        if (button_) {
            button_->set_visible(false);
            button_->set_enabled(false);
        }
    }
    CancelButtonShown(const CancelButtonShown&) = delete;
    CancelButtonShown& operator=(const CancelButtonShown&) = delete;

private:
    CObjButton* button_;
};

} // namespace

const char* aiModeLabel(int32_t mode)
{
    return kModeLabels[modeTextIndex(mode)];
}

const char* aiModeHelp(int32_t mode)
{
    return kModeHelp[modeTextIndex(mode)];
}

// Decides first and waits afterwards, so that the thinking time counts towards the turn's time on
// screen, then carries the command out. Does nothing once the battle has a result or when there is
// no role for i.
void CObjBattle::runAITurn(int16_t i)
{
    CBattleRole* role = roleAt(i);
    if (result != 0 || !role)
        return;
    // The page goes at the end of the wait, or with an exception.
    const StatusPageGone pageGone{actorStatusPage};
    if (!showingSkipped()) {
        // The actor's page, drawn at once.
        delete actorStatusPage;
        actorStatusPage = new CObjMiniStatusPage(i, this);
        actorStatusPage->place(0, 1);
        renderFrame();
    }
    // Taken after the page is drawn, so the time for drawing does not shorten the wait.
    const uint32_t started = getTicks();
    // Lives to the end of the function, so the button stays up through the dispatch too and goes
    // on an early return or an exception.
    CancelButtonShown button(cancelAutoButton, !role->isNpc);

    attack_info command(i);
    command.extraArea = uint8_t(role->extraAttackArea);
    const RoleRecord* record = gameData.role(role->roleNumber);
    command.attacksTwice = record ? uint8_t((*record)[RoleField::DoubleAttack]) : 0;
    selecteSkillAI(*this, command);

    // The unsigned difference stays right when the tick counter wraps; the signed 64-bit result
    // may go negative after a slow decision, and then there is no wait.
    const int64_t wait = int64_t(kTurnBaseMs) - kTurnMsPerSpeed * int64_t(BattleSpeed) -
                         int64_t(uint32_t(getTicks() - started));
    if (wait > 0)
        waitForKey(true, int32_t(wait));
    // The page goes before the command runs. The pointer is cleared because the next turn deletes
    // whatever it holds.
    delete actorStatusPage;
    actorStatusPage = nullptr;

    if (command.command < 0) {
        logWarning("警告：AI没有选择正确的战斗指令。\n");
        return;
    }
    battleRoleAIControl(command);
    // The second strike repeats the same command without a new decision. The role must still be
    // alive after the first, and special skills strike once.
    if (role->alive && command.attacksTwice == 1 && command.command == CMD_ATTACK) {
        command.attackIndex = 1;
        if (!isSpecialSkill(command.art))
            battleRoleAIControl(command);
    }
}

// The first menu picks the scope: everyone, this role, or the policy dialog. The first two lead to
// a second menu of modes.
void CObjBattle::chooseAutoMode(int16_t i)
{
    static const char* const kScopes[] = {"全体&A", "自身&S", "方针&D"};
    static const char* const kModes[] = {"运筹帷幄&A", "破釜沉舟&S", "孤注一掷&D", "韬光养晦&F", "走为上计&Z"};
    CObjMenu* scope = new CObjMenu(3, kScopes, nullptr, nullptr, nullptr);
    scope->set_position(kMenuX, kMenuY);
    dressBattleMenu(*scope);
    scope->closeAfterRun = false;
    const int32_t chosen = scope->show(true, false, true);
    // The scope menu starts at x 80, so adding 90 to its width leaves a gap of 10: a width of 100
    // ends at 180 and the second menu starts at 190.
    const int32_t secondX = int32_t(scope->getWidth()) + kSecondMenuGap;
    if (chosen == 0 || chosen == 1) {
        const char* help[5];
        // Entry k stands for mode k + 2, here and where the choice is stored, so kModes must keep
        // the order of the mode numbers.
        for (int k = 0; k < 5; ++k)
            help[k] = aiModeHelp(k + 2);
        CObjMenu* modes = new CObjMenu(5, kModes, help, nullptr, nullptr);
        modes->set_position(secondX, kMenuY);
        dressBattleMenu(*modes);
        const int32_t k = modes->show(true, false, true);
        // A result outside the five entries leaves the settings unchanged.
        if (k >= 0 && k < 5) {
            if (chosen == 0)
                autoBattleAi = uint8_t(k + 2);
            else if (CBattleRole* role = roleAt(i))
                role->aiType = uint8_t(k + 2);
        }
        delete modes;
    } else if (chosen == 2) {
        CObjSetAIDlg* dialog = new CObjSetAIDlg();
        dialog->run(secondX, kMenuY);
        delete dialog;
    }
    delete scope;
}
