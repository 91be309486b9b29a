// The help panel: ten topic buttons down the right side; a topic shows its
// text file in a scrolling view, the last one opens the players' forum page
// with the desktop opener.  Topic 1 shows when the panel opens.
#pragma once

#include "screens/menus/panel_board.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>

class CObjButton;
class CObjRadioButton;
class CObjTextView;

struct HelpTopic {
    const char* caption;
    const char* baseName; // "" opens the forum page
    char hotKey;
};
extern const HelpTopic kHelpTopics[10];

class CObjPanelHelp : public CObjBoardPanel {
public:
    // Kind 114; without a parent in draw layer 7.
    explicit CObjPanelHelp(ZYR_Object* parent);
    ~CObjPanelHelp() override;

    // -1, or -2 when the panel was deleted while it ran.
    int32_t run();
    void prepareScreen();
    void buildTopics();
    // Shows topic n (0-based) as the chosen topic does.
    void chooseTopic(int32_t index);

    int32_t handle_message(int32_t type, int32_t code, void* data) override;

    CObjTextView* getTextView() const { return textView; }
    CObjRadioButton* getTopicGroup() const { return topicGroup; }

    CObjButton* topicButtons[10] = {};
    CObjRadioButton* topicGroup = nullptr;
    CObjTextView* textView = nullptr;
};
