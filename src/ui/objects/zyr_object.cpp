/*
 * Gives each interface object an id, a place in a parent's child list or a draw layer, message
 * delivery, focus and a nested loop. Construction registers the object before attaching it and
 * sending the created notice; destruction cuts these links and erases the id near its end.
 * Handlers may delete objects, even the one running, so methods copy the id before calling out and
 * look it up in the registry before touching members again. The focus is spread over focused_,
 * currentFocusedObj and FocusChain, which the focus methods keep in step.
 */
#include "ui/objects/zyr_object.h"

#include "graphics/graph_interface.h"
#include "base/log.h"
#include "platform/sdl_platform.h"
#include "graphics/surface_factory.h"
#include "base/zyr_exception.h"
#include "ui/loop/event_source.h"
#include "ui/loop/key_symbols.h"
#include "ui/loop/obj_timer.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_set>

std::unordered_map<uint32_t, ZYR_Object*> ObjectRegistry;
uint32_t nextObjectId = 0;
ObjectList DrawLayer[kDrawLayerCount];
// Zero means hidden, so the layers start hidden and a change in one of them asks for no redraw
// until its flag is set.
uint8_t layerShown[kDrawLayerCount] = {};
bool redrawNeeded = false;
ObjectList FocusChain;
ZYR_Object* currentFocusedObj = nullptr;
ZYR_Object* ScreenRoot = nullptr;

namespace {

constexpr uint32_t kLastId = 0xFFFFFFFEu;  // 0xFFFFFFFF is never used
constexpr uint32_t kFirstIdAfterWrap = 256;
// hide_after polls its deadline at this step, so hide_after(500) with a new timer takes effect
// after about 600 ms, at the third tick.
constexpr uint32_t kHideTimerInterval = 200;
constexpr ZYR_RECT kScreenRect = {0, 0, kLogicalScreenWidth, kLogicalScreenHeight};

uint32_t followingId(uint32_t id)
{
    return id >= kLastId ? kFirstIdAfterWrap : id + 1;
}

// Starts at nextObjectId and skips ids still registered, so a long-lived object keeps its id to
// itself after a wrap. If 0xFFFFFFFE is taken, the search goes on at 256. It needs one free id to
// end.
uint32_t takeFreeId()
{
    uint32_t id = nextObjectId;
    if (id > kLastId)
        id = kFirstIdAfterWrap;
    while (ObjectRegistry.count(id))
        id = followingId(id);
    nextObjectId = followingId(id);
    return id;
}

ZYR_Object* objectOf(const ListNode* node)
{
    return static_cast<ZYR_Object*>(node->data);
}

bool layerInRange(int32_t layer)
{
    return layer >= 0 && layer < kDrawLayerCount;
}

// Runs a call out of a destructor: a failure is logged, never passed on.
template <typename Call>
void callQuietly(const char* what, uint32_t id, Call call)
{
    try {
        call();
    } catch (ZYR_Exception& e) {
        logError("Object %u: %s failed during deletion (error %d): %s\n", id, what,
                 e.errorNumber(), e.message());
    } catch (std::exception& e) {
        logError("Object %u: %s failed during deletion: %s\n", id, what, e.what());
    } catch (...) {
        logError("Object %u: %s failed during deletion.\n", id, what);
    }
}

} // namespace

void ObjectList::clear()
{
    deleteListNodes(&head, &tail);
    head.initSentinels(&tail);
}

ListNode* ObjectList::append(void* data)
{
    ListNode* node = new ListNode;
    node->data = data;
    tail.insertBefore(node);
    return node;
}

// ---------------------------------------------------------------------------
// Construction and destruction

ZYR_Object::ZYR_Object(uint32_t kind, ZYR_Object* parent, std::source_location madeAt)
    : madeAt_(madeAt), kind_(kind)
{
    // Registration comes before the notice below, because send_message drops a message for an id
    // that is not in the registry.
    id_ = takeFreeId();
    ObjectRegistry[id_] = this;
    try {
        set_parent(parent);
        if (kind == KIND_SCREEN_ROOT) {
            surface_ = ScreenSurface;
            if (surface_) {
                width_ = uint32_t(surface_->width);
                height_ = uint32_t(surface_->height);
            }
            enabled_ = true;
            visible_ = true;
            set_focus(true);
        }
        // During construction virtual calls stop at this class, so a derived handle_message does
        // not receive this notice.
        send_message(MSG_NOTICE, NOTICE_CREATED, nullptr);
    } catch (...) {
        // No destructor runs for an object whose construction failed: leave no
        // trace of it in the registry, the tree or the focus.
        ObjectRegistry.erase(id_);
        set_parent(nullptr);
        leaveFocusChain();
        if (currentFocusedObj == this)
            currentFocusedObj = nullptr;
        throw;
    }
}

ZYR_Object::~ZYR_Object()
{
    destroyQuietly();
}

// The order matters. The flags go up first, so holders such as OwnedObject stop using the object
// before any handler runs. The registry entry stays until the links are cut, because the notice
// and focus calls need the object to count as alive.
void ZYR_Object::destroyQuietly()
{
    const uint32_t id = id_;
    for (bool* flag : deletedFlags_)
        *flag = true;
    deletedFlags_.clear();

    callQuietly("the destroying notice", id,
                [this] { send_message(MSG_NOTICE, NOTICE_DESTROYING, nullptr); });
    remove_from_layer();

    if (focused_) {
        if (currentFocusedObj != this) {
            logError("内部错误，一个有焦点的对象与currentFocusObj不对应。 (object %u)\n", id);
            focused_ = false;
        } else {
            callQuietly("giving up the focus", id, [this] { kill_focus(true); });
            if (currentFocusedObj == this) { // the focus-lost answer refused: a dying object cannot keep it
                focused_ = false;
                currentFocusedObj = nullptr;
            }
            // focused_ is already false here, so pass_focus skips its own kill_focus and goes
            // straight to looking for a successor.
            callQuietly("passing the focus", id, [this] { pass_focus(true); });
        }
    }
    leaveFocusChain();
    focused_ = false;
    if (currentFocusedObj == this)
        currentFocusedObj = nullptr;

    // The screen root only borrows ScreenSurface; objects of other kinds own their surface.
    if (kind_ != KIND_SCREEN_ROOT)
        delete surface_;
    surface_ = nullptr;

    // Children are detached, not deleted. Each call unlinks the first node, which is what ends the
    // loop.
    while (!children_.empty())
        objectOf(children_.head.next)->set_parent(nullptr);
    set_parent(nullptr);

    deleteHideTimer();
    end_modal_loop();
    delete[] name_;
    name_ = nullptr;

    // Flags registered by the handlers of the notices above learn it too.
    for (bool* flag : deletedFlags_)
        *flag = true;
    deletedFlags_.clear();
    ObjectRegistry.erase(id_);
    if (ScreenRoot == this)
        ScreenRoot = nullptr;

    // The id has left the registry, so after the hook send_message finds the object dead and does
    // not go on to handle_message.
    callQuietly("the destroyed notice", id,
                [this] { send_message(MSG_NOTICE, NOTICE_DESTROYED, this); });
}

// ---------------------------------------------------------------------------
// Messages

int32_t ZYR_Object::send_message(int32_t type, int32_t code, void* data)
{
    // Input for a disabled object counts as a caller's error and throws, except at the screen
    // root. Timer ticks and notices still get through while disabled.
    if (!enabled_ && kind_ != KIND_SCREEN_ROOT) {
        // The whole 64-bit address on purpose (a 32-bit %x would cut it).
        const unsigned long long value = reinterpret_cast<uintptr_t>(data);
        if (type == MSG_KEY)
            throw ZYR_Exception(ERR_OBJECT_STATE, "状态不对，给禁用的对象传了键盘消息%d %llx。", code, value);
        if (type == MSG_MOUSE)
            throw ZYR_Exception(ERR_OBJECT_STATE, "状态不对，给禁用的对象传了鼠标消息%d %llx。", code, value);
    }
    // The id is copied because the hook may delete this object; the check afterwards must not read
    // a member. A non-zero hook result consumes the message and skips the handler.
    const uint32_t id = id_;
    if (hook_) {
        const int32_t result = hook_(type, code, data);
        if (result != 0 || !is_object_alive(id))
            return result;
    }
    if (!is_object_alive(id))
        return 0;
    return handle_message(type, code, data);
}

// The search restarts at the head after each child, since a handler may add, move or delete
// siblings, and the set of offered ids prevents a second offer. With children 5, 6 and 7, if 5
// deletes 6, the next offer goes to 7. Disabled children are passed over.
int32_t ZYR_Object::send_message_to_children(int32_t type, int32_t code, void* data)
{
    const uint32_t ownId = id_;
    std::unordered_set<uint32_t> offered;
    for (;;) {
        if (!is_object_alive(ownId))
            return 0;
        ZYR_Object* next = nullptr;
        for (const ListNode* node = children_.head.next; node != &children_.tail; node = node->next) {
            ZYR_Object* child = objectOf(node);
            if (child->enabled_ && !offered.count(child->id_)) {
                next = child;
                break;
            }
        }
        if (!next)
            return 0;
        offered.insert(next->id_);
        const int32_t result = next->send_message(type, code, data);
        if (result != 0)
            return result;
    }
}

int32_t ZYR_Object::handle_message(int32_t type, int32_t code, void* data)
{
    // liveHideTimer must run before the comparison, as it drops the pointer to a timer that has
    // died. The data check matters because other timers may target the same object.
    if (type == MSG_TIMER && code == TIMER_TICK && liveHideTimer() && data == hideTimer_) {
        if (hideDeadline_ != 0 && getTicks() >= hideDeadline_) {
            deleteHideTimer();
            set_visible(false);
            set_enabled(false);
            hideDeadline_ = 0;
        }
        return 1;
    }
    if (type == MSG_MOUSE && code == MOUSE_RCLICK) {
        // Going back through send_message lets the hook and a derived handler see a right click as
        // an ordinary Escape press.
        KeyMessageData escape = {KEYSYM_ESCAPE, 0};
        return send_message(MSG_KEY, KEY_PRESS, &escape);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Setters

int32_t ZYR_Object::set_size(uint32_t w, uint32_t h)
{
    width_ = w;
    height_ = h;
    return send_message(MSG_NOTICE, NOTICE_RESIZED, this);
}

// As in set_size, the fields are stored before the notice, so a handler reads the new values. The
// result is the handler's answer; a non-zero one does not undo the change.
int32_t ZYR_Object::set_position(int32_t newX, int32_t newY)
{
    x_ = newX;
    y_ = newY;
    return send_message(MSG_NOTICE, NOTICE_MOVED, this);
}

void ZYR_Object::set_enabled(bool b)
{
    enabled_ = b;
}

void ZYR_Object::set_visible(bool b)
{
    // Showing the object cancels a pending hide_after. The timer may tick on, but handle_message
    // hides nothing while the deadline is 0.
    if (b)
        hideDeadline_ = 0;
    if (visible_ != b) {
        visible_ = b;
        invalidate();
    }
}

// Keeps its own copy; null and empty text both leave the name null. The old copy is freed before
// the text is read, so the text must not be the object's current name.
void ZYR_Object::set_name(const char* text)
{
    delete[] name_;
    name_ = nullptr;
    if (text && *text) {
        const size_t length = strlen(text);
        name_ = new char[length + 1];
        memcpy(name_, text, length + 1);
    }
}


void ZYR_Object::create_surface(uint32_t w, uint32_t h)
{
    if (kind_ != KIND_SCREEN_ROOT)
        delete surface_;
    // Cleared before the new surface is made, so that if createSurface throws, the destructor does
    // not delete the old one again.
    surface_ = nullptr;
    width_ = w;
    height_ = h;
    surface_ = createSurface(int(w), int(h), 0);
    surface_->setDefaultFonts();
}

// ---------------------------------------------------------------------------
// Children and drawing

void ZYR_Object::set_parent(ZYR_Object* newParent)
{
    // The old link is cut before the new one is made, so setting the same parent again moves the
    // object to the end of the list, where draw reaches it last.
    if (parent_) {
        parentNode_->unlink();
        delete parentNode_;
        parentNode_ = nullptr;
        parent_ = nullptr;
    }
    if (newParent) {
        parent_ = newParent;
        parentNode_ = newParent->children_.append(this);
    }
}

std::vector<uint32_t> ZYR_Object::childIds() const
{
    std::vector<uint32_t> ids;
    for (const ListNode* node = children_.head.next; node != &children_.tail; node = node->next)
        ids.push_back(objectOf(node)->id_);
    return ids;
}

void ZYR_Object::draw()
{
    // A child's draw may delete or move any object, this one too: walk a
    // snapshot of the ids and draw only those still children here.
    const uint32_t ownId = id_;
    for (uint32_t childId : childIds()) {
        ZYR_Object* child = get_object_by_id(childId);
        if (child && child->parent_ == this && child->visible_)
            child->draw();
        if (!is_object_alive(ownId))
            return;
    }
}

void ZYR_Object::put_obj_to_layer(int32_t layer)
{
    // The check comes before the removal, so a bad index throws with the object still in its old
    // layer.
    if (!layerInRange(layer))
        throw ZYR_Exception(ERR_INDEX, "Index out of range when calling put_obj_to_layer(%d)", layer);
    remove_from_layer();
    layerNode_ = DrawLayer[layer].append(this);
    layerIndex_ = layer;
}

void ZYR_Object::remove_from_layer()
{
    if (layerNode_) {
        layerNode_->unlink();
        delete layerNode_;
        layerNode_ = nullptr;
    }
    layerIndex_ = -1;
}

// Relinks the same node behind the head sentinel, so layerNode_ and layerIndex_ stay valid and the
// object becomes the first of its layer.
void ZYR_Object::send_to_back()
{
    if (!layerNode_)
        return;
    layerNode_->unlink();
    DrawLayer[layerIndex_].head.insertAfter(layerNode_);
}

void ZYR_Object::invalidate()
{
    // An object in no layer has no shown flag to consult, so it asks for a redraw. One in a hidden
    // layer need not: setLayerVisible requests the redraw when the layer is shown.
    if (layerIndex_ < 0 || layerShown[layerIndex_])
        redrawNeeded = true;
}

ZYR_RECT ZYR_Object::get_rect() const
{
    return ZYR_RECT{x_, y_, int32_t(width_), int32_t(height_)};
}

// A 0 x 0 object counts as on screen wherever it stands; one with a single zero side goes through
// the rectangle test.
bool ZYR_Object::is_on_screen() const
{
    return (width_ == 0 && height_ == 0) || overlaps_rect(kScreenRect);
}

bool ZYR_Object::hit_test(int32_t px, int32_t py) const
{
    // 64-bit sums keep left + width from overflowing. The right and bottom edges are outside: x 10
    // and width 20 cover 10 to 29.
    const int64_t left = x_, top = y_;
    return px >= left && px < left + int64_t(width_) && py >= top && py < top + int64_t(height_);
}

bool ZYR_Object::overlaps_rect(const ZYR_RECT& rect) const
{
    ZYR_RECT own = get_rect();
    ZYR_RECT other = rect;
    return rectsOverlap(&own, &other);
}

bool ZYR_Object::overlaps_object(const ZYR_Object& other) const
{
    return overlaps_rect(other.get_rect());
}

// ---------------------------------------------------------------------------
// Deleted flags

void ZYR_Object::add_deleted_flag(bool* flag)
{
    deletedFlags_.push_back(flag);
}

// Removes one registration per call, so a flag added twice must be removed twice. An unknown flag
// throws.
void ZYR_Object::remove_deleted_flag(bool* flag)
{
    auto found = std::find(deletedFlags_.begin(), deletedFlags_.end(), flag);
    if (found == deletedFlags_.end())
        throw ZYR_Exception(ERR_INTERNAL, "内部错误：试图删除一个不存在的DeletedFlag。");
    deletedFlags_.erase(found);
}

ScopedDeletedFlag::ScopedDeletedFlag(ZYR_Object* object) : object_(object)
{
    object_->add_deleted_flag(&deleted_);
}

ScopedDeletedFlag::~ScopedDeletedFlag()
{
    if (deleted_)
        return; // the object is gone, and with it the registration
    // An exception leaving a destructor would end the program, so a missing registration is only
    // logged.
    try {
        object_->remove_deleted_flag(&deleted_);
    } catch (ZYR_Exception& e) {
        logError("%s\n", e.message());
    }
}

// ---------------------------------------------------------------------------
// Focus

int32_t ZYR_Object::set_focus(bool notify)
{
    // Returns 0 when this object holds the focus; being disabled, a refusal by either side or
    // deletion on the way gives non-zero. The old holder is asked first, then this object, whose
    // own fields change only after both agree.
    if (focused_)
        return 0;
    if (!enabled_)
        return 1;
    const uint32_t id = id_;
    if (currentFocusedObj) {
        const int32_t refused = currentFocusedObj->kill_focus(notify);
        if (refused != 0)
            return refused;
        if (!is_object_alive(id))
            return 1;
        if (focused_)
            return 0; // the old holder died in its handler and passed the focus here
    }
    if (notify) {
        const int32_t refused = send_message(MSG_NOTICE, NOTICE_FOCUS_GAINED, nullptr);
        if (refused != 0)
            return refused;
        if (!is_object_alive(id))
            return 1;
    }
    if (currentFocusedObj && currentFocusedObj != this) {
        // a notice handler gave the focus elsewhere meanwhile: take it back quietly
        currentFocusedObj->focused_ = false;
    }
    focused_ = true;
    currentFocusedObj = this;
    // Appending anew keeps the chain ordered from the earliest to the latest holder, the order
    // pass_focus reads backwards.
    leaveFocusChain();
    focusNode_ = FocusChain.append(this);
    return 0;
}

int32_t ZYR_Object::kill_focus(bool notify)
{
    if (!focused_)
        return 0;
    if (currentFocusedObj != this)
        throw ZYR_Exception(ERR_OBJECT_STATE, "内部错误，currentFocusedObj没有指向一个focused的对象");
    if (notify) {
        const uint32_t id = id_;
        const int32_t refused = send_message(MSG_NOTICE, NOTICE_FOCUS_LOST, nullptr);
        // A refusal leaves the focus in place. If the handler deleted the object and answered 0,
        // this returns 0 without touching members, as the destructor has already given up the
        // focus.
        if (refused != 0 || !is_object_alive(id))
            return refused;
    }
    // The chain node stays, so pass_focus can offer the focus to this object again later.
    focused_ = false;
    currentFocusedObj = nullptr;
    return 0;
}

// Offers the focus to earlier holders, latest first: with 3, 7 and 9 in the chain and 9 passing it
// on, 7 is asked before 3. Disabled candidates decline through set_focus.
void ZYR_Object::pass_focus(bool notify)
{
    const uint32_t id = id_;
    if (focused_) {
        kill_focus(notify);
        if (!is_object_alive(id))
            return;
    }
    // Handlers of the focus notices may change the chain: walk a snapshot of ids.
    std::vector<uint32_t> candidates;
    for (const ListNode* node = FocusChain.tail.prev; node != &FocusChain.head; node = node->prev)
        candidates.push_back(objectOf(node)->id_);
    for (uint32_t candidateId : candidates) {
        if (candidateId == id)
            continue;
        ZYR_Object* candidate = get_object_by_id(candidateId);
        if (candidate && candidate->set_focus(true) == 0)
            return;
    }
}

void ZYR_Object::leaveFocusChain()
{
    if (focusNode_) {
        focusNode_->unlink();
        delete focusNode_;
        focusNode_ = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Hide timer and modal loop

void ZYR_Object::hide_after(uint32_t ms)
{
    // A further call while the timer runs only moves the deadline.
    hideDeadline_ = getTicks() + ms;
    if (!liveHideTimer()) {
        hideTimer_ = new CObjTimer(kHideTimerInterval, this);
        // Still true if an earlier timer has died; left so, liveHideTimer would forget the new
        // timer at once.
        hideTimerGone_ = false;
        hideTimer_->add_deleted_flag(&hideTimerGone_);
    }
}

// The timer is a registered object that others, such as delete_all_objects, may delete before its
// owner. The flag keeps the dead pointer from being used or deleted again.
CObjTimer* ZYR_Object::liveHideTimer()
{
    if (hideTimerGone_)
        hideTimer_ = nullptr;
    return hideTimer_;
}

void ZYR_Object::deleteHideTimer()
{
    CObjTimer* timer = liveHideTimer();
    hideTimer_ = nullptr;
    delete timer; // sets hideTimerGone_
}

// Blocks until the event source stops running. An object has one nested loop at a time, so a loop
// it still holds is ended first.
void ZYR_Object::run_modal_loop()
{
    end_modal_loop();
    CZYREvent* loop = createEventSource();
    nestedLoop_ = loop;
    // However the loop is left (an exception: the game quit, or the game in
    // play left for the title or for a loaded game), it is over: an object
    // that lives on keeps no source of it.
    struct EndOnLeaving {
        ZYR_Object* object;
        uint32_t id;
        CZYREvent* loop;
        ~EndOnLeaving()
        {
            // Both the object and the loop must still match: the object may have died, or its loop
            // may have been ended or replaced, and the loop must not be deleted twice.
            if (get_object_by_id(id) == object && object->nestedLoop_ == loop)
                object->end_modal_loop();
        }
    } endOnLeaving{this, id_, loop};
    loop->run(); // `this` may be gone when the loop returns
}

void ZYR_Object::end_modal_loop()
{
    // The member is cleared before the delete, so a second call finds null and does nothing.
    CZYREvent* loop = nestedLoop_;
    nestedLoop_ = nullptr;
    delete loop;
}

// ---------------------------------------------------------------------------
// Free functions

void init_object_manager()
{
    // Forgets the registered objects without deleting them, so it belongs before the first object
    // is made.
    ObjectRegistry.clear();
    nextObjectId = 0;
    FocusChain.clear();
    for (ObjectList& layer : DrawLayer)
        layer.clear();
}

ZYR_Object* get_object_by_id(uint32_t id)
{
    auto found = ObjectRegistry.find(id);
    return found == ObjectRegistry.end() ? nullptr : found->second;
}

ListNode* get_head_of_layer_ojbects(int32_t layer)
{
    if (!layerInRange(layer))
        throw ZYR_Exception(ERR_INDEX, "Index out of range when calling get_head_of_layer_ojbects(%d)", layer);
    // This is a sentinel, not an object: a walk starts at its next node and stops at the tail
    // sentinel.
    return &DrawLayer[layer].head;
}

ListNode* get_tail_of_layer_ojbects(int32_t layer)
{
    if (!layerInRange(layer))
        throw ZYR_Exception(ERR_INDEX, "Index out of range when calling get_tail_of_layer_ojbects(%d)", layer);
    return &DrawLayer[layer].tail;
}

void setLayerVisible(int32_t layer, bool shown)
{
    // Unlike the two getters above, an index out of range is ignored here.
    if (!layerInRange(layer))
        return;
    if (bool(layerShown[layer]) != shown) {
        layerShown[layer] = shown ? 1 : 0;
        requestFullRedraw();
    }
}

void requestFullRedraw()
{
    redrawNeeded = true;
}

void delete_all_objects()
{
    // Takes the first entry afresh each time, because one deletion may delete other objects too,
    // such as an owner's timer, and would spoil a held iterator. The loop ends because the
    // destructor erases the id.
    while (!ObjectRegistry.empty())
        delete ObjectRegistry.begin()->second;
}

void ZYR_Object::adoptScreenSurface()
{
    if (kind_ != KIND_SCREEN_ROOT)
        return;
    // The old surface is not deleted, as the root only borrows it. The size follows the new
    // surface without a resize notice, and stays as it was when ScreenSurface is null.
    surface_ = ScreenSurface;
    if (surface_) {
        width_ = uint32_t(surface_->width);
        height_ = uint32_t(surface_->height);
    }
}
