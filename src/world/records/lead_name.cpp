#include "world/records/lead_name.h"

#include "graphics/rich_text.h"
#include "world/records/game_data.h"

#include <string>

namespace {

constexpr int kNameWidth = 10;

// Bytes of the GBK character starting at text[at] within `length`.
int characterBytes(const char* text, int at, int length)
{
    return (static_cast<unsigned char>(text[at]) & 0x80) != 0 && at + 1 < length ? 2 : 1;
}

// The text with the name parts put in, each part passed through `shown`.
template <class Shown>
std::string expanded(const char* text, Shown shown)
{
    const RoleRecord* lead = gameData.role(0);
    const char* nameField = lead ? lead->text(RoleField::Name) : nullptr;

    // The name, read within its field.
    int length = 0;
    if (nameField)
        while (length < kNameWidth && nameField[length] != '\0')
            ++length;

    // Surname: the first surnameLength characters; the last character: where
    // the final character of the name starts.
    int surnameCharacters = gameData.GameStateWords[StateWord::surnameLength];
    int surnameEnd = 0;
    int lastStart = 0;
    for (int at = 0; at < length;) {
        lastStart = at;
        at += characterBytes(nameField, at, length);
        if (surnameCharacters > 0) {
            --surnameCharacters;
            surnameEnd = at;
        }
    }
    const std::string name(nameField ? nameField : "", size_t(length));
    const std::string surname = shown(name.substr(0, size_t(surnameEnd)));
    const std::string givenName = shown(name.substr(size_t(surnameEnd)));
    const std::string lastCharacter = shown(name.substr(size_t(lastStart)));

    std::string result;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '&':
            result += surname;
            break;
        case '$':
            result += givenName;
            break;
        case '%':
            result += lastCharacter;
            break;
        default:
            result += *p;
            break;
        }
    }
    return result;
}

} // namespace

const char* expandLeadName(const char* text)
{
    static std::string result;
    const RoleRecord* lead = gameData.role(0);
    if (text && lead && text == lead->text(RoleField::Name))
        return text;
    result = expanded(text, [](std::string part) { return part; });
    return result.c_str();
}

std::string expandLeadNameInRichText(const char* text)
{
    return expanded(text, [](const std::string& part) { return richTextLiteral(part.c_str()); });
}
