/*
 * Shows help texts on a board with ten topic buttons. run() lays out the board, builds the buttons
 * and their radio group, then loops until Escape. Choosing a button comes back to handle_message
 * as a radio notice, which passes the group's chosen index to chooseTopic; that either opens the
 * forum address or loads the topic's text into a fresh view. Buttons, table entries and topic
 * indexes share one 0-based order, so the three must stay in step.
 */
#include "screens/menus/panel_help.h"

#include "files/compressed_file.h"
#include "files/file_services.h"
#include "graphics/graph_interface.h"
#include "graphics/surface_factory.h"
#include "platform/desktop.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_button.h"
#include "ui/widgets/obj_radio_button.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

#include <memory>
#include <string>

namespace {

// Where a topic's text begins inside the panel.
constexpr int32_t kHelpTextLeft = 16, kHelpTextTop = 64;

} // namespace

// Position matters: entry n - 1 serves button n, and its number and caption together form the
// picture's file name. The third entry gives 按键33-帮助-3难度说明a.png, so renaming or moving an entry
// needs matching pictures; without them the button shows its caption.
const HelpTopic kHelpTopics[10] = {
    {"系统帮助", "game_help", '1'},   {"新人指南", "newbie_help", '2'}, {"难度说明", "game_diffi", '3'},
    {"周目说明", "game_round", '4'},  {"蓄气系统", "game_charge", '5'}, {"战斗帮助", "battle_help", '6'},
    {"录像功能", "replay_help", '7'}, {"装备合成", "forge_help", '8'},  {"字体自定", "font_help", '9'},
    {"论坛链接", "", '0'},
};

CObjPanelHelp::CObjPanelHelp(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelHelp::~CObjPanelHelp()
{
    delete surface_;
    surface_ = nullptr;
    // The group was built over the buttons in topicButtons, so it is deleted before them.
    delete topicGroup;
    topicGroup = nullptr;
    for (CObjButton*& button : topicButtons) {
        delete button;
        button = nullptr;
    }
    delete textView;
    textView = nullptr;
}

int32_t CObjPanelHelp::run()
{
    set_visible(true);
    set_enabled(true);
    prepareScreen();
    return runPanelLoop(this, result);
}

void CObjPanelHelp::prepareScreen()
{
    placeOnBoard(595, "底图/队伍信息栏底板F.png", "标题贴图/logo-C33帮助.png");
    buildTopics();
}

void CObjPanelHelp::buildTopics()
{
    for (int32_t n = 1; n <= 10; ++n) {
        CObjButton*& button = topicButtons[n - 1];
        delete button;
        button = new CObjButton();
        std::string normal, hover;
        appendFormat(normal, "按键贴图/按键33-帮助-%d%sa.png", n, kHelpTopics[n - 1].caption);
        appendFormat(hover, "按键贴图/按键33-帮助-%d%sb.png", n, kHelpTopics[n - 1].caption);
        const std::string normalPath = panelPicture(normal.c_str()), hoverPath = panelPicture(hover.c_str());
        if (fileExists(normalPath.c_str()))
            button->setPictureFiles(normalPath.c_str(), hoverPath.c_str(), hoverPath.c_str());
        else
            button->setCaption(kHelpTopics[n - 1].caption);
        button->set_position(getX() + int32_t(getWidth()) - 80, 40 + 41 * (n - 1));
        button->setHotKey(kHelpTopics[n - 1].hotKey);
        button->resetOnLeave = false;
        button->set_visible(true);
        button->set_enabled(true);
    }
    delete topicGroup;
    topicGroup = new CObjRadioButton(this, 10, topicButtons);
    topicGroup->keyboardEnabled = true;
    topicGroup->set_visible(true);
    topicGroup->set_enabled(true);
    topicGroup->setCurrent(0);
    topicGroup->setChosen(0);
    // Choosing topic 0 by code takes the same path as a player's choice: the notice reaches
    // handle_message, which loads the first text.
    topicGroup->notifyChosen();
    invalidate();
}

void CObjPanelHelp::chooseTopic(int32_t index)
{
    if (index < 0 || index >= 10)
        return;
    const HelpTopic& topic = kHelpTopics[index];
    if (topic.baseName[0] == '\0') {
        openExternal(gameData.forumAddress.c_str());
        return;
    }
    std::string path;
    appendFormat(path, "mirel/text/%s.txt", topic.baseName);
    char* text = nullptr;
    int32_t length = 0;
    // The old view is still in place here, so a file that cannot be read leaves the former topic's
    // text showing.
    if (readWholeFile(path.c_str(), text, &length) != 0 || !text)
        return;
    // Copied with its length, because the buffer is released on the next line; a length below 0
    // counts as empty.
    const std::string content(text, size_t(length > 0 ? length : 0));
    deleteBuffer(text);
    delete textView;
    textView = new CObjTextView(content.c_str());
    textView->set_parent(this);
    textView->remove_from_layer();
    // The text stands a margin inside the board's paper (which starts 4 px in
    // from the panel's edge), its right and bottom edges where the board ends.
    textView->set_position(getX() + kHelpTextLeft, getY() + kHelpTextTop);
    textView->set_size(getWidth() - 122 - kHelpTextLeft, getHeight() - 15 - kHelpTextTop);
    textView->setColor(ZYR_COLOR(1, 0, 0, 255));
    textView->background = false;
    textView->show();
    if (CObjScrollBar* bar = textView->getScrollBar())
        bar->setStyle(1);
    invalidate();
}

int32_t CObjPanelHelp::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    const int32_t key = pressedKey(type, code, data);
    if (key == KEYSYM_ESCAPE) {
        result = -1;
        end_modal_loop();
        return 1;
    }
    // Arrows stop at the group, so they never scroll the text; the view is offered the other keys
    // that the group leaves untaken.
    if (key == KEYSYM_UP || key == KEYSYM_DOWN || key == KEYSYM_LEFT || key == KEYSYM_RIGHT)
        return topicGroup ? topicGroup->send_message(type, code, data) : 0;
    if (key >= 0) {
        // The group's buttons take their hot keys, the view its scroll keys.
        const uint32_t id = getId();
        if (topicGroup) {
            if (const int32_t taken = topicGroup->send_message(type, code, data))
                return taken;
            // A key handled by the group may delete the panel, so its id is tested before the
            // member textView is read.
            if (!is_object_alive(id))
                return 0;
        }
        return textView ? textView->send_message(type, code, data) : 0;
    }
    if (type == MSG_NOTICE && code == NOTICE_RADIO_CHOSEN && topicGroup && data == topicGroup) {
        chooseTopic(topicGroup->chosen);
        return 1;
    }
    return 0;
}
