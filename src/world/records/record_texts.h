// The text fields of the record tables between the GBK (simplified) of memory
// and the Big5 (traditional) of save games and the new-game data.
//
// The fields converted are those whose layout marks them as save texts, in
// this order: every role's name and title, every scene's name, every item's
// name and description, every art's name.  A field is read as text up to its
// first NUL or its end, converted, and exactly the field's width is written
// back (zero-padded).  A last character that lacks its second byte is dropped
// (it holds nothing and cannot convert).  A field that does not convert whole
// (a character with no form in the other encoding, a damaged byte) converts
// character by character: each character that does not convert becomes "？"
// ("?" for a single byte), the others convert, and the field is logged once
// with its record.  No field keeps bytes of the encoding it leaves, which the
// reader would take for other characters.
#pragma once

#include <cstdint>
#include <string>

enum class TextDirection {
    Big5ToGbk,  // traditional Big5 to simplified GBK
    GbkToBig5,  // simplified GBK to traditional Big5
};

// Converts one text field of `width` bytes in place.  True when converted
// whole; false when characters were replaced.
bool convertTextField(char* field, int width, TextDirection direction);

// True when every character of the GBK text has a Big5 form, so that a save
// keeps it (a character without one is saved as "？").  A last character
// without its second byte is not looked at, as a save drops it.
bool hasBig5Form(const std::string& text);

struct RoleRecord;
struct SceneRecord;
struct ItemRecord;
struct SkillRecord;

// Record tables outside `gameData` (the copies a save is built from or a load
// is decoded into).
struct RecordTextTables {
    RoleRecord* roles;
    uint32_t roleCount;
    SceneRecord* scenes;
    uint32_t sceneCount;
    ItemRecord* items;
    uint32_t itemCount;
    SkillRecord* skills;
    uint32_t skillCount;
};
// Converts the text fields of these tables in place, as the two below do.
void convertRecordTableTexts(const RecordTextTables& tables, TextDirection direction);

// Converts the record tables' text fields from Big5 to GBK (after every load
// and every save).
void recordTextsToGbk();
// Converts them from GBK to Big5 (before every save).
void recordTextsToBig5();
