// The object tree: ids, children, messages, layers, focus, deleted flags, the
// hide timer and the destructor's repairs.
#include "support/log_guard.h"
#include "support/ui_harness.h"

#include "graphics/graph_interface.h"
#include "base/zyr_exception.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"
#include "ui/loop/tile_geometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// Walks from the node after the layer's head to its tail, so the labels come out in drawing order,
// lowest first. An object that is not a FakeObject, such as a hide timer, shows as "?", which
// still lets a test count it.
std::vector<std::string> layerLabels(int layer)
{
    std::vector<std::string> labels;
    for (ListNode* node = get_head_of_layer_ojbects(layer)->next; node != get_tail_of_layer_ojbects(layer);
         node = node->next) {
        auto* fake = dynamic_cast<FakeObject*>(static_cast<ZYR_Object*>(node->data));
        labels.push_back(fake ? fake->label : "?");
    }
    return labels;
}

// Lists the children in the order they joined. The cast is unchecked, so call it only on a parent
// whose children are all FakeObjects.
std::vector<std::string> childLabels(const ZYR_Object& parent)
{
    std::vector<std::string> labels;
    for (const ListNode* node = parent.firstChildNode(); node != parent.childrenEnd(); node = node->next)
        labels.push_back(static_cast<FakeObject*>(node->data)->label);
    return labels;
}

// Turns a call into its error number, so that 0 in a test's table means that nothing was thrown.
// The message is written only on a ZYR_Exception and otherwise keeps the caller's value. Other
// exception types pass through and fail the test.
template <typename Call>
int errorOf(Call call, std::string* message = nullptr)
{
    try {
        call();
    } catch (ZYR_Exception& e) {
        if (message)
            *message = e.message();
        return e.errorNumber();
    }
    return 0;
}

// After 0xFFFFFFFE the counter goes back to 256, not to 0, and 0xFFFFFFFF is never handed out.
// Object a finds 256 taken and gets 257, b finds 258 taken and gets 259, and c gets 260.
TEST(ObjectIds, CounterWrapsTo256AndSkipsIdsInUse)
{
    UiHarness ui;
    FakeObject low("low"); // id 0, taken before the wrap
    ASSERT_EQ(low.getId(), 0u);
    // Ids 256 and 258 are held by live objects when the counter wraps.
    nextObjectId = 256;
    FakeObject held256("256");
    nextObjectId = 258;
    FakeObject held258("258");

    nextObjectId = 0xFFFFFFFEu;
    FakeObject last("last");
    FakeObject a("a");
    FakeObject b("b");
    FakeObject c("c");
    EXPECT_EQ(last.getId(), 0xFFFFFFFEu);
    EXPECT_EQ(a.getId(), 257u);
    EXPECT_EQ(b.getId(), 259u);
    EXPECT_EQ(c.getId(), 260u);
    EXPECT_EQ(get_object_by_id(259), &b);
    EXPECT_EQ(get_object_by_id(0xFFFFFFFFu), nullptr);
}

// A lookup by id must answer null once the object is gone, because callers keep ids to learn
// whether an object still lives. The empty registry also shows that a harness without a screen
// root registers no object of its own.
TEST(ObjectIds, AnIdLeavesTheRegistryWithItsObject)
{
    UiHarness ui;
    auto* object = new FakeObject("x");
    const uint32_t id = object->getId();
    EXPECT_EQ(get_object_by_id(id), object);
    delete object;
    EXPECT_EQ(get_object_by_id(id), nullptr);
    EXPECT_TRUE(ObjectRegistry.empty());
}

// The children live on the stack, so a parent that deleted them would have them destroyed twice.
// Deleting it must only clear their parent pointer. By then second belongs to first, so it keeps
// its parent.
TEST(ObjectChildren, DeletingAParentOrphansItsChildren)
{
    UiHarness ui;
    auto* parent = new FakeObject("parent");
    FakeObject first("first", KIND_HOLDER, parent);
    FakeObject second("second", KIND_HOLDER, parent);
    FakeObject third("third", KIND_HOLDER, parent);
    EXPECT_EQ(childLabels(*parent), (std::vector<std::string>{"first", "second", "third"}));

    second.set_parent(&first); // moves: leaves the old list, joins the new one at its end
    EXPECT_EQ(childLabels(*parent), (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(childLabels(first), (std::vector<std::string>{"second"}));

    delete parent;
    EXPECT_EQ(first.getParent(), nullptr);
    EXPECT_EQ(third.getParent(), nullptr);
    EXPECT_EQ(second.getParent(), &first);
    EXPECT_TRUE(is_object_alive(first.getId()));
}

// A non-zero answer from the hook becomes the result of send_message and the object's handler is
// not reached: code 1 gives 7 and an empty journal. An answer of 0 lets the message through, so
// code 2 is journalled.
TEST(ObjectMessages, HookRunsFirstAndMayConsume)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject object("o", KIND_HOLDER, nullptr, &journal);
    static int hookCalls;
    // The static outlives the test body, so it is reset here in case the test runs more than once
    // in a process.
    hookCalls = 0;
    object.set_message_hook([](int32_t, int32_t code, void*) -> int32_t {
        ++hookCalls;
        return code == 1 ? 7 : 0;
    });
    EXPECT_EQ(object.send_message(MSG_GAME, 1, nullptr), 7);
    EXPECT_TRUE(journal.empty());
    object.send_message(MSG_GAME, 2, nullptr);
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"o 18/2 0,0"}));
}

// The hook answers 0, which would normally pass the message on to the handler. send_message
// therefore has to notice the death by itself and return without touching the object again.
TEST(ObjectMessages, HookThatDeletesItsObjectEndsTheDelivery)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    static ZYR_Object* victim;
    victim = new FakeObject("o", KIND_HOLDER, nullptr, &journal);
    victim->set_message_hook([](int32_t type, int32_t, void*) -> int32_t {
        // The destructor sends notices through the same hook, so without this check the hook would
        // delete the object again while it is being destroyed.
        if (type == MSG_GAME)
            delete victim;
        return 0;
    });
    EXPECT_EQ(victim->send_message(MSG_GAME, GAME_LOSE, nullptr), 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(ObjectRegistry.empty());
}

// Handlers built as every widget builds them: opening with handledByBase.
int bodyRuns;

// What Panel's handler does with a message. The two consuming kinds answer 5 and the other two
// answer 0, so Delete and Pass give the same result and differ only in whether the object
// survives.
enum class BaseDoes { Pass, Consume, Delete, DeleteAndConsume };

class Panel : public ZYR_Object {
public:
    explicit Panel(BaseDoes does) : ZYR_Object(KIND_HOLDER, nullptr), does_(does) { set_enabled(true); }
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t result = 0;
        // True means that the handler must return result at once: either the base consumed the
        // message or the object no longer exists. No member may be touched after that.
        if (handledByBase(type, code, data, result))
            return result;
        // Copied to a local because the member is gone after delete this, while the return below
        // still needs the value.
        const BaseDoes does = does_;
        if (does == BaseDoes::Delete || does == BaseDoes::DeleteAndConsume)
            delete this;
        return does == BaseDoes::Consume || does == BaseDoes::DeleteAndConsume ? 5 : 0;
    }

private:
    BaseDoes does_;
};

// Stands one level above Panel, so a deletion in Panel's handler has to stop this handler too. It
// names Panel as the base to call, so that Panel's handler gets the message before this body does.
class BoxOnPanel : public Panel {
public:
    using Panel::Panel;
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t result = 0;
        if (handledByBase<Panel>(type, code, data, result))
            return result;
        ++bodyRuns;
        // Writes to a member on purpose: if the body ran after Panel had deleted the object, this
        // would be a write to freed memory, which the sanitizer build reports.
        answered = 9;
        return answered;
    }
    int32_t answered = 0;
};

// The Delete case matters most: Panel answers 0, as it does when passing, yet the body must not
// run. With DeleteAndConsume the 5 must still reach the sender although the object that gave it is
// dead.
TEST(ObjectMessages, AHandlerStopsWhereItsBaseConsumedTheMessageOrDeletedTheObject)
{
    const struct {
        const char* name;
        BaseDoes does;
        int32_t expected;
        int expectedRuns;
    } cases[] = {
        {"base passes", BaseDoes::Pass, 9, 1},
        {"base consumes", BaseDoes::Consume, 5, 0},
        {"base deletes the object", BaseDoes::Delete, 0, 0},
        {"base deletes the object and answers", BaseDoes::DeleteAndConsume, 5, 0},
    };
    for (const auto& c : cases) {
        UiHarness ui;
        bodyRuns = 0;
        auto* box = new BoxOnPanel(c.does);
        const uint32_t id = box->getId();
        EXPECT_EQ(box->send_message(MSG_GAME, 1, nullptr), c.expected) << c.name;
        EXPECT_EQ(bodyRuns, c.expectedRuns) << c.name;
        // The id decides who deletes the box, since the pointer cannot be asked once the object
        // may be dead. Only the two deleting cases may arrive here without a live box.
        if (is_object_alive(id))
            delete box;
        else
            EXPECT_TRUE(c.does == BaseDoes::Delete || c.does == BaseDoes::DeleteAndConsume) << c.name;
    }
}

// Escape closes (deletes) the dialog; the base turns a right click into that Escape.
class ClosingDialog : public ZYR_Object {
public:
    ClosingDialog() : ZYR_Object(KIND_DIALOG, nullptr) { set_enabled(true); }
    // On a right click this handler is entered twice. The base sends an Escape press back to the
    // same object, and the inner call counts one run and deletes the dialog. handledByBase in the
    // outer call then returns true, so the outer body never reaches invalidate on a dead object.
    int32_t handle_message(int32_t type, int32_t code, void* data) override
    {
        int32_t result = 0;
        if (handledByBase(type, code, data, result))
            return result;
        ++bodyRuns;
        if (type == MSG_KEY && code == KEY_PRESS && static_cast<KeyMessageData*>(data)->key == KEYSYM_ESCAPE)
            delete this;
        else
            invalidate();
        return 0;
    }
};

TEST(ObjectMessages, ARightClickThatClosesTheDialogEndsItsHandler)
{
    UiHarness ui;
    bodyRuns = 0;
    auto* dialog = new ClosingDialog;
    MouseMessageData at = {3, 4};
    EXPECT_EQ(dialog->send_message(MSG_MOUSE, MOUSE_RCLICK, &at), 0);
    EXPECT_EQ(bodyRuns, 1); // the Escape only: the click's own handler ended with the dialog
    EXPECT_TRUE(ObjectRegistry.empty());
}

// Key and mouse messages to a disabled object raise ERR_OBJECT_STATE, while a notice still gets
// through. The root is disabled as well, so its rows show that it is exempt, not merely enabled.
TEST(ObjectMessages, InputToADisabledObjectIsAnError)
{
    UiHarness ui;
    FakeObject* root = ui.makeScreenRoot();
    FakeObject widget("w");
    widget.set_enabled(false);
    root->set_enabled(false);
    KeyMessageData key = {SDLK_a, 0};
    MouseMessageData at = {1, 2};
    struct Case {
        ZYR_Object* target;
        int32_t type;
        void* data;
        int expected;
        const char* message;
    } cases[] = {
        {&widget, MSG_KEY, &key, ERR_OBJECT_STATE, "状态不对，给禁用的对象传了键盘消息2000"},
        {&widget, MSG_MOUSE, &at, ERR_OBJECT_STATE, "状态不对，给禁用的对象传了鼠标消息2000"},
        {&widget, MSG_NOTICE, nullptr, 0, ""},
        {root, MSG_KEY, &key, 0, ""}, // the screen root is never refused input
        {root, MSG_MOUSE, &at, 0, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(errorOf([&] { c.target->send_message(c.type, 2000, c.data); }, &message), c.expected)
            << c.type;
        // Only the start of the message is compared, as far as the expected text goes. An empty
        // expected text therefore matches whatever was left in message.
        EXPECT_EQ(message.substr(0, strlen(c.message)), c.message);
    }
}

// In the first walk a removes b and itself, so the walk must find c without following links of
// dead nodes; d is disabled and gets nothing. In the second walk c answers 5, which ends the walk
// and becomes its result.
TEST(ObjectMessages, ChildrenWalkSurvivesDeletionsAndOffersEachChildOnce)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject parent("parent");
    auto* a = new FakeObject("a", KIND_HOLDER, &parent, &journal);
    auto* b = new FakeObject("b", KIND_HOLDER, &parent, &journal);
    auto* c = new FakeObject("c", KIND_HOLDER, &parent, &journal);
    auto* d = new FakeObject("d", KIND_HOLDER, &parent, &journal);
    d->set_enabled(false);
    // a deletes its next sibling and itself; c is offered exactly once.
    a->onMessage = [b](FakeObject& self, int32_t, int32_t, void*) {
        delete b;
        delete &self;
        return 0;
    };
    EXPECT_EQ(parent.send_message_to_children(MSG_GAME, 9, nullptr), 0);
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"a 18/9 0,0", "c 18/9 0,0"}));
    EXPECT_EQ(childLabels(parent), (std::vector<std::string>{"c", "d"}));

    journal.clear();
    c->onMessage = [](FakeObject&, int32_t, int32_t, void*) { return 5; };
    // Enabled again so that only c's answer, and not d's state, can explain why d is missing from
    // the second journal.
    d->set_enabled(true);
    EXPECT_EQ(parent.send_message_to_children(MSG_GAME, 9, nullptr), 5);
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"c 18/9 0,0"}));
}

// An object whose drawing is a test's function (it may delete objects).
class DrawnObject : public ZYR_Object {
public:
    DrawnObject(std::string name, ZYR_Object* parent, std::vector<std::string>* drawn)
        : ZYR_Object(KIND_HOLDER, parent), label(std::move(name)), drawn_(drawn)
    {
        set_visible(true);
    }
    void draw() override
    {
        // Recorded before onDraw runs, because the label may be gone afterwards.
        drawn_->push_back(label);
        if (onDraw)
            onDraw(*this); // may delete this object: nothing after it
    }
    const std::string label;
    std::function<void(DrawnObject& self)> onDraw;

private:
    std::vector<std::string>* drawn_;
};

// The parent must go on with the right child although the list changes under it. When a moves
// away, its next link belongs to the other parent's list, yet b and c still have to be drawn. When
// a moves b away, b is no longer this parent's child and is skipped.
TEST(ObjectDrawing, ChildrenDrawnWhileTheirDrawsDeleteOrMoveObjects)
{
    struct Case {
        const char* name;
        // What the first (a) or second (b) child's draw does to the children a, b, c.
        std::function<void(DrawnObject* children[3], ZYR_Object* elsewhere)> firstDraw, secondDraw;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"a deletes its next sibling", [](DrawnObject* k[3], ZYR_Object*) { delete k[1]; k[1] = nullptr; }, nullptr,
         {"a", "c"}},
        {"a deletes itself", [](DrawnObject* k[3], ZYR_Object*) { delete k[0]; k[0] = nullptr; }, nullptr,
         {"a", "b", "c"}},
        {"a deletes itself and its next sibling",
         [](DrawnObject* k[3], ZYR_Object*) {
             delete k[1];
             k[1] = nullptr;
             delete k[0];
             k[0] = nullptr;
         },
         nullptr, {"a", "c"}},
        {"b deletes the sibling before it", nullptr, [](DrawnObject* k[3], ZYR_Object*) { delete k[0]; k[0] = nullptr; },
         {"a", "b", "c"}},
        {"a moves to another parent", [](DrawnObject* k[3], ZYR_Object* elsewhere) { k[0]->set_parent(elsewhere); },
         nullptr, {"a", "b", "c"}},
        {"a moves its next sibling away", [](DrawnObject* k[3], ZYR_Object* elsewhere) { k[1]->set_parent(elsewhere); },
         nullptr, {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui;
        std::vector<std::string> drawn;
        FakeObject parent("parent");
        FakeObject elsewhere("elsewhere");
        DrawnObject* children[3] = {new DrawnObject("a", &parent, &drawn), new DrawnObject("b", &parent, &drawn),
                                    new DrawnObject("c", &parent, &drawn)};
        ZYR_Object* other = &elsewhere;
        // The action itself lives in the case table and the object holds only a small wrapper
        // around it. The action can thus still clear its array entry after it has deleted the
        // object together with the wrapper.
        if (c.firstDraw)
            children[0]->onDraw = [&](DrawnObject&) { c.firstDraw(children, other); };
        if (c.secondDraw)
            children[1]->onDraw = [&](DrawnObject&) { c.secondDraw(children, other); };
        parent.draw();
        EXPECT_EQ(drawn, c.drawn);
        // Deleted children were set to null in the array, so this loop frees just the survivors,
        // including those that moved to the other parent.
        for (DrawnObject* child : children)
            delete child;
    }
}

// The object sees the click first, 14/1011 at 3,4. As nobody answers it, the same object then gets
// a key press, 11/2000, with key 27, the Escape that closes dialogs.
TEST(ObjectMessages, UnansweredRightClickArrivesAsEscape)
{
    UiHarness ui;
    std::vector<MessageRecord> journal;
    FakeObject object("o", KIND_HOLDER, nullptr, &journal);
    MouseMessageData at = {3, 4};
    object.send_message(MSG_MOUSE, MOUSE_RCLICK, &at);
    EXPECT_EQ(journalTexts(journal), (std::vector<std::string>{"o 14/1011 3,4", "o 11/2000 27,0"}));
}

// There are 20 layers, so -1 and 20 are the nearest values that must fail. The error text names
// the function called and the index it was given.
TEST(ObjectLayers, LayerIndexMustBeWithin0To19)
{
    UiHarness ui;
    FakeObject object("o");
    struct Case {
        int32_t layer;
        int expected;
        const char* message;
    } cases[] = {
        {-1, ERR_INDEX, "Index out of range when calling put_obj_to_layer(-1)"},
        {20, ERR_INDEX, "Index out of range when calling put_obj_to_layer(20)"},
        {0, 0, ""},
        {19, 0, ""},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(errorOf([&] { object.put_obj_to_layer(c.layer); }, &message), c.expected) << c.layer;
        EXPECT_EQ(message, c.message);
    }
    // The last row of the table put the object on layer 19, so this check depends on the order of
    // the rows.
    EXPECT_EQ(object.getLayer(), 19);
    std::string message;
    EXPECT_EQ(errorOf([] { get_head_of_layer_ojbects(20); }, &message), ERR_INDEX);
    EXPECT_EQ(message, "Index out of range when calling get_head_of_layer_ojbects(20)");
    EXPECT_EQ(errorOf([] { get_tail_of_layer_ojbects(-3); }, &message), ERR_INDEX);
    EXPECT_EQ(message, "Index out of range when calling get_tail_of_layer_ojbects(-3)");
}

TEST(ObjectLayers, DrawOrderFollowsJoiningMovingAndSendingToBack)
{
    UiHarness ui;
    FakeObject a("a"), b("b"), c("c");
    a.put_obj_to_layer(7);
    b.put_obj_to_layer(7);
    c.put_obj_to_layer(7);
    EXPECT_EQ(layerLabels(7), (std::vector<std::string>{"a", "b", "c"}));
    a.put_obj_to_layer(7); // rejoining goes to the end: drawn last, on top
    EXPECT_EQ(layerLabels(7), (std::vector<std::string>{"b", "c", "a"}));
    // Sending to the back moves the object to the start of the list, where it is drawn first and
    // lies under the others. b and a keep their order, so b, c, a becomes c, b, a.
    c.send_to_back();
    EXPECT_EQ(layerLabels(7), (std::vector<std::string>{"c", "b", "a"}));
    b.put_obj_to_layer(8);
    EXPECT_EQ(layerLabels(7), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(layerLabels(8), (std::vector<std::string>{"b"}));
    c.remove_from_layer();
    EXPECT_EQ(c.getLayer(), -1);
    {
        // Leaves the scope while still on layer 7. Its destructor has to unlink it, or the next
        // walk over the layer would read a dead object.
        FakeObject dying("dying");
        dying.put_obj_to_layer(7);
    }
    EXPECT_EQ(layerLabels(7), (std::vector<std::string>{"a"}));
}

// redrawNeeded is cleared by hand between the steps, so that each check sees only the call before
// it. Objects on a hidden layer cannot change the picture and ask for nothing, while an object on
// no layer still asks.
TEST(ObjectLayers, HiddenLayersAskForNoRedraw)
{
    UiHarness ui;
    FakeObject inLayer("in"), loose("loose");
    inLayer.put_obj_to_layer(4);

    setLayerVisible(4, false);
    EXPECT_TRUE(redrawNeeded); // a change of the shown flag redraws everything
    redrawNeeded = false;
    setLayerVisible(4, false);
    EXPECT_FALSE(redrawNeeded);

    inLayer.invalidate();
    EXPECT_FALSE(redrawNeeded);
    loose.invalidate();
    EXPECT_TRUE(redrawNeeded);
    redrawNeeded = false;
    setLayerVisible(4, true);
    EXPECT_TRUE(redrawNeeded);
    redrawNeeded = false;
    inLayer.set_visible(false);
    EXPECT_TRUE(redrawNeeded);
}

// The far edges are outside: from x 10 with width 30 the object covers 10 to 39, and from y 20
// with height 40 it covers 20 to 59.
TEST(ObjectGeometry, HitTestAndOnScreen)
{
    UiHarness ui;
    FakeObject object("o");
    object.set_position(10, 20);
    object.set_size(30, 40);
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {39, 59, true}, {40, 20, false}, {10, 60, false}, {9, 30, false}};
    for (const Case& c : cases)
        EXPECT_EQ(object.hit_test(c.x, c.y), c.inside) << c.x << "," << c.y;

    EXPECT_TRUE(object.is_on_screen());
    object.set_position(700, 20);
    EXPECT_FALSE(object.is_on_screen());
    object.set_size(0, 0); // no size counts as on the screen
    EXPECT_TRUE(object.is_on_screen());
    EXPECT_EQ(object.get_rect(), (ZYR_RECT{700, 20, 0, 0}));
}

// set_focus returns 0 on success. The holder is asked to let go before the taker is asked to
// accept, so a refusal by the holder changes nothing, but a refusal by the taker leaves nobody
// with the focus.
TEST(ObjectFocus, TakingGivingAndRefusing)
{
    UiHarness ui;
    FakeObject a("a"), b("b"), disabled("disabled");
    disabled.set_enabled(false);

    EXPECT_EQ(disabled.set_focus(true), 1);
    EXPECT_EQ(currentFocusedObj, nullptr);

    EXPECT_EQ(a.set_focus(true), 0);
    EXPECT_EQ(currentFocusedObj, &a);

    // a refuses to lose the focus (107 answered non-zero).
    a.onMessage = [](FakeObject&, int32_t type, int32_t code, void*) {
        return type == MSG_NOTICE && code == NOTICE_FOCUS_LOST ? 1 : 0;
    };
    EXPECT_NE(b.set_focus(true), 0);
    EXPECT_TRUE(a.isFocused());
    EXPECT_FALSE(b.isFocused());

    // b refuses to gain it (108 answered non-zero): a has already let go.
    a.onMessage = nullptr;
    b.onMessage = [](FakeObject&, int32_t type, int32_t code, void*) {
        return type == MSG_NOTICE && code == NOTICE_FOCUS_GAINED ? 1 : 0;
    };
    EXPECT_NE(b.set_focus(true), 0);
    EXPECT_FALSE(b.isFocused());
    EXPECT_EQ(currentFocusedObj, nullptr);

    b.onMessage = nullptr;
    EXPECT_EQ(b.set_focus(false), 0);
    EXPECT_EQ(a.set_focus(false), 0);
    EXPECT_EQ(currentFocusedObj, &a);
    EXPECT_FALSE(b.isFocused());
}

// On deletion the earlier takers are tried from the newest back: disabled is passed over, refuser
// answers the gain notice with non-zero, and oldest accepts.
TEST(ObjectFocus, DeletingTheFocusedObjectHandsTheFocusToTheMostRecentTaker)
{
    UiHarness ui;
    FakeObject oldest("oldest"), refuser("refuser"), disabled("disabled");
    auto* focused = new FakeObject("focused");
    oldest.set_focus(false);
    refuser.set_focus(false);
    disabled.set_focus(false);
    focused->set_focus(false);
    // Must come after its set_focus, because a disabled object is refused the focus and would
    // never have become an earlier taker.
    disabled.set_enabled(false);
    refuser.onMessage = [](FakeObject&, int32_t type, int32_t code, void*) {
        return type == MSG_NOTICE && code == NOTICE_FOCUS_GAINED ? 1 : 0;
    };
    delete focused;
    EXPECT_EQ(currentFocusedObj, &oldest);
    EXPECT_TRUE(oldest.isFocused());
}

// A live holder may veto the loss of the focus by answering non-zero, but the destructor has to
// ignore that answer and pass the focus on to other.
TEST(ObjectFocus, ADyingObjectCannotKeepTheFocus)
{
    UiHarness ui;
    FakeObject other("other");
    auto* stubborn = new FakeObject("stubborn");
    other.set_focus(false);
    stubborn->set_focus(false);
    // The hook still runs during deletion; refusing to let go must not leave
    // the focus with a dead object.
    stubborn->set_message_hook([](int32_t type, int32_t code, void*) -> int32_t {
        return type == MSG_NOTICE && code == NOTICE_FOCUS_LOST ? 1 : 0;
    });
    delete stubborn;
    EXPECT_EQ(currentFocusedObj, &other);
}

// A destructor is noexcept by default, so an exception escaping from it would end the program. The
// failure is logged instead, and the remaining steps still run: registry, parent, children, layer
// and focus. Nobody else ever took the focus, so it ends up null.
TEST(ObjectDeletion, DestructorLogsHandlerFailuresAndStillRepairsTheTree)
{
    UiHarness ui;
    FakeObject parent("parent");
    FakeObject child("child");
    auto* object = new FakeObject("o", KIND_HOLDER, &parent);
    child.set_parent(object);
    object->put_obj_to_layer(3);
    object->set_focus(false);
    object->set_message_hook([](int32_t type, int32_t, void*) -> int32_t {
        if (type == MSG_NOTICE)
            throw ZYR_Exception(ERR_INTERNAL, "handler failure");
        return 0;
    });
    const uint32_t id = object->getId();
    ExpectLogged logged("failed during deletion (error 19): handler failure");
    EXPECT_NO_THROW(delete object);
    EXPECT_EQ(get_object_by_id(id), nullptr);
    EXPECT_EQ(parent.childIds().size(), 0u);
    EXPECT_EQ(child.getParent(), nullptr);
    EXPECT_TRUE(layerLabels(3).empty());
    EXPECT_EQ(currentFocusedObj, nullptr);
}

TEST(ObjectDeletion, DeletedFlagsAreSetAndScopedFlagsReleased)
{
    UiHarness ui;
    auto* object = new FakeObject("o");
    bool plain = false;
    object->add_deleted_flag(&plain);
    EXPECT_EQ(errorOf([&] {
                  bool stranger = false;
                  // This flag was never registered, and removing it is reported as an error
                  // instead of being ignored.
                  object->remove_deleted_flag(&stranger);
              }),
              ERR_INTERNAL);

    // An exception leaving the scope releases the scoped flag, so the later
    // deletion writes only to flags that still exist.
    EXPECT_THROW(
        {
            ScopedDeletedFlag watch(object);
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    {
        // Here the object dies before the watch does, so the end of the scope must not try to
        // unregister the flag from the dead object.
        ScopedDeletedFlag watch(object);
        delete object;
        EXPECT_TRUE(watch.deleted());
    }
    EXPECT_TRUE(plain);
}

// The deadline itself counts as reached: set at 0 for 1000, the object survives the ticks at 200
// and 800 and is hidden at 1000. Hiding also disables it, so the second part has to switch on both
// states again.
TEST(ObjectHideTimer, HidesAtTheFirstTickAfterTheDeadlineUnlessShownAgain)
{
    UiHarness ui(0);
    FakeObject object("o");
    object.hide_after(1000);
    struct Step {
        uint32_t at;
        bool visible;
    } steps[] = {{200, true}, {800, true}, {1000, false}};
    for (const Step& s : steps) {
        // The clock is moved along with the tick because hide_after reckons its deadline from the
        // clock: the later call for 500, made at 1000, is due at 1500.
        ui.clock().set(s.at);
        CZYREvent::tickTimers(s.at);
        EXPECT_EQ(object.isVisible(), s.visible) << s.at;
        EXPECT_EQ(object.isEnabled(), s.visible) << s.at;
    }
    EXPECT_TRUE(layerLabels(LAYER_TIMERS).empty()); // the hide timer is gone

    object.set_visible(true);
    object.set_enabled(true);
    object.hide_after(500); // due at 1500
    ui.clock().set(1200);
    object.set_visible(true); // showing cancels the hide
    ui.clock().set(1600);
    CZYREvent::tickTimers(1600);
    EXPECT_TRUE(object.isVisible());
}

// The object keeps track of its hide timer, and here someone else deletes that timer. The object
// has to notice this, or the next hide_after and its own destructor would both work on a dead
// timer.
TEST(ObjectHideTimer, AHideTimerDeletedByOthersIsForgotten)
{
    UiHarness ui(0);
    auto* object = new FakeObject("o");
    object->hide_after(100);
    ZYR_Object* timer = static_cast<ZYR_Object*>(get_head_of_layer_ojbects(LAYER_TIMERS)->next->data);
    delete timer;
    object->hide_after(100); // makes a fresh timer
    EXPECT_EQ(layerLabels(LAYER_TIMERS).size(), 1u);
    delete object; // deletes its own timer only once
    EXPECT_TRUE(ObjectRegistry.empty());
}

// The destroying notice goes out while the object still accepts flags. The flags must therefore be
// set after that notice, or one added by its handler would stay false for good.
TEST(ObjectDeletion, AFlagRegisteredWhileDyingIsSetToo)
{
    UiHarness ui;
    static bool lateFlag;
    static ZYR_Object* dying;
    lateFlag = false;
    dying = new FakeObject("o");
    dying->set_message_hook([](int32_t type, int32_t code, void*) -> int32_t {
        if (type == MSG_NOTICE && code == NOTICE_DESTROYING)
            dying->add_deleted_flag(&lateFlag);
        return 0;
    });
    delete dying;
    EXPECT_TRUE(lateFlag);
}

// A new screen root takes the focus while it is being constructed, and the holder throws when told
// to let go. C++ runs no destructor for the object whose constructor threw, so the constructor
// itself must take back the registry entry and the place among the parent's children. The focus
// stays with holder.
TEST(ObjectConstruction, AFailedConstructionLeavesNoTrace)
{
    UiHarness ui;
    FakeObject holder("holder");
    FakeObject parent("parent");
    holder.set_focus(false);
    holder.onMessage = [](FakeObject&, int32_t type, int32_t code, void*) -> int32_t {
        if (type == MSG_NOTICE && code == NOTICE_FOCUS_LOST)
            throw ZYR_Exception(ERR_INTERNAL, "refuses loudly");
        return 0;
    };
    const size_t before = ObjectRegistry.size();
    EXPECT_EQ(errorOf([&] { ZYR_Object root(KIND_SCREEN_ROOT, &parent); }), ERR_INTERNAL);
    EXPECT_EQ(ObjectRegistry.size(), before);
    EXPECT_TRUE(parent.childIds().empty());
    EXPECT_EQ(currentFocusedObj, &holder);
}

// The tile named by the last two arguments of tile_to_screen lands at 320,240. The round trips use
// tiles on both sides of the centre 20,30, so offsets of either sign must convert back exactly.
TEST(TileGeometry, CentreRoundTripAndDeltas)
{
    EXPECT_EQ(tile_to_screen(50, 60, 50, 60).x, 320);
    EXPECT_EQ(tile_to_screen(50, 60, 50, 60).y, 240);
    for (int x : {0, 1, 7, 31, 63}) {
        for (int y : {0, 2, 9, 40, 63}) {
            GridPoint screen = tile_to_screen(x, y, 20, 30);
            GridPoint tile = screen_to_tile(screen.x, screen.y, 20, 30);
            EXPECT_EQ(tile.x, x) << x << "," << y;
            EXPECT_EQ(tile.y, y) << x << "," << y;
        }
    }
    // From tile 3,4 to 5,3 the steps are 2 and -1. Screen x takes their difference, 18 * 3 = 54,
    // and screen y their sum, 9 * 1 = 9.
    GridPoint delta = tile_delta_to_screen(3, 4, 5, 3);
    EXPECT_EQ(delta.x, 18 * (2 - -1));
    EXPECT_EQ(delta.y, 9 * (2 + -1));
}

} // namespace
