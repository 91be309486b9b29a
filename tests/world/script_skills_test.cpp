/*
 * Compares the descriptions of martial arts byte for byte with expected texts put together from
 * colour codes, GBK labels and padded numbers, and checks which arts count as special. The fixture
 * fills the global talk texts with three entries before each test, and arts refer to them by
 * number. A test sets just the fields it needs; the zeros in the expected headers are fields left
 * untouched.
 */
#include "world/script_skills.h"

#include "world/bindings_fixture.h"

#include <cstdio>

namespace {

class SkillDescriptions : public BindingsWorld {
protected:
    void SetUp() override
    {
        BindingsWorld::SetUp();
        // Entry 0 is the empty text, 1 and 2 are the ones the arts use, and 3 is the first number
        // out of range, which the refusal test asks for.
        setTalkTexts({"", gbk(u8"打出一套拳"), gbk(u8"内力充盈")});
    }
    void TearDown() override
    {
        freeIdxGrp(gameData.TalkTexts);
        BindingsWorld::TearDown();
    }
    static void setTalkTexts(const std::vector<std::string>& texts)
    {
        IdxGrpPair& talk = gameData.TalkTexts;
        freeIdxGrp(talk);
        talk.count = int32_t(texts.size());
        talk.entries = new uint8_t*[texts.size()];
        talk.sizes = new uint32_t[texts.size()];
        for (size_t i = 0; i < texts.size(); ++i) {
            // The size counts one closing zero, and the block has one zero more: ten GBK bytes
            // give size 11 in a block of 12, cleared by the ().
            talk.sizes[i] = uint32_t(texts[i].size() + 1);
            talk.entries[i] = new uint8_t[texts[i].size() + 2]();
            memcpy(talk.entries[i], texts[i].data(), texts[i].size());
        }
    }
    // The name is padded by bytes, not characters: 长拳 takes four, so six spaces fill it to ten.
    // The force is passed as shown, not as stored.
    static std::string header(const char8_t* name, int hit, int charge, int force)
    {
        char text[64];
        std::string out = colour(33);
        snprintf(text, sizeof text, "%-10s ", gbk(name).c_str());
        out += text + colour(5) + gbk(u8"命中") + colour(240);
        snprintf(text, sizeof text, "%3d", hit);
        out += text + std::string("    ") + colour(5) + gbk(u8"耗气") + colour(240);
        snprintf(text, sizeof text, "%3d", charge);
        out += text + std::string("    ") + colour(5) + gbk(u8"耗内") + colour(240);
        snprintf(text, sizeof text, "%3d", force);
        return out + text + "#";
    }
    static std::string labelled(const char8_t* label, const std::string& value)
    {
        return colour(5) + gbk(label) + colour(240) + value;
    }
};

TEST_F(SkillDescriptions, AnOrdinaryArtWithValuesCombinationsStateAndUse)
{
    setArtName(10, gbk(u8"长拳"));
    art(10)[SkillField::Kind] = ArtKind::Fist;
    art(10)[SkillField::HitRate] = 80;
    art(10)[SkillField::Charge] = 2;
    art(10)[SkillField::ForceCost] = 4;
    art(10)[SkillField::SelfDamageRate] = 5;
    art(10)[SkillField::MoveDistance] = 3;
    art(10)[SkillField::State] = -2;
    art(10)[SkillField::StateChance] = 7;
    art(10)[SkillField::StateRounds] = 3;
    art(10)[SkillField::UseText] = 1;
    setArtName(12, gbk(u8"连环"));
    art(12)[SkillField::TriggerArt] = 10;
    art(12)[SkillField::TriggerChance] = 40;
    setArtName(11, gbk(u8"后发"));
    art(11)[SkillField::TriggerArt] = 10;
    art(11)[SkillField::TriggerChance] = 25;
    // Art 12 is set up before art 11, yet 11 is expected first: the combinations come in order of
    // number. ForceCost 4 is shown as 20, a chance of 7 as "07%" and three rounds as a word.
    std::string expected = header(u8"长拳", 80, 2, 20) + labelled(u8"自伤", "5      ") +
                           labelled(u8"移动距离", "3  ") + "#" + colour(240) + gbk(u8"后发") + "      " + colour(5) +
                           "25% " + colour(240) + gbk(u8"连环") + "      " + colour(5) + "40% " + colour(240) + "07%" +
                           colour(5) + gbk(u8"造成") + colour(240) + gbk(u8"虚弱三回合") + "#" + labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#";
    // Stops the test on null, from which no std::string may be built.
    ASSERT_NE(describeSkill(10, false, false), nullptr);
    EXPECT_EQ(std::string(describeSkill(10, false, false)), expected);
}

TEST_F(SkillDescriptions, InternalArtsShowTheEquipmentEffectOnlyWhenAsked)
{
    setArtName(20, gbk(u8"纯阳功"));
    art(20)[SkillField::Kind] = ArtKind::Internal;
    art(20)[SkillField::PassiveText] = 2;
    art(20)[SkillField::UseText] = 1;
    art(20)[SkillField::SelfDamageRate] = 9; // not shown for internal arts
    std::string use = labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#";
    EXPECT_EQ(std::string(describeSkill(20, true, false)), header(u8"纯阳功", 0, 0, 0) + use);
    // The third argument alone adds the equipment effect, placed before the use effect.
    EXPECT_EQ(std::string(describeSkill(20, true, true)),
              header(u8"纯阳功", 0, 0, 0) + labelled(u8"装备效果：", gbk(u8"内力充盈")) + "#" + use);
}

TEST_F(SkillDescriptions, SpecialAndStateRemovingArts)
{
    gameData.statusSkillSet[30] = 1;
    art(30)[SkillField::UseText] = 1;
    art(30)[SkillField::CriticalRate] = 50;
    // A positive state is removed and a negative one inflicted, so 2 here and -2 in the first test
    // name the same state. 100 stands for all states, -100 for a random one.
    art(40)[SkillField::State] = 100;
    art(41)[SkillField::State] = 2;
    art(42)[SkillField::State] = -100;
    art(42)[SkillField::StateChance] = 100;
    art(42)[SkillField::StateRounds] = 12;
    art(43)[SkillField::State] = 55; // no such state: nothing written
    EXPECT_EQ(std::string(describeSkill(30, false, false)),
              header(u8"", 0, 0, 0) + labelled(u8"使用效果：", gbk(u8"打出一套拳")) + "#");
    EXPECT_EQ(std::string(describeSkill(40, false, false)), header(u8"", 0, 0, 0) + labelled(u8"解除", gbk(u8"所有")) + "   ");
    EXPECT_EQ(std::string(describeSkill(41, false, false)), header(u8"", 0, 0, 0) + labelled(u8"解除", gbk(u8"虚弱")) + "   ");
    EXPECT_EQ(std::string(describeSkill(42, false, false)), header(u8"", 0, 0, 0) + colour(240) + "100%" +
                                                                labelled(u8"造成", gbk(u8"随机状态")) + "12" + gbk(u8"回合"));
    EXPECT_EQ(std::string(describeSkill(43, false, false)), header(u8"", 0, 0, 0));
    EXPECT_EQ(describeSkill(-1, false, false), nullptr);
    EXPECT_EQ(describeSkill(1000, false, false), nullptr);
}

TEST_F(SkillDescriptions, ATalkNumberOutsideTheTextsIsRefused)
{
    art(50)[SkillField::UseText] = 3;
    // The catch is written out because the error number is compared, which EXPECT_THROW cannot do.
    try {
        describeSkill(50, false, false);
        FAIL() << "no error";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), 4104);
    }
}

// Many combinations fill the buffer: it ends on a whole colour code or character.
TEST_F(SkillDescriptions, ALongDescriptionStopsInsideItsBuffer)
{
    // 300 names of ten bytes make 3000 bytes, more than the 1999 allowed.
    for (int j = 100; j < 400; ++j) {
        setArtName(j, gbk(u8"很长的名字"));
        art(j)[SkillField::TriggerArt] = 10;
    }
    std::string text = describeSkill(10, false, false);
    EXPECT_LE(text.size(), 1999u);
    EXPECT_GT(text.size(), 1990u);
    // Walk the units: a colour code, a two-byte character or a single byte.
    size_t i = 0;
    // Had the cut split a two-byte unit, the last step would overshoot and i would end at size +
    // 1.
    while (i < text.size())
        i += text[i] == 27 || uint8_t(text[i]) >= 0x81 ? 2 : 1;
    EXPECT_EQ(i, text.size());
}

TEST_F(SkillDescriptions, SpecialArtsByCollectionOrScript)
{
    gameData.lightSkillSet[5] = 1;
    gameData.internalSkillSet[6] = 1;
    // Art 123 is in neither set; its script, named with four digits, answers 1. Art 124 has
    // neither.
    writeScript("skill/skill0123", u8"$结果 <-- 1\n");
    EXPECT_TRUE(isSpecialSkill(5));
    EXPECT_TRUE(isSpecialSkill(6));
    EXPECT_TRUE(isSpecialSkill(123));
    EXPECT_FALSE(isSpecialSkill(124));
}

} // namespace
