// CObjMsgBox: the one widget that puts a short text on the screen.  The same
// object serves eight uses, chosen by the operation that shows it:
//
//   showText          plain text, not modal; the owner closes or deletes it
//   showTimed         timed text, closed at a deadline polled every 50 ms
//   showTimedModal    timed text, waited for
//   showFloating      grows, stays, shrinks, closes and deletes itself
//   showAndWait       text until a key, a click, the time-out or skipping
//   runMessageBox     confirmation box with one button
//   runQuestion       question with two buttons
//   runDialogue       story dialogue with the speaker's portrait and name, paged
//
// Texts are GBK rich text.  A box without a parent lives in draw layer 9
// (dialogue: layer 6); a box with a parent is drawn by it.  Everything draws
// straight onto the ScreenSurface.  While a battle replay seeks, and in the
// headless mode (base/headless_mode.h, which books the time-outs of the
// waits left out), every use but showText and runQuestion does nothing.
#pragma once

#include "graphics/graph_interface.h"
#include "base/zyr_color.h"
#include "ui/objects/owned_object.h"
#include "ui/objects/zyr_object.h"

#include <cstdint>
#include <string>

#include "ui/loop/obj_timer.h"
#include "ui/widgets/obj_button.h"

// The tip bars: 400 x 30 boxes with a picture per kind and the text in
// (1, 0, 0, 255).  Kind 0 is the plain box.
enum TipKind : int32_t {
    TIP_PLAIN = 0,
    TIP_TASK = 1,
    TIP_ITEM = 2,
    TIP_ABILITY = 3,
    TIP_BATTLE = 4,
    TIP_OTHER = 5,
};

// Picture files of the boxes.
extern const char* const kChoiceBoxPicture;    // the 300 x 100 question and confirmation box

extern const char* const kDialogueFramePicture; // frame with the speaker's name plate
extern const char* const kNarrationFramePicture; // frame of position 2 (no speaker)
// The tip-bar picture of a kind 1..5 (null for other kinds).
const char* tipBarPicture(int32_t kind);
// The button picture of a label ("1确认", "2取消", "3是", "4否", "5战斗") and look
// ('a' normal, 'b' hover and pressed).
std::string choiceButtonPicture(const char* label, char look);

class CObjMsgBox : public ZYR_Object {
public:
    // With a parent: its child (the parent draws it); without one: in draw
    // layer 9.  Background flag on, not visible.
    explicit CObjMsgBox(ZYR_Object* parent, std::source_location madeAt = std::source_location::current());
    ~CObjMsgBox() override;

    // Sets colour (packed 0: white) and text, sizes and places the box, shows
    // it without enabling it.  `rect` may be null.
    void showText(const char* text, const ZYR_COLOR* colour, const ZYR_RECT* rect);
    // close, showText, timed: with ms >= 0 the box closes at now + ms (checked
    // every 50 ms); ms < 0 shows it until closed.
    void showTimed(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect);
    // showTimed, then a modal loop until the box closes.
    void showTimedModal(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect);
    // showText, then grows, stays ms, shrinks and deletes itself.  Only for
    // boxes made with new.
    void showFloating(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect);
    // showText, then waits for a key, a click, the time-out (0 = none) or
    // skipping, then closes.
    void showAndWait(const char* text, const ZYR_COLOR* colour, int32_t ms, const ZYR_RECT* rect);
    // Modal confirmation box at the position {x, y} (null or negative:
    // centred).  Not closed: the caller deletes the box.
    void runMessageBox(const char* text, const ZYR_COLOR* colour, const int32_t* position);
    // Modal question: 0 first button, 1 second, the default (unclamped) on
    // Escape.  Button kind 9: 战斗/否, 8: 是/否, else 确认/取消.  Closes the box.
    int32_t runQuestion(const char* text, const ZYR_COLOR* colour, int32_t buttonKind,
                        const int32_t* position, int32_t defaultChoice);
    // One dialogue, page by page, a key per page; closes the box at the end.
    // The text is shown as given and the speaker's name is the one set with
    // setSpeakerName (the game puts the lead's name in first).  Speaker: a
    // role number (modulo 10000) whose portrait is shown, negative: none;
    // position 2: no speaker and the second frame.
    void runDialogue(const char* text, int32_t speaker, int32_t position, int32_t wait);
    // Ends every mode; a self-deleting box deletes itself.
    void close();
    // Question buttons: the chosen one in the hover state, the other normal.
    void updateChoiceButtons();

    // The speaker's name drawn on the dialogue frame (empty: none).
    void setSpeakerName(const char* name) { speakerName = name ? name : ""; }
    // The effective speaker of a dialogue for these arguments.
    static int32_t dialogueSpeaker(int32_t speaker, int32_t position);

    void draw() override;
    int32_t handle_message(int32_t type, int32_t code, void* data) override;
    // The part of the screen the box covers as it is drawn now: its box (a
    // talk's frame at the screen's top), the part grown so far while it
    // grows or shrinks, nothing while it is hidden or has nothing to draw (no
    // picture, no background, no text).  A box that draws only at times says
    // so here too.
    virtual ZYR_RECT coveredArea() const;

    // Set by callers before showing.
    int32_t fontSize = 0;       // 0 or 20: the default fonts
    bool background = true;     // a round box when there is no picture
    ZYR_COLOR fill = colorShade; // the round box's fill
    int32_t tipKind = TIP_PLAIN;
    bool selfDeleting = false;  // close deletes the box
    // Placed without an x, the box is centred across the screen's left part
    // this wide (0: the whole screen), e.g. left of a side panel.
    int32_t centredAcross = 0;
    // A plain box given its rectangle centres its text in it (a box laid over
    // a plate of its size) instead of writing it from the top left corner.
    bool centredText = false;
    // showAndWait's wait may be skipped, and shows the skip button meanwhile.
    bool skippable = true;

    const char* getText() const { return text; }
    const ZYR_COLOR& getTextColor() const { return textColor; }
    const ZYR_RECT& getTextRect() const { return textRect; }
    int32_t getChoice() const { return choice; }
    int32_t getSpeaker() const { return speaker; }
    int32_t getPosition() const { return dialoguePosition; }
    int32_t getPageStart() const { return pageStart; }
    int32_t getNextPage() const { return nextPage; }
    int32_t getPhase() const { return phase; }
    int32_t getStep() const { return step; }
    uint32_t getDeadline() const { return deadline; }
    bool isTimed() const { return timed; }
    bool isQuestion() const { return question; }
    bool isDialogue() const { return dialogue; }
    CObjButton* getQuestionButtons() const { return questionButtons; }
    CObjButton* getConfirmButton() const { return confirmButton.get(); }
    CObjTimer* getTimer() const { return timer.get(); }

protected:
    // A floating box that waits unseen keeps its time to stay for later.
    void postponeDeadline(uint32_t ms) { deadline += ms; }
    // Moves the box to (x, y), its text with it.
    void moveTo(int32_t x, int32_t y)
    {
        textRect.x += x - x_;
        textRect.y += y - y_;
        x_ = x;
        y_ = y;
    }

private:
    // The x that centres the box across its part of the screen.
    int32_t centredX() const;
    // Lays the question's or confirmation's text out `wrap` wide above the
    // buttons `buttonHeight` high and sets the text rectangle; a text of more
    // lines than the box holds makes it taller (a box placed without a y is
    // centred `lift` above the middle again), and one taller than the screen
    // takes a smaller size.
    void fitChoiceText(int32_t wrap, int32_t buttonHeight, bool centred, int32_t lift);
    void replacePicture(CGraphInterface* picture);
    void drawDialogue();
    void drawGrowing();
    void drawPlain();
    int32_t handleQuestion(int32_t type, int32_t code, void* data);
    int32_t handleTick();
    // 0 for the first question button, 1 for the second, -1 for anything else.
    int32_t questionButtonIndex(void* data) const;

    bool timed = false;
    bool confirmation = false;
    bool question = false;
    bool dialogue = false;
    OwnedObject<CObjTimer> timer;
    char* text = nullptr;
    CObjButton* questionButtons = nullptr; // array of two
    OwnedObject<CObjButton> confirmButton;
    ZYR_COLOR textColor;
    ZYR_RECT textRect;
    int32_t textSize = 0; // a choice box's text size, 0: fontSize
    uint32_t deadline = 0;
    uint32_t stepCount = 0;
    uint32_t step = 0;
    uint32_t phase = 0; // 0 none, 1 growing, 2 showing, 3 shrinking
    int32_t choice = 0;
    int32_t defaultChoice = 0;
    int32_t pageStart = 0;
    int32_t nextPage = 0;
    int32_t speaker = -1;
    int32_t dialoguePosition = 0;
    std::string speakerName;
    CGraphInterface* portrait = nullptr; // the speaker's, loaded once per dialogue
    int32_t portraitOf = -1;
};
