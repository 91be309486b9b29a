// Every hook and rule query a battle calls by its name: the scripts a small
// game of the tests (and the replay playback's fuzz target) gives it.
#pragma once

inline constexpr const char* kBattleScriptNames[] = {
    "每场战斗开始前的处理", "每回合前的处理", "每回合后的处理", "每场战斗结束后的处理",
    "计算行动值", "角色行动前的处理", "计算总属性值", "角色行动后的处理",
    "攻击方是否触发双击", "攻击方是否触发暴击", "攻击方是否触发逆运经脉", "攻击方是否触发圣火心法",
    "攻击方是否触发无视装备", "是否触发先手反击", "计算攻击伤害", "战场上是否能吃药",
    "每次进攻前的处理", "每次进攻后的处理", "使用武功时的处理", "有人死亡时的处理",
    "是否触发附带的大绝", "休息", "蓄力", "解毒", "用毒", "医疗", "战斗中吃药", "用暗器",
    "计算所有人的总属性值", "使用物品",
};
