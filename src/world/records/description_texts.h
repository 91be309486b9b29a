// The texts the screens show about items, arts, suits and formations, built
// from the game data as rich text (GBK; byte 27 and a palette number switch
// the colour, '#' breaks the line).
//
// Each builder keeps its own buffer, which grows to whatever the data needs
// and holds the result until the next call of the same builder; callers copy
// what they keep.  A number outside its table gives nothing: null where an
// item text is asked for an item that does not exist, else an empty text.
// Name fields are read within their width.
#pragma once

#include "files/record_layouts.h"

#include <span>
#include <string>
#include <string_view>

// The role's name as the player sees it, the lead's name put in, as rich text
// that shows it as it is: a name that a save slot or a replay brings may hold
// '#', '|' or '`', which are drawn as characters, never read as codes.
std::string shownRoleName(const RoleRecord& role);
// The same for the role's title.
std::string shownRoleTitle(const RoleRecord& role);
// Record texts as rich text to draw, "" for a number outside its table: a
// text equal to the data folder's own text of that record and field (its new
// game's, kept by keepOwnRecordTexts) as it is, with its marks; any other (a
// loaded slot's, a replay's, a typed one) as rich text that shows it as it is
// (richTextLiteral), so that no mark a player's file brings is read, no
// picture path among them.
std::string artName(int art);
std::string itemName(int item);
std::string shownItemDescription(int item);
std::string shownSceneName(int scene);
// Keeps the text fields of the data folder's own records (the new game's
// tables as decoded, in GBK) for the texts above to be judged by.
void keepOwnRecordTexts(std::span<const ItemRecord> items, std::span<const SkillRecord> arts,
                        std::span<const SceneRecord> scenes);
// Talk text n up to its NUL ("" for a number outside the talk texts).
std::string talkString(int talk);

// The art's name as artName shows it ("" for no art).
const char* getSkillName(int art);
// The suit row's name, rows 0..299 ("" otherwise).
const char* getSuitName(int suit);
// What using or wearing the item does; null for no item.
const char* getItemEffectText(int item);
// What the item requires of its user; null for no item.
const char* getItemAttributeText(int item);
// The weapons and internal or light arts that raise the art.
const char* getSkillComboText(int art);
// The arts that a weapon raises.
const char* getWeaponComboText(int item);
// The equip and use effect texts of the art.
const char* getSkillEffectText(int art);
// The combined-art rows that hold the art, one line each.
const char* getSkillComprehendText(int art);
// The members and bonuses of formation 0..299.
const char* getFormationText(int formation);
// The suits that contain the item, one line each.
const char* getItemSuitText(int item);
// Runs of '#' become one '#'; trailing '#' and ' ' go.  Null is left alone.
void trimRichText(char* text);
