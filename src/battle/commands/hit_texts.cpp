/*
 * Builds two texts for an attack command: a banner naming its art and a run of labels for one hit.
 * The banner takes the first case that applies, trying the early table, the great move, the late
 * table and then the bare name, while the hit text gathers all labels that apply. Either is empty
 * when there is nothing to show.
 */
#include "battle/commands/hit_texts.h"

#include "battle/rules/art_records.h"
#include "world/records/description_texts.h"

#include <cstdio>

namespace {

constexpr size_t kBannerBytes = 100;
constexpr char kColourStart[] = "\x1E\x1B";

struct BannerCase {
    uint8_t attack_info::*flag;
    uint8_t colour;
    const char* words;
};
const BannerCase kBannerCases[] = {
    {&attack_info::kindBurst, 6, "爆发·"},
    {&attack_info::assist, 6, "援助·"},
    {&attack_info::fullStrike, 6, "全力一击·"},
};
constexpr uint8_t kGreatMoveColour = 33;
const BannerCase kLateBannerCases[] = {
    {&attack_info::kindSecret, 36, "奥义·"},
    {&attack_info::kindGuard, 20, "护体·"},
};

std::string coloured(uint8_t colour, const std::string& words, std::string_view name)
{
    std::string text = kColourStart;
    text += char(colour);
    text += words;
    text += name;
    return text;
}

// Cut to at most `bytes`, never inside a two-byte character.
std::string cutBetweenCharacters(const std::string& text, size_t bytes)
{
    size_t end = 0;
    while (end < text.size()) {
        // A byte from 0x81 up starts a two-byte character, unless it is the last byte. If 99 bytes
        // are kept and a two-byte character follows, the cut stays at 99.
        const size_t width = uint8_t(text[end]) >= 0x81 && end + 1 < text.size() ? 2 : 1;
        if (end + width > bytes)
            break;
        end += width;
    }
    return text.substr(0, end);
}

} // namespace

std::string artBannerText(const attack_info& c)
{
    // Shows the banner once per attack: the second strike of a double attack and later hits of a
    // series get none.
    if (c.command != CMD_ATTACK || (c.attacksTwice == 2 && c.attackIndex != 0) || (c.hits != 0 && c.hitIndex != 0))
        return std::string();
    const std::string name = artName(c.art);
    std::string text;
    for (const BannerCase& banner : kBannerCases)
        if (c.*(banner.flag)) {
            text = coloured(banner.colour, banner.words, name);
            break;
        }
    if (text.empty() && c.greatMove) {
        const SkillRecord* art = battleArt(c.art);
        const int16_t trigger = art ? (*art)[SkillField::TriggerArt] : 0;
        // Without a trigger art the text stays empty, so the late cases and the plain name still
        // get their chance.
        if (trigger > 0)
            text = coloured(kGreatMoveColour, std::string(artName(trigger)) + "·", name);
    }
    if (text.empty())
        for (const BannerCase& banner : kLateBannerCases)
            if (c.*(banner.flag)) {
                text = coloured(banner.colour, banner.words, name);
                break;
            }
    if (text.empty())
        text = name;
    return cutBetweenCharacters(text, kBannerBytes);
}

std::string hitFlagsText(const attack_info& c)
{
    std::string text;
    // This counter label shows on the first hit only; the one for counter 2 has no such limit.
    if (c.counter == 1 && c.hitIndex == 0)
        text += "|y反击#";
    if (c.counter == 2)
        text += "|y先手反击#";
    if ((c.hits == 2 || c.hits == 3) && c.hitIndex == 0 && c.attackIndex == 0)
        text += c.hits == 2 ? "|g双击#" : "|g三击#";
    if (c.critical)
        text += "|r暴击#";
    if (c.reverseMeridian)
        text += "|b无视系数防御#";
    if (c.holyFlame)
        text += "|b圣火心法#";
    if (c.ignoreArmour)
        text += "|b无视装备防御#";
    if (c.kindGuard)
        text += "|r神功护体#";
    // Each label ends in '#', so dropping the last byte leaves it only between labels.
    if (!text.empty())
        text.pop_back();
    return text;
}
