// Text services of the viewer: the character form shown (simplified or
// traditional, by the `Language` setting), the decoding of record texts, line
// wrapping, the text tests of the grids, and the one way messages reach the
// user (`ShowMsg` through a `MessageSink`).
#pragma once

#include "wide_text.h"

#include <vector>

// Kinds of text for LocalizeText: a text of the viewer itself, written in
// simplified characters, and a text of the game data, in traditional ones.
enum TextKind : int { UiText = 1, GameText = 2 };

// A UiText becomes traditional when `Language` is 2; a GameText becomes
// simplified when `Language` is 1; otherwise the text is returned unchanged.
WideText LocalizeText(const WideText& text, TextKind kind);
// Character-form conversion on Unicode text (no character is lost on the way).
WideText WideToSimplified(const WideText& text);
WideText WideToTraditional(const WideText& text);

// A record's Big5 text field of `width` bytes (to its first NUL), shown as a
// GameText.
WideText DecodeGameText(const char* bytes, size_t width);

// Breaks a text into lines joined by CR LF: a line ends when its weight passes
// width x 18 - 11, or passes width x 18 - 18 on a wide character or "%"; the
// weight counts 10.8 per narrow character and 18 per wide one or "%".  A text
// of at most `width` units comes back unchanged; the result never ends in CR LF.
WideText WrapText(const WideText& text, int width);

// True when any character is a digit 0-9, or the whole text is "+" or "-";
// false for an empty text.
bool LooksNumeric(const WideText& text);
// The pieces between separators, in order; the last piece is always included
// (also when empty); an empty text gives no pieces.
std::vector<WideText> SplitText(const WideText& text, const WideText& separator);

inline const WideText kCrLf = u"\r\n";

// Where messages go: an information box over the main window in the program,
// a recorder in tests, standard error when none is installed.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void showMessage(const WideText& title, const WideText& text) = 0;
};

// Installs the sink (null: standard error) and returns the previous one.
MessageSink* setMessageSink(MessageSink* sink);

// The viewer's title as shown now ("玉简游戏资料查看器", localised): the caption
// of the main window, the application and every message.
WideText ViewerTitle();

// Shows a message of the viewer (localised as a UiText), titled ViewerTitle(),
// and returns when it is closed.
void ShowMsg(const WideText& text);
