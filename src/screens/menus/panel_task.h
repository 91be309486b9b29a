// The task panel: the open story tasks in list order, each with its talk
// text, in one scrolling view.  It only reads the game state.
#pragma once

#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

class CObjTextView;

// The rich text of the task list ("暂无任务。" without tasks).
std::string taskListText();

class CObjPanelTask : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelTask(ZYR_Object* parent);
    ~CObjPanelTask() override;

    // -1, or -2 when the panel was deleted while it ran.
    int32_t run();
    void prepareScreen();

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjTextView* getTextView() const { return textView; }

    CObjTextView* textView = nullptr;
};
