// The viewer's child forms: one entry per form the main menu opens, in one
// table that the forms fill with the function that makes them.  An entry
// without a form leaves its menu command disabled.
#pragma once

#include <QString>

#include <functional>

class QWidget;
class TfrmMain;

enum class FormId {
    RenWu,     // 武林传奇
    TianFu,    // 人物天赋
    MiJi,      // 武功秘籍
    ZhuangBei, // 神兵宝甲
    Yao,       // 灵丹妙药
    AnQi,      // 伤人暗器
    Shop,      // 商店出售
    Magic,     // 神功奇技
    Match,     // 武功配合
    ZhenFa,    // 阵法加成
    ZuHe,      // 组合大绝
    Talk,      // 剧情对话
    BaoDian,   // 琅寰宝典
    Sim,       // 武功模拟
};
inline constexpr int kFormCount = 14;

// Makes a form with the main window as its owner (not yet shown).
using FormFactory = std::function<QWidget*(TfrmMain& owner)>;

// The form that an entry opens, or an empty function.
FormFactory formFactory(FormId id);
// Puts a form into the table (tests put their own); an empty function
// removes it.
void setFormFactory(FormId id, FormFactory factory);
