// The main menu's functions by name.  The picture menu's buttons carry these
// numbers (button n runs function n + 1) and its hot keys open them; the text
// menu's submenus run the same functions, and a few of their own that have no
// button (numbered from 101).
#pragma once

#include <cstdint>

namespace MenuFunction {
enum : int32_t {
    None = 0, // no function open
    Heal = 1, // 医疗
    Detox = 2, // 解毒
    Equipment = 3, // 装备: the party's equipment view
    SkillEquip = 4, // 运功
    LevelUp = 5, // 吐纳
    DismissAll = 6, // 孤身: every companion leaves
    Summon = 7, // 传书: a companion at home comes back
    Status = 8, // 详细: the selected member's status pages
    AssignPoints = 9, // 练体
    Rest = 10, // 休养: the selected member goes home
    Settings = 11, // 设置
    Carriage = 12, // 马车
    Tasks = 13, // 任务
    Legends = 14, // 传奇: the legend list
    Companions = 15, // 绛霓: the 绛霓 companions
    Ktv = 16, // 点歌: the music request panel, CObjPanelKTV
    Arena = 17, // 对战
    Replays = 18, // 录像
    Save = 19, // 存档
    Load = 20, // 读档
    Title = 21, // 初始: back to the title
    Quit = 22, // 离开
    Help = 23, // 帮助
    StoryItems = 24, // 重要: the bag's first category; the five run in bag order
    Weapons = 25, // 兵甲
    Books = 26, // 秘笈
    Medicines = 27, // 丹药
    HiddenWeapons = 28, // 暗器

    // The text menu's own.
    FullScreen = 101, // 全屏: full screen or window
    Credits = 102, // 作者
    MemberOrder = 103, // 排兵布阵
    SendHome = 104, // 回家调养: the members the player chooses go home
};

// The two runs of function numbers, first to last: those with a picture-menu
// button and the text menu's own.  A new function goes inside one of them.
constexpr int32_t FirstButtonFunction = Heal;
constexpr int32_t LastButtonFunction = HiddenWeapons;
constexpr int32_t FirstTextMenuFunction = FullScreen;
constexpr int32_t LastTextMenuFunction = SendHome;
}

// The bag category of an item function (StoryItems .. HiddenWeapons): 0 to 4.
constexpr int32_t bagCategoryOf(int32_t function)
{
    return function - MenuFunction::StoryItems;
}
// The item function of a bag category.
constexpr int32_t itemFunctionOf(int32_t category)
{
    return MenuFunction::StoryItems + category;
}
constexpr bool isItemFunction(int32_t function)
{
    return function >= MenuFunction::StoryItems && function <= MenuFunction::HiddenWeapons;
}
