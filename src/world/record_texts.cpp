#include "world/record_texts.h"

#include "base/log.h"
#include "base/text_encoding.h"
#include "world/game_data.h"

#include <cstring>

namespace {

constexpr int kLongestField = 30;

size_t textLength(const char* field, int width)
{
    const void* end = memchr(field, 0, size_t(width));
    return end ? size_t(static_cast<const char*>(end) - field) : size_t(width);
}

// Length of the text without a last character that lacks its second byte
// (such a half character cannot be converted and holds nothing).
size_t wholeCharactersLength(const char* text, size_t length)
{
    size_t at = 0;
    while (at < length) {
        const size_t step = static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
        if (at + step > length)
            break;
        at += step;
    }
    return at;
}

// An art name that ends in half a character loses the half.
void cutHalfCharacter(char* field, int width)
{
    const size_t length = textLength(field, width);
    const size_t whole = wholeCharactersLength(field, length);
    if (whole < length)
        memset(field + whole, 0, length - whole);
}

template <class Record>
void convertFields(Record* table, uint32_t count, const RecordLayout& layout, TextDirection direction,
                   bool isArtName)
{
    for (uint32_t n = 0; n < count; ++n) {
        for (const FieldSpec& spec : layout.fields) {
            if (spec.kind != FieldKind::Text || spec.text != FieldText::SaveBig5)
                continue;
            char* field = table[n].text(spec.first);
            const int width = 2 * spec.width;
            if (!convertTextField(field, width, direction))
                writeLog("%s %u: the text field %d keeps its bytes; they do not convert to %s.\n",
                         layout.recordName, n, int(spec.first),
                         direction == TextDirection::Big5ToGbk ? "GBK" : "Big5");
            if (isArtName)
                cutHalfCharacter(field, width);
        }
    }
}

} // namespace

void convertRecordTableTexts(const RecordTextTables& tables, TextDirection direction)
{
    convertFields(tables.roles, tables.roles ? tables.roleCount : 0, roleLayout, direction, false);
    convertFields(tables.scenes, tables.scenes ? tables.sceneCount : 0, sceneLayout, direction, false);
    convertFields(tables.items, tables.items ? tables.itemCount : 0, itemLayout, direction, false);
    convertFields(tables.skills, tables.skills ? tables.skillCount : 0, skillLayout, direction, true);
}

namespace {

void convertRecordTexts(TextDirection direction)
{
    GameData& data = gameData;
    convertRecordTableTexts({data.RoleTable, data.roleCount, data.SceneTable, data.sceneCount, data.ItemTable,
                             data.itemCount, data.SkillTable, data.skillCount},
                            direction);
}

} // namespace

bool convertTextField(char* field, int width, TextDirection direction)
{
    if (width <= 0 || width > kLongestField)
        return false;
    // The source is always terminated, so a field that fills its width is
    // never read past.  The destination holds at most `width` bytes of whole
    // characters.
    char source[kLongestField + 1] = {};
    char converted[kLongestField + 1];
    const size_t length = wholeCharactersLength(field, textLength(field, width));
    memcpy(source, field, length);
    if (direction == TextDirection::Big5ToGbk)
        big5ToSimplifiedGbk(source, converted, size_t(width) + 1);
    else
        gbkToTraditionalBig5(source, converted, size_t(width) + 1);

    // Both encodings use one byte for ASCII and two for a Chinese character,
    // so a text converted whole keeps its length.
    if (strlen(converted) != length)
        return false;
    memcpy(field, converted, size_t(width));
    return true;
}

void recordTextsToGbk()
{
    convertRecordTexts(TextDirection::Big5ToGbk);
}

void recordTextsToBig5()
{
    convertRecordTexts(TextDirection::GbkToBig5);
}
