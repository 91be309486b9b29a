// The lead's name put into texts: '&' becomes the lead's surname, '$' the
// given name and '%' the last character of the name.  The name is role 0's
// 10-byte name field; its surname is its first `surnameLength` characters
// (game-state word 13, clamped to the name).
#pragma once

#include <string>

// The text with the name parts put in.  The result stays valid until the next
// call; the lead's own name field comes back unchanged.  A null text gives an
// empty one.
const char* expandLeadName(const char* text);
// The same for a text drawn as rich text (a talk text, a message): the name
// parts put in are shown as they are (richTextLiteral), so that a name a save
// slot or a replay brings is never read as the text's codes.  A null text
// gives an empty one.
std::string expandLeadNameInRichText(const char* text);
