// An action on screen: the actor turns to its target, the area is marked and
// its roles published to the scripts ("S攻击范围内的角色"), the actor strikes,
// then the effect plays on every cell of the area (or once over the screen)
// with its sound.  A replay seek and the headless mode skip only what is
// shown, heard and waited for: the state an action leaves is the same.
#include "battle/presentation/action_presentation.h"

#include "base/headless_mode.h"
#include "battle/battle_seams.h"
#include "battle/field/attack_area.h"
#include "battle/field/obj_battle.h"
#include "battle/presentation/action_animations.h"
#include "battle/rules/art_records.h"
#include "platform/audio.h"
#include "ui/widgets/obj_msgbox.h"
#include "world/records/game_data.h"

#include <memory>


namespace {

constexpr int32_t kSounds = 52;
constexpr int32_t kPoisonEffect = 30;
constexpr int32_t kDetoxEffect = 36;

} // namespace

ActionPresentation actionPresentation(const attack_info& c)
{
    ActionPresentation shown;
    switch (c.command) {
    case CMD_ATTACK:
        if (const SkillRecord* art = battleArt(c.art)) {
            shown.kind = (*art)[SkillField::Kind];
            shown.effect = (*art)[SkillField::EffectNumber];
            shown.sound = shown.effect <= kSounds ? shown.effect : shown.effect % kSounds + 1;
        }
        break;
    case CMD_POISON:
        shown.effect = shown.sound = kPoisonEffect;
        break;
    case CMD_DETOX:
        shown.effect = shown.sound = kDetoxEffect;
        break;
    case CMD_HIDDEN_WEAPON:
        if (const ItemRecord* item = gameData.item(c.item))
            shown.effect = shown.sound = (*item)[ItemField::Animation];
        break;
    default:
        break;
    }
    if (shown.effect >= kLargeEffectFirst)
        shown.sound = (shown.effect - kLargeEffectFirst) % kSounds + 1;
    return shown;
}

void CObjBattle::playActionAnimation(const attack_info& c, int32_t areaType, int32_t areaSize)
{
    const bool shown = !showingSkipped() && !(playback && playbackState.seeking);
    const int32_t before = uiState;
    uiState = BATTLE_UI_ANIMATION;
    CBattleRole* actor = roleAt(c.actor);
    uint8_t direction = 0;
    if (actor) {
        direction = actor->directionTo(c.targetX, c.targetY);
        if (direction <= 3)
            actor->facing = direction;
        else
            direction = actor->facing;
    }
    if (areaType < 0 || areaSize < 0)
        computeCommandArea(c, areaMask);
    else
        computeAttackArea(c.actor, c.targetX, c.targetY, areaType, areaSize, c.extraArea, areaMask);
    rolesInArea.clear();
    for (int32_t cell = 0; cell < kBattleCells; ++cell)
        if (areaMask[cell] && cellRoles[cell] >= 0)
            rolesInArea[double(cellRoles[cell])] = 0;

    const ActionPresentation how = actionPresentation(c);
    showArtBanner(c);
    std::unique_ptr<CObjRoleActionAni> strike;
    int32_t placed = 0;
    if (shown && actor) {
        // The actor leaves the pre-drawn map while it strikes: the strike's
        // frames play over a still picture of the field without it.  It comes
        // back facing its target, and the effects play over that picture.
        // A role whose frames cannot be read strikes without them.
        strike = std::make_unique<CObjRoleActionAni>(actor->roleNumber);
        placeRoleSprite(actor->battleIndex, false, nullptr);
        walkingRole = actor->battleIndex;
        freezeView();
        strike->playAndWait(actor->x, actor->y, direction, how.kind);
        walkingRole = -1;
        placeRoleSprite(actor->battleIndex, true, nullptr);
        freezeView();
    }
    showProgress = false;
    deleteEffectAnimations();
    if (shown) {
        if (how.effect >= kLargeEffectFirst) {
            CObjSkillAni* effect = new CObjSkillAni(how.effect);
            effectAnimations.push_back(effect);
            effect->placeAtCell(0, 0);
        } else {
            for (int32_t y = 0; y < kBattleGridSize; ++y)
                for (int32_t x = 0; x < kBattleGridSize; ++x)
                    if (areaMask[battleCell(x, y)]) {
                        CObjSkillAni* effect = new CObjSkillAni(how.effect);
                        effectAnimations.push_back(effect);
                        effect->placeAtCell(x, y);
                    }
        }
        placed = int32_t(effectAnimations.size());
        playSoundEffect(how.sound);
        if (!effectAnimations.empty())
            static_cast<CObjAnimation*>(effectAnimations.front())->waitUntilDone();
    }
    if (actionShownObserver)
        actionShownObserver(how, placed);
    deleteEffectAnimations();
    if (shown) {
        delete frozenScreen;
        frozenScreen = nullptr;
        frozenScreenShown = false;
        if (battleLog)
            battleLog->set_visible(false);
        invalidate();
    }
    showProgress = true;
    clearAreaMask(areaMask);
    uiState = before;
}
