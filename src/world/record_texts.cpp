#include "world/record_texts.h"

#include "platform/text_encoding.h"
#include "world/game_data.h"

#include <cstring>

namespace {

constexpr int kLongestField = 30;

size_t textLength(const char* field, int width)
{
    const void* end = memchr(field, 0, size_t(width));
    return end ? size_t(static_cast<const char*>(end) - field) : size_t(width);
}

// An art name ends in half a character when its last GBK character lacks its
// second byte; that byte is cut off.
void cutHalfCharacter(char* field, int width)
{
    const size_t length = textLength(field, width);
    size_t at = 0;
    while (at < length)
        at += static_cast<unsigned char>(field[at]) >= 0x81 ? 2 : 1;
    if (at > length)
        field[length - 1] = 0;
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
            convertTextField(field, width, direction);
            if (isArtName)
                cutHalfCharacter(field, width);
        }
    }
}

void convertRecordTexts(TextDirection direction)
{
    GameData& data = gameData;
    convertFields(data.RoleTable, data.RoleTable ? data.roleCount : 0, roleLayout, direction, false);
    convertFields(data.SceneTable, data.SceneTable ? data.sceneCount : 0, sceneLayout, direction, false);
    convertFields(data.ItemTable, data.ItemTable ? data.itemCount : 0, itemLayout, direction, false);
    convertFields(data.SkillTable, data.SkillTable ? data.skillCount : 0, skillLayout, direction, true);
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
    const size_t length = textLength(field, width);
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
