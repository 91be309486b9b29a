#include "world/records/record_texts.h"

#include "base/log.h"
#include "base/text_encoding.h"
#include "world/records/game_data.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// What stands for a character without a form in the other encoding: "？" in
// the target encoding, "?" for a single byte (so the text keeps its length).
constexpr const char* kBig5Replacement = "\xA1\x48"; // "？" in Big5
constexpr const char* kGbkReplacement = "？";

void convertText(const char* source, char* destination, size_t capacity, TextDirection direction)
{
    if (direction == TextDirection::Big5ToGbk)
        big5ToSimplifiedGbk(source, destination, capacity);
    else
        gbkToTraditionalBig5(source, destination, capacity);
}

// Converts a text of whole characters character by character into `out`
// (room for `length` bytes and a NUL): a character that does not convert
// alone to as many bytes becomes the replacement.
void convertEachCharacter(const char* text, size_t length, TextDirection direction, char* out)
{
    const char* replacement = direction == TextDirection::GbkToBig5 ? kBig5Replacement : kGbkReplacement;
    size_t at = 0;
    while (at < length) {
        const size_t step = static_cast<unsigned char>(text[at]) >= 0x81 ? 2 : 1;
        char character[3] = {};
        char converted[8];
        memcpy(character, text + at, step);
        convertText(character, converted, sizeof converted, direction);
        memcpy(out + at, strlen(converted) == step ? converted : step == 2 ? replacement : "?", step);
        at += step;
    }
    out[length] = 0;
}

// One text field of a table being converted.
struct FieldRef {
    char* field;
    int width;
    const RecordLayout* layout;
    uint32_t record;
    int first;
    bool isArtName;
    bool replaced = false; // characters without a form in the other encoding were replaced
};

template <class Record>
void collectFields(Record* table, uint32_t count, const RecordLayout& layout, bool isArtName,
                   std::vector<FieldRef>& fields)
{
    for (uint32_t n = 0; n < count; ++n)
        for (const FieldSpec& spec : layout.fields)
            if (spec.kind == FieldKind::Text && spec.text == FieldText::SaveBig5)
                fields.push_back({table[n].text(spec.first), 2 * spec.width, &layout, n, spec.first, isArtName});
}

void logReplaced(FieldRef& ref, TextDirection direction)
{
    ref.replaced = true;
    logWarning("%s %u: the text field %d holds characters without a %s form; each is replaced by \"？\".\n",
             ref.layout->recordName, ref.record, ref.first, direction == TextDirection::Big5ToGbk ? "GBK" : "Big5");
}

void convertAlone(FieldRef& ref, TextDirection direction)
{
    if (!convertTextField(ref.field, ref.width, direction))
        logReplaced(ref, direction);
}

// Converts many fields in one call of the converter, each field's text
// followed by a separator that no character contains (so no phrase spans two
// fields).  A field comes out as convertTextField would make it; when the
// pieces do not come back one for one, each field is converted alone.
constexpr char kFieldSeparator = '\x1F';

void convertBatch(std::vector<FieldRef>& fields, size_t from, size_t to, TextDirection direction)
{
    std::string joined;
    std::vector<size_t> lengths;
    for (size_t i = from; i < to; ++i) {
        const size_t length = wholeCharactersLength(fields[i].field, textLength(fields[i].field, fields[i].width));
        joined.append(fields[i].field, length);
        joined += kFieldSeparator;
        lengths.push_back(length);
    }
    const size_t capacity = 2 * joined.size() + 1;
    std::unique_ptr<char[]> converted(new char[capacity]);
    convertText(joined.c_str(), converted.get(), capacity, direction);

    std::vector<std::pair<const char*, size_t>> pieces;
    const char* at = converted.get();
    while (const char* end = strchr(at, kFieldSeparator)) {
        pieces.emplace_back(at, size_t(end - at));
        at = end + 1;
    }
    const bool oneForOne = pieces.size() == to - from && *at == 0;
    for (size_t i = from; i < to; ++i) {
        FieldRef& ref = fields[i];
        // Both encodings use one byte for ASCII and two for a Chinese
        // character: a text converted whole keeps its length.
        if (!oneForOne || pieces[i - from].second != lengths[i - from]) {
            convertAlone(ref, direction);
        } else {
            memset(ref.field, 0, size_t(ref.width));
            memcpy(ref.field, pieces[i - from].first, pieces[i - from].second);
        }
        if (ref.isArtName)
            cutHalfCharacter(ref.field, ref.width);
    }
}

constexpr size_t kFieldsPerBatch = 2000;

// A text of ASCII only reads the same in both encodings: converting it only
// clears the bytes after it.
bool convertsAsItself(const FieldRef& ref)
{
    const size_t length = textLength(ref.field, ref.width);
    for (size_t i = 0; i < length; ++i)
        if (uint8_t(ref.field[i]) >= 0x80 || ref.field[i] == kFieldSeparator)
            return false;
    memset(ref.field + length, 0, size_t(ref.width) - length);
    return true;
}

void convertFields(std::vector<FieldRef>& fields, TextDirection direction)
{
    size_t from = 0;
    while (from < fields.size()) {
        // A field that holds the separator itself goes alone.
        size_t to = from;
        while (to < fields.size() && to - from < kFieldsPerBatch &&
               !memchr(fields[to].field, kFieldSeparator, size_t(fields[to].width)))
            ++to;
        if (to > from) {
            convertBatch(fields, from, to, direction);
        } else {
            convertAlone(fields[from], direction);
            if (fields[from].isArtName)
                cutHalfCharacter(fields[from].field, fields[from].width);
            to = from + 1;
        }
        from = to;
    }
}

} // namespace

void convertRecordTableTexts(const RecordTextTables& tables, TextDirection direction)
{
    std::vector<FieldRef> fields;
    collectFields(tables.roles, tables.roles ? tables.roleCount : 0, roleLayout, false, fields);
    collectFields(tables.scenes, tables.scenes ? tables.sceneCount : 0, sceneLayout, false, fields);
    collectFields(tables.items, tables.items ? tables.itemCount : 0, itemLayout, false, fields);
    collectFields(tables.skills, tables.skills ? tables.skillCount : 0, skillLayout, true, fields);

    // Each field converts apart from the others, so equal fields come out
    // equal: the converter sees each distinct field once (tables repeat
    // names, descriptions and empty titles many times) and its equals take
    // a copy of the result.
    // The keys are the fields' bytes before conversion, kept in one buffer
    // (each followed by whether it is an art name, which converts apart).
    constexpr size_t kAsItself = SIZE_MAX;
    std::vector<FieldRef> distinct;
    std::vector<size_t> sameAs(fields.size(), kAsItself);
    size_t keyBytes = 0;
    for (const FieldRef& ref : fields)
        keyBytes += size_t(ref.width) + 1;
    std::string keys;
    keys.reserve(keyBytes); // never grows: the views below stay valid
    std::unordered_map<std::string_view, size_t> seen;
    seen.reserve(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const FieldRef& ref = fields[i];
        if (convertsAsItself(ref))
            continue;
        const size_t start = keys.size();
        keys.append(ref.field, size_t(ref.width));
        keys += ref.isArtName ? '\1' : '\0';
        const std::string_view key(keys.data() + start, keys.size() - start);
        const auto [at, added] = seen.emplace(key, distinct.size());
        if (added)
            distinct.push_back(ref);
        sameAs[i] = at->second;
    }
    convertFields(distinct, direction);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (sameAs[i] == kAsItself)
            continue;
        FieldRef& ref = fields[i];
        const FieldRef& converted = distinct[sameAs[i]];
        if (converted.field == ref.field)
            continue;
        memcpy(ref.field, converted.field, size_t(ref.width));
        if (converted.replaced)
            logReplaced(ref, direction);
    }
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
    convertText(source, converted, size_t(width) + 1, direction);

    // Both encodings use one byte for ASCII and two for a Chinese character,
    // so a text converted whole keeps its length.  One that does not holds
    // characters without a form in the other encoding (or damaged bytes):
    // the others still convert, one by one, and never stay as bytes the
    // reader would take for other characters.
    const bool whole = strlen(converted) == length;
    if (!whole) {
        memset(converted, 0, sizeof converted);
        convertEachCharacter(source, length, direction, converted);
    }
    memcpy(field, converted, size_t(width));
    return whole;
}

bool hasBig5Form(const std::string& text)
{
    const size_t length = wholeCharactersLength(text.data(), strnlen(text.data(), text.size()));
    const std::string whole = text.substr(0, length);
    std::vector<char> converted(2 * length + 1);
    gbkToTraditionalBig5(whole.c_str(), converted.data(), converted.size());
    return strlen(converted.data()) == length;
}

void recordTextsToGbk()
{
    convertRecordTexts(TextDirection::Big5ToGbk);
}

void recordTextsToBig5()
{
    convertRecordTexts(TextDirection::GbkToBig5);
}
