// The two texts of a hit: the art's banner for the battle log, and the
// outcome words for the timed box (GBK rich text).
#pragma once

#include "battle/commands/attack_info.h"

#include <string>

// The banner of an attack's first hit ("" for any other hit or command):
// "爆发·", "援助·", "全力一击·", the triggering art's name, "奥义·" or "护体·"
// before the art's name in its colour, else the name alone; at most 100
// bytes, cut between characters.
std::string artBannerText(const attack_info& command);
// "|y反击", "|y先手反击", "|g双击", "|g三击", "|r暴击", "|b无视系数防御",
// "|b圣火心法", "|b无视装备防御", "|r神功护体", the pieces that apply, joined
// by '#' ("" when none does).
std::string hitFlagsText(const attack_info& command);
