/*
 * Looks arts up in gameData; a price held as -5536 reads back as 60000.
 */
#include "battle/rules/art_records.h"

#include "world/records/game_data.h"

const SkillRecord* battleArt(int32_t art)
{
    return gameData.skill(art);
}

uint16_t artDamageKind(const SkillRecord& art)
{
    return uint16_t(art[SkillField::DamageKind]);
}
