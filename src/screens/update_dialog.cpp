#include "screens/update_dialog.h"

#include "base/log.h"
#include "base/product.h"
#include "base/zyr_color.h"
#include "files/settings.h"
#include "files/xml_config.h"
#include "graphics/graph_interface.h"
#include "platform/desktop.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_check_box.h"
#include "ui/widgets/obj_text_view.h"

#include <string_view>

namespace {

const ZYR_COLOR kNoColour;
const char* const kNotRemindKey = "NotRemindVersion";
const char* const kUpToDate = "##    目前已经是最新版本";

bool dialogRunning = false;

// Appends downloaded text to the report as text: a backtick (which would
// open the path up to the next one from the local disk) becomes the
// full-width backtick "｀", a '|' (colour, size, alpha and style codes) is
// doubled, and control bytes (among them the codes of alpha, colour, size and
// style) are dropped.  Line breaks and tabs stay.  Double-byte characters are copied whole: their
// second byte may equal '|' or '`'.
void appendAsText(std::string& report, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (uint8_t(c) >= 0x80 && i + 1 < text.size()) { // as the rich text reads it
            report += c;
            report += text[++i];
        } else if (c == '`') {
            report += "｀";
        } else if (c == '|') {
            report += "||";
        } else if (uint8_t(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t') {
            report += c;
        }
    }
}

// Appends a piece of the report: `format` with its one "%s" replaced by the
// argument.  The argument is the only place downloaded text enters: it is
// never read as a format, and its markup is shown as text.
void appendPiece(std::string& report, const char* format, const std::string& argument)
{
    const std::string_view pattern(format);
    const size_t at = pattern.find("%s");
    report.append(pattern.substr(0, at));
    appendAsText(report, argument);
    report.append(pattern.substr(at + 2));
}

// Cuts a GBK text to at most `limit` bytes without splitting a two-byte character.
void cutAtCharacter(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    size_t keep = 0;
    while (keep < limit) {
        const size_t step = uint8_t(text[keep]) >= 0x81 ? 2 : 1;
        if (keep + step > limit)
            break;
        keep += step;
    }
    text.resize(keep);
}

// Puts the three compatible-version globals back when the scope ends, also
// when the walk throws.
class CompatibleVersionsGuard {
public:
    CompatibleVersionsGuard()
        : save(SaveCompatibleVersion), cycle(CycleCompatibleVersion), replay(ReplayCompatibleVersion)
    {
    }
    ~CompatibleVersionsGuard()
    {
        SaveCompatibleVersion = save;
        CycleCompatibleVersion = cycle;
        ReplayCompatibleVersion = replay;
    }
    CompatibleVersionsGuard(const CompatibleVersionsGuard&) = delete;
    CompatibleVersionsGuard& operator=(const CompatibleVersionsGuard&) = delete;

private:
    std::string save, cycle, replay;
};

// Only web addresses go to the opener: the address comes from a downloaded file.
bool isWebAddress(const std::string& address)
{
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

} // namespace

CObjUpdateDlg::CObjUpdateDlg() : ZYR_Object(kKind, nullptr)
{
    put_obj_to_layer(kLayer);
}

CObjUpdateDlg::~CObjUpdateDlg()
{
    textView.reset();
    remindBox.reset();
    pageButton.reset();
}

void CObjUpdateDlg::buildText()
{
    if (!UpdatePatches)
        UpdatePatches = openUpdatePatches();
    patch = UpdatePatches->firstPatch();
    if (patch.version.empty() || !(patch.version > GameVersion)) {
        text = kUpToDate;
        return;
    }

    std::string report;
    {
        CompatibleVersionsGuard restore;
        UpdatePatches->computeCompatibleVersions(patch.version);
        appendPiece(report, "|N|w发现最新补丁。#补丁版本：|S|w%s#", patch.version);
        appendPiece(report, "|w|N依赖游戏版本：|S|w%s#", patch.requiredVersion);
        appendPiece(report, "|w|N发布日期：|S|w%s#", patch.releaseDate);
        struct Kind {
            const std::string& version;
            const char* incompatible;
            const char* compatible;
        };
        const Kind kinds[] = {
            {SaveCompatibleVersion, "|w|N存档：|S|w不兼容", "|w|N存档：|S|w兼容"},
            {CycleCompatibleVersion, "|w|N周目：|S|w不兼容", "|w|N周目：|S|w兼容"},
            {ReplayCompatibleVersion, "|w|N录像：|S|w不兼容", "|w|N录像：|S|w兼容"},
        };
        for (const Kind& kind : kinds) {
            report += kind.version > GameVersion ? kind.incompatible : kind.compatible;
            appendPiece(report, " |w|N(兼容最低%s)#", kind.version);
        }
    }
    appendPiece(report, "|w|N补丁类型：%s#", patch.patchType);
    appendPiece(report, "|w|N重要性：%s#", patch.importance);
    if (!patch.platforms.empty())
        appendPiece(report, "|w|N支持平台：%s#", patch.platforms);
    if (!patch.description.empty())
        appendPiece(report, "|w|N补丁描述：#%s#", patch.description);
    if (!patch.notes.empty())
        appendPiece(report, "|w|N注意事项：#|S|b%s#", patch.notes);
    cutAtCharacter(report, kReportLimit - 1);
    text = std::move(report);
}

void CObjUpdateDlg::run()
{
    buildText();

    settleDialogGeometry(x_, y_, width_, height_);
    const int32_t w = int32_t(width_), h = int32_t(height_);

    textView.reset(makeDialogTextView(this, text.c_str()));

    remindBox.reset();
    const std::string notRemind = UserConfig ? UserConfig->getString(kNotRemindKey, "", "") : std::string();
    if (notRemind.empty() || notRemind < patch.version) {
        remindBox.reset(new CObjCheckBox(this, "不再提示本补丁", false));
        remindBox->set_position(x_ + 5, y_ + h - 27);
    }

    pageButton.reset(new CObjButton(this, "打开补丁发布网页"));
    pageButton->set_position(x_ + w - 187, y_ + h - 30);
    pageButton->setBorderColors(kNoColour, colorWhite, colorWhite);

    set_visible(true);
    set_enabled(true);
    set_focus(true);
    run_modal_loop();

    if (remindBox && remindBox->getValue() && UserConfig) {
        UserConfig->setString(kNotRemindKey, patch.version, "");
        UserConfig->trySave();
    }
}

void CObjUpdateDlg::draw()
{
    if (CGraphInterface* screen = ScreenSurface) {
        // A solid ground: the report is opened over the title menu or the
        // game, whose bright buttons and texts would otherwise read through
        // its lines (on a dense one they still left traces under them).
        const ZYR_COLOR fill(1, 1, 1, 255);
        screen->drawRoundBox(x_, y_, int(width_), int(height_), &colorWhite, &fill);
    }
    ZYR_Object::draw();
}

int32_t CObjUpdateDlg::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t result = 0;
    if (handledByBase(type, code, data, result))
        return result;
    const uint32_t id = getId();
    if (type == MSG_NOTICE) {
        if (code == NOTICE_CLICKED && pageButton && data == pageButton.get()) {
            // Without a patch (nothing fetched) or with a patch that names no page there is
            // nothing to open.
            if (isWebAddress(patch.releasePage))
                openExternal(patch.releasePage.c_str());
            else if (!patch.releasePage.empty())
                logWarning("updatepatch.zml: the release page \"%s\" of patch %s is not a web address; nothing opened\n",
                         patch.releasePage.c_str(), patch.version.c_str());
            return 1;
        }
        return 0;
    }
    const int32_t key = pressedKey(type, code, data);
    if (key < 0)
        return 0;
    if (isConfirmKey(key) || key == KEYSYM_ESCAPE) {
        end_modal_loop();
        return 1;
    }
    if (remindBox)
        if (const int32_t answer = remindBox->send_message(type, code, data))
            return answer;
    if (!is_object_alive(id) || !textView)
        return 0;
    return textView->send_message(type, code, data);
}

bool openUpdateDialog()
{
    if (dialogRunning)
        return false;
    dialogRunning = true;
    struct Reset {
        ~Reset() { dialogRunning = false; }
    } reset;
    CObjUpdateDlg dialog;
    dialog.run();
    return true;
}

bool isUpdateDialogOpen()
{
    return dialogRunning;
}
