#include "world/records/lead_name.h"

#include "world/records/game_data.h"

#include <string>

namespace {

constexpr int kNameWidth = 10;

// Bytes of the GBK character starting at text[at] within `length`.
int characterBytes(const char* text, int at, int length)
{
    return (static_cast<unsigned char>(text[at]) & 0x80) != 0 && at + 1 < length ? 2 : 1;
}

} // namespace

const char* expandLeadName(const char* text)
{
    static std::string result;
    const RoleRecord* lead = gameData.role(0);
    const char* nameField = lead ? lead->text(RoleField::Name) : nullptr;
    if (text && text == nameField)
        return text;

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
    const std::string surname = name.substr(0, size_t(surnameEnd));
    const std::string givenName = name.substr(size_t(surnameEnd));
    const std::string lastCharacter = name.substr(size_t(lastStart));

    result.clear();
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
    return result.c_str();
}
