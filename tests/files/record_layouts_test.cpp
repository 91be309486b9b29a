// The record layouts: one declaration per record kind, walked by the text
// conversion, the save code and the script bindings.
#include "files/record_layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(RecordLayouts, NameTheMembersScriptsSee)
{
    struct Case {
        const RecordLayout* layout;
        int namedFields; // the members of the record's script structure
    };
    // Roles: 59 numbers, name, title and the learned arts; items: name,
    // description and fields 25-91; arts: name, fields 5-20 and ten single
    // fields; scenes: name and fields 6-25.
    const Case cases[] = {
        {&roleLayout, 62}, {&itemLayout, 69}, {&skillLayout, 27}, {&sceneLayout, 21},
        {&formationLayout, 17}, {&suitLayout, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout->recordName);
        int named = 0;
        for (const FieldSpec& spec : c.layout->fields)
            named += spec.name[0] != 0;
        EXPECT_EQ(named, c.namedFields);
    }
}

TEST(RecordLayouts, FindFieldsByNameAndIndex)
{
    struct Case {
        const RecordLayout* layout;
        const char* name;
        int first, width;
        FieldKind kind;
        FieldText text;
    };
    const Case cases[] = {
        {&roleLayout, "名字", RoleField::Name, 5, FieldKind::Text, FieldText::SaveBig5},
        {&roleLayout, "称号", RoleField::Title, 5, FieldKind::Text, FieldText::SaveBig5},
        {&roleLayout, "等级", RoleField::Level, 1, FieldKind::Number, FieldText::None},
        {&roleLayout, "所学技能", RoleField::ArtFirst, 40, FieldKind::NumberRun, FieldText::None},
        {&roleLayout, "快捷键3", 153, 1, FieldKind::Number, FieldText::None},
        {&itemLayout, "物品简介", ItemField::Description, 15, FieldKind::Text, FieldText::SaveBig5},
        {&itemLayout, "需用毒", 63, 1, FieldKind::Number, FieldText::None},
        {&itemLayout, "仅限人物2", 91, 1, FieldKind::Number, FieldText::None},
        {&skillLayout, "技能名", 0, 5, FieldKind::Text, FieldText::SaveBig5},
        {&skillLayout, "减内力", 87, 1, FieldKind::Number, FieldText::None},
        {&sceneLayout, "场景名", 1, 5, FieldKind::Text, FieldText::SaveBig5},
        {&sceneLayout, "跳转处2y", 25, 1, FieldKind::Number, FieldText::None},
        {&suitLayout, "附加天赋", 13, 1, FieldKind::Number, FieldText::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout->recordName) + " field " + std::to_string(c.first));
        const FieldSpec* spec = c.layout->find(c.name);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->first, c.first);
        EXPECT_EQ(spec->width, c.width);
        EXPECT_EQ(spec->kind, c.kind);
        EXPECT_EQ(spec->text, c.text);
        EXPECT_EQ(c.layout->specOf(c.first + c.width - 1), spec);
    }
    // The learned-art experience belongs to the slot 40 fields on.
    EXPECT_EQ(roleLayout.specOf(RoleField::ArtExperienceFirst + 39)->first, RoleField::ArtExperienceFirst);
    EXPECT_EQ(roleLayout.specOf(161), nullptr);
    // The suit name is converted from its list file, not from saves.
    EXPECT_EQ(suitLayout.specOf(SuitField::Name)->text, FieldText::FileBig5);
}

TEST(RecordLayouts, ArtLevelsTopOutAtTen)
{
    const std::pair<int, int> cases[] = {{0, 1}, {99, 1}, {100, 2}, {850, 9}, {899, 9}, {900, 10}, {5000, 10}};
    for (const auto& [experience, level] : cases)
        EXPECT_EQ(artLevel(experience), level) << experience;
}
