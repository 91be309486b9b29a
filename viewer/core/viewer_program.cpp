/*
 * Assembles the main window's caption and the help and about texts around the shared version
 * constants; nothing is localised here, so a caller wanting traditional characters must convert
 * the result.
 */
#include "viewer_program.h"

WideText MainCaption(const WideText& title, const std::string& gameFolder)
{
    return title + kViewerVersion + u" " + kViewerBuild + u" - " + Utf8ToWide(gameFolder);
}

WideText HelpText()
{
    return u"　　玉简游戏资料查看器" + kViewerVersion +
           u"版，可同时支持玉简绛霓录3版和玉简绛霓录2版（2.53版以上）。\r\n\r\n"
           u"　　本程序需在游戏目录下运行，仅用于查看游戏数据，无修改功能。\r\n\r\n"
           u"　　所有数据均直接提取自游戏数据文件，如有错误遗漏，或有其它意见和建议，"
           u"欢迎在游戏论坛中告诉我们，我们会在下一版中改正。";
}

WideText AboutText()
{
    return u"玉简游戏资料查看器 " + kViewerVersion + u" " + kViewerBuild +
           u"\r\n\r\n由绛霓录的玩家为玩家和模组作者而作，资料均取自游戏文件。";
}
