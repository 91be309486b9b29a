/*
 * Shows the open tasks as one scrolling text. run sizes the panel and calls prepareScreen, which
 * builds the text with taskListText and puts it into a new text view; then the panel loop runs.
 * The text is made once per prepareScreen, so a later change of TaskList shows only after another
 * call.
 */
#include "screens/menus/panel_task.h"

#include "graphics/graph_interface.h"
#include "screens/menus/panel_board.h"
#include "ui/loop/key_symbols.h"
#include "ui/widgets/obj_scrollbar.h"
#include "ui/widgets/obj_text_view.h"
#include "world/records/description_texts.h"
#include "world/records/game_data.h"
#include "world/records/text_building.h"

namespace {

constexpr const char* kEntryFormat = "|B\033%c任务%d：%s##";

} // namespace

std::string taskListText()
{
    if (gameData.TaskList.empty())
        return "暂无任务。";
    std::string text;
    // Numbers are places in the list, counted from 1, and not task ids: a TaskList of 40, 7 is
    // shown as 1 and 2.
    int i = 0;
    for (uint16_t task : gameData.TaskList)
        appendFormat(text, kEntryFormat, 126, ++i, talkString(task).c_str());
    return text;
}

CObjPanelTask::CObjPanelTask(ZYR_Object* parent) : CObjBoardPanel(parent)
{
}

CObjPanelTask::~CObjPanelTask()
{
    delete surface_;
    surface_ = nullptr;
    delete textView;
    textView = nullptr;
}

int32_t CObjPanelTask::run()
{
    set_visible(true);
    set_enabled(true);
    set_size(460, 480);
    set_position(0, 0);
    prepareScreen();
    return runPanelLoop(this, result);
}

void CObjPanelTask::prepareScreen()
{
    placeInSideColumn(darkSideBoard(), "标题贴图/logo-C22任务.png");
    delete textView;
    textView = new CObjTextView("");
    textView->set_parent(this);
    textView->remove_from_layer();
    // Passed through %s so that a percent sign in a task's text is not read as a conversion.
    textView->appendFormat("%s", taskListText().c_str());
    textView->background = false;
    textView->set_size(getWidth() - 40, 410);
    textView->set_position(getX() + 10, 70);
    textView->show();
    if (CObjScrollBar* bar = textView->getScrollBar())
        bar->setStyle(1);
    invalidate();
}

int32_t CObjPanelTask::handle_message(int32_t type, int32_t code, void* data)
{
    int32_t answer = 0;
    if (handledByBase(type, code, data, answer))
        return answer;
    if (const int32_t keyAnswer = escapeOrChildren(type, code, data); keyAnswer >= 0)
        return keyAnswer;
    return 0;
}
