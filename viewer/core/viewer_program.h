// The viewer program's name, version and the texts of its help and about
// boxes.
#pragma once

#include "wide_text.h"

inline const WideText kViewerTitle = u"玉简游戏资料查看器";
inline const WideText kViewerVersion = u"V3.01";
inline const WideText kViewerBuild = u"Build20121126";

// The main window's caption: the title, the version, a blank, the build, " - "
// and the game folder.
WideText MainCaption(const WideText& title, const std::string& gameFolder);
// The help box: three paragraphs separated by blank lines.
WideText HelpText();
// The about box: name, version and build, a blank line, the credits.
WideText AboutText();
