// Handlers delete objects, even the one being dispatched to, in the middle of
// a dispatch; modal loops end when their object dies.  Under the sanitizer
// build every case here must be clean.
#include "support/ui_harness.h"

#include "base/zyr_exception.h"
#include "ui/ui_seams.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace {

int32_t onPress(int32_t type, int32_t code)
{
    return (type == MSG_MOUSE && code == MOUSE_LDOWN) || (type == MSG_KEY && code == KEY_PRESS);
}

TEST(DeletionDuringDispatch, HandlersDeletingObjectsOfTheRoute)
{
    enum Victim { Self, Parent, NextSibling, Focused };
    struct Case {
        const char* name;
        Victim victim;
        std::vector<std::string> expected; // left presses seen, in order
    } cases[] = {
        // Routing ends where the handler's own object died; the root and the
        // focused object are still offered the event.
        {"itself", Self, {"a 14/1003 5,5", "root 14/1003 5,5", "focused 14/1003 5,5"}},
        // The walk's own target died with it: the root is not offered, the focused object is.
        {"its parent", Parent, {"a 14/1003 5,5", "focused 14/1003 5,5"}},
        // The deleted sibling is skipped, the walk goes on to the others.
        {"next sibling", NextSibling,
         {"a 14/1003 5,5", "c 14/1003 5,5", "panel 14/1003 5,5", "root 14/1003 5,5", "focused 14/1003 5,5"}},
        // The focused object is read again after the root: the focus has moved on.
        {"the focused object", Focused,
         {"a 14/1003 5,5", "b 14/1003 5,5", "c 14/1003 5,5", "panel 14/1003 5,5", "root 14/1003 5,5",
          "other 14/1003 5,5"}},
    };
    for (const Case& c : cases) {
        UiHarness ui;
        std::vector<MessageRecord> journal;
        FakeObject* root = ui.makeScreenRoot(&journal);
        auto* panel = new FakeObject("panel", KIND_DIALOG, root, &journal);
        auto* a = new FakeObject("a", KIND_BUTTON, panel, &journal);
        auto* b = new FakeObject("b", KIND_BUTTON, panel, &journal);
        auto* c2 = new FakeObject("c", KIND_BUTTON, panel, &journal);
        auto* other = new FakeObject("other", KIND_DIALOG, nullptr, &journal);
        auto* focused = new FakeObject("focused", KIND_DIALOG, nullptr, &journal);
        other->set_focus(true);
        focused->set_focus(true);
        (void)c2;
        const Victim victim = c.victim;
        a->onMessage = [=, done = false](FakeObject& self, int32_t type, int32_t code, void*) mutable -> int32_t {
            if (!onPress(type, code) || type != MSG_MOUSE || done)
                return 0;
            done = true;
            switch (victim) {
            case Self: delete &self; break;
            case Parent: delete panel; delete &self; break;
            case NextSibling: delete b; break;
            case Focused: delete focused; break;
            }
            return 0;
        };
        ui.pressButton(SDL_BUTTON_LEFT, 5, 5);
        ui.pressButton(SDL_BUTTON_LEFT, 5, 5); // the loop goes on with later events
        ui.runUntilIdle();
        std::vector<std::string> presses;
        for (const std::string& text : journalTexts(journal, MSG_MOUSE)) {
            if (text.find("/1003 ") != std::string::npos)
                presses.push_back(text);
        }
        ASSERT_GE(presses.size(), c.expected.size()) << c.name;
        presses.resize(c.expected.size());
        EXPECT_EQ(presses, c.expected) << c.name;
        EXPECT_TRUE(is_object_alive(root->getId())) << c.name;
    }
}

TEST(DeletionDuringDispatch, AChildDisablingItsParentStopsTheDeliveryToIt)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject* root = ui.makeScreenRoot(&journal);
    FakeObject panel("panel", KIND_DIALOG, root, &journal);
    FakeObject button("button", KIND_BUTTON, &panel, &journal);
    button.onMessage = [&panel](FakeObject&, int32_t type, int32_t, void*) {
        if (type == MSG_MOUSE)
            panel.set_enabled(false);
        return 0;
    };
    ui.pressButton(SDL_BUTTON_LEFT, 1, 1);
    EXPECT_NO_THROW(ui.runUntilIdle());
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"button 14/1003 1,1", "root 14/1003 1,1"}));
}

// A dialog: on its key it runs a modal loop; `closeKey` deletes it (or ends the loop).
struct ModalScene {
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject* root = nullptr;
    FakeObject* dialog = nullptr;
    std::vector<std::string> rootKeys; // "key@depth"
    int depth = 0;

    explicit ModalScene(bool deleteToEnd)
    {
        root = ui.makeScreenRoot(&journal);
        root->onMessage = [this, deleteToEnd](FakeObject&, int32_t type, int32_t code, void* data) -> int32_t {
            if (type != MSG_KEY || code != KEY_PRESS)
                return 0;
            const int key = static_cast<KeyMessageData*>(data)->key;
            rootKeys.push_back(std::string(1, char(key)) + "@" + std::to_string(depth));
            if (key != 'm')
                return 0;
            dialog = new FakeObject("dialog", KIND_DIALOG, nullptr, &journal);
            dialog->onMessage = [this, deleteToEnd](FakeObject& self, int32_t t, int32_t c, void* d) -> int32_t {
                if (t == MSG_KEY && c == KEY_PRESS && static_cast<KeyMessageData*>(d)->key == 'x') {
                    if (deleteToEnd) {
                        delete &self;
                        dialog = nullptr;
                    } else {
                        self.end_modal_loop();
                    }
                    return 1;
                }
                return 0;
            };
            dialog->set_focus(true);
            ++depth;
            dialog->run_modal_loop();
            --depth;
            return 1;
        };
    }
};

TEST(ModalLoops, DeletingTheWaitedObjectEndsItsLoopAndLeavesTheRestQueued)
{
    for (bool deleteToEnd : {true, false}) {
        ModalScene scene(deleteToEnd);
        scene.ui.tapKey('m');
        scene.ui.tapKey('x');
        scene.ui.tapKey('z');
        scene.ui.runUntilIdle();
        // 'x' is read inside the modal loop; 'z' after it ended, by the outer loop.
        EXPECT_EQ(scene.rootKeys, (std::vector<std::string>{"m@0", "x@1", "z@0"})) << deleteToEnd;
        EXPECT_EQ(scene.depth, 0);
        if (!deleteToEnd) {
            ASSERT_NE(scene.dialog, nullptr);
            EXPECT_EQ(scene.dialog->getNestedLoop(), nullptr);
            delete scene.dialog;
        }
        EXPECT_EQ(currentFocusedObj, scene.root);
    }
}

TEST(ModalLoops, TheWatchdogEndsALoopThatNobodyEnds)
{
    ModalScene scene(true);
    scene.ui.clock().armWatchdog(2000);
    scene.ui.tapKey('m');
    EXPECT_THROW(scene.ui.runUntilIdle(), WatchdogExpired);
    EXPECT_EQ(scene.depth, 1); // the loop was left by the exception, not ended
    delete scene.dialog;       // its event source goes with it, no loop refers to it any more
}

TEST(ModalLoops, ALoopLeftByAnExceptionIsOverAndItsObjectKeepsNoSourceOfIt)
{
    // Whatever leaves the loop: a failure, the game's quit, a signal that is
    // no failure at all (the game in play left for another).
    struct NoFailure {};
    const std::function<void()> throws[] = {
        [] { throw ZYR_Exception(ERR_OPEN, "File %s open error!", "x"); },
        [] { throwGameQuit(); },
        [] { throw NoFailure{}; },
    };
    for (size_t n = 0; n < std::size(throws); ++n) {
        SCOPED_TRACE(n);
        UiHarness ui;
        ui.makeScreenRoot();
        FakeObject dialog("dialog", KIND_DIALOG);
        ASSERT_EQ(dialog.set_focus(true), 0);
        const std::function<void()> leave = throws[n];
        dialog.onMessage = [leave](FakeObject& self, int32_t type, int32_t code, void* data) -> int32_t {
            if (type != MSG_KEY || code != KEY_PRESS)
                return 0;
            if (static_cast<KeyMessageData*>(data)->key == 'x')
                leave();
            self.end_modal_loop();
            return 1;
        };
        ui.tapKey('x');
        bool left = false;
        try {
            dialog.run_modal_loop();
        } catch (...) {
            left = true;
        }
        EXPECT_TRUE(left);
        EXPECT_EQ(dialog.getNestedLoop(), nullptr);
        // The object's next loop runs and ends as any.
        ui.tapKey('y');
        dialog.run_modal_loop();
        EXPECT_EQ(dialog.getNestedLoop(), nullptr);
    }
}

TEST(ModalLoops, AnExceptionFromAHandlerLeavesTheLoops)
{
    UiHarness ui;
    FakeObject* root = ui.makeScreenRoot();
    root->onMessage = [](FakeObject&, int32_t type, int32_t, void*) -> int32_t {
        if (type == MSG_KEY)
            throw ZYR_Exception(ERR_OPEN, "File %s open error!", "x");
        return 0;
    };
    ui.tapKey(SDLK_a);
    try {
        ui.runUntilIdle();
        ADD_FAILURE() << "no exception";
    } catch (ZYR_Exception& e) {
        EXPECT_EQ(e.errorNumber(), ERR_OPEN);
    }
    // A new loop runs normally afterwards.
    root->onMessage = nullptr;
    ui.tapKey(SDLK_b);
    EXPECT_NO_THROW(ui.runUntilIdle());
}

TEST(ModalLoops, AModalLoopRunsOnAnEventSourceOfTheFactory)
{
    UiHarness ui;
    static int made;
    made = 0;
    struct CountedSource : CEventSDL {
        CountedSource() { ++made; }
    };
    struct RestoreFactory {
        ~RestoreFactory() { eventSourceFactory = nullptr; }
    } restore;
    eventSourceFactory = []() -> CZYREvent* { return new CountedSource; };
    ui.makeScreenRoot();
    FakeObject dialog("dialog", KIND_DIALOG);
    ASSERT_EQ(dialog.set_focus(true), 0);
    dialog.onMessage = [](FakeObject& self, int32_t type, int32_t, void*) -> int32_t {
        if (type != MSG_KEY)
            return 0;
        self.end_modal_loop();
        return 1;
    };
    ui.tapKey(SDLK_x);
    dialog.run_modal_loop();
    EXPECT_EQ(made, 1);
    // The release of x waits for the loop outside.
    SDL_Event left[2];
    ASSERT_EQ(SDL_PeepEvents(left, 2, SDL_PEEKEVENT, SDL_ALLEVENTS), 1);
    EXPECT_EQ(left[0].type, SDL_KEYUP);
}

} // namespace
