// ZYR_Object: the base of everything shown on the screen or taking part in
// input.  The object tree gives each object an id in the registry, a place in
// its parent's children list, an optional place in one of the 20 draw layers,
// a share of the input focus, a message handler with a per-object hook,
// deleted flags that let callers learn that an object died, an automatic hide
// timer and a nested (modal) event loop.
//
// Single-threaded.  Any send_message may run handlers that create or delete
// objects, change children lists or end loops, so code that calls out of an
// object and may outlive it keeps the object's id and asks get_object_by_id
// afterwards, or registers a deleted flag (ScopedDeletedFlag).  Which to use
// where:
//   - a handle_message override opens with handledByBase, which runs the base
//     handler and says whether to return at once (consumed, or deleted);
//   - a later call-out inside a handler or any other member (a notice to the
//     parent, a modal loop, a callback, a sound) keeps getId() before it and
//     asks is_object_alive(id) after it, before touching a member;
//   - code that holds a pointer over a longer stretch, or must survive an
//     exception, registers a ScopedDeletedFlag.
//
// A parent never deletes its children: whoever made an object deletes it.  The
// destructor detaches the children, sets the deleted flags, leaves its layer,
// passes the focus on and frees its own surface, hide timer and loop.  It never
// throws: failures of handlers it calls are logged.
#pragma once

#include "base/list_node.h"
#include "ui/objects/ui_messages.h"

#include <cstdint>
#include <source_location>
#include <type_traits>
#include <unordered_map>
#include <vector>

class CGraphInterface;
class CObjTimer;
class CZYREvent;
struct ZYR_RECT;

// A list with head and tail sentinels (children, draw layers, focus chain).
struct ObjectList {
    ListNode head;
    ListNode tail;

    ObjectList() { head.initSentinels(&tail); }
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    bool empty() const { return head.next == &tail; }
    // Deletes every node (not the objects) and leaves the list empty.
    void clear();
    // Appends a new node for `data` and returns it.
    ListNode* append(void* data);
};

class ZYR_Object {
public:
    ZYR_Object(uint32_t kind, ZYR_Object* parent, std::source_location madeAt = std::source_location::current());
    virtual ~ZYR_Object();
    ZYR_Object(const ZYR_Object&) = delete;
    ZYR_Object& operator=(const ZYR_Object&) = delete;

    // Virtual operations; derived classes override draw and handle_message and
    // call the base versions.
    virtual int32_t set_size(uint32_t w, uint32_t h);
    virtual int32_t set_position(int32_t newX, int32_t newY);
    virtual void set_enabled(bool b);
    virtual void set_visible(bool b);
    virtual void set_name(const char* text);
    // Draws every visible child in children order.
    virtual void draw();
    // Default handling: the hide timer's ticks, and a right click as Escape.
    // Overrides open with handledByBase.
    virtual int32_t handle_message(int32_t type, int32_t code, void* data);
    // False for an object whose owner forwards its mouse messages itself: the
    // router then walks neither into it nor into its children.
    virtual bool takesRoutedMouse() const { return true; }

    // The only way to deliver a message: the hook first, then the handler.
    int32_t send_message(int32_t type, int32_t code, void* data);
    // Offers a message to each enabled child at most once until one consumes it.
    int32_t send_message_to_children(int32_t type, int32_t code, void* data);

    void set_parent(ZYR_Object* newParent);
    // The screen root takes the current ScreenSurface and its size (after the
    // surface was made again); nothing for other objects.
    void adoptScreenSurface();
    void set_message_hook(MessageHook newHook) { hook_ = newHook; }

    void add_deleted_flag(bool* flag);
    // Throws error 19 when the flag is not registered.
    void remove_deleted_flag(bool* flag);

    // Focus: 0 = done, non-zero = refused.
    int32_t set_focus(bool notify);
    int32_t kill_focus(bool notify);
    // Gives up the focus to the most recent other object of the focus chain that takes it.
    void pass_focus(bool notify);

    // Hides and disables the object at the first 200 ms tick on or after now + ms.
    void hide_after(uint32_t ms);

    // Runs a nested event loop until end_modal_loop, the object's deletion or the game's end.
    void run_modal_loop();
    void end_modal_loop();

    // Layers 0..19; anything else throws error 18.
    void put_obj_to_layer(int32_t layer);
    void remove_from_layer();
    // Moves the object to the front of its layer (drawn first).
    void send_to_back();

    // Asks for a redraw unless the object sits in a hidden layer.
    void invalidate();
    bool is_on_screen() const;
    bool hit_test(int32_t px, int32_t py) const;
    ZYR_RECT get_rect() const;
    // Replaces the own surface with a new off-screen one of that size (no notice).
    void create_surface(uint32_t w, uint32_t h);
    bool overlaps_rect(const ZYR_RECT& rect) const;
    bool overlaps_object(const ZYR_Object& other) const;

    int32_t getX() const { return x_; }
    int32_t getY() const { return y_; }
    uint32_t getWidth() const { return width_; }
    uint32_t getHeight() const { return height_; }
    uint32_t getId() const { return id_; }
    uint32_t getKind() const { return kind_; }
    const char* getName() const { return name_; }
    CGraphInterface* getSurface() const { return surface_; }
    bool isEnabled() const { return enabled_; }
    bool isVisible() const { return visible_; }
    bool isFocused() const { return focused_; }
    bool isHovered() const { return hovered_; }
    void setHovered(bool b) { hovered_ = b; }
    ZYR_Object* getParent() const { return parent_; }
    int32_t getLayer() const { return layerIndex_; }
    ListNode* getLayerNode() const { return layerNode_; }
    CZYREvent* getNestedLoop() const { return nestedLoop_; }
    MessageHook getMessageHook() const { return hook_; }
    uint32_t getHideDeadline() const { return hideDeadline_; }
    // Children in the order they joined, between these sentinels (node data: ZYR_Object*).
    const ListNode* firstChildNode() const { return children_.head.next; }
    const ListNode* childrenEnd() const { return &children_.tail; }
    // The ids of the children, in order.
    std::vector<uint32_t> childIds() const;
    // Where the object was made.  For a plain object (a holder a screen
    // builds its page on) and the widgets that many screens share (a menu,
    // a box, a list, a text view) that is the screen's own code that opened
    // it, which names that page, menu or box among the others of its class
    // (the screen tour lists them by it); for the other classes, their own
    // constructor.
    const std::source_location& madeAt() const { return madeAt_; }

protected:
    // The opening of every handle_message override:
    //     int32_t result = 0;
    //     if (handledByBase(type, code, data, result))
    //         return result;
    // Runs the handler of the class below (ZYR_Object's unless another is
    // named, as in handledByBase<CObjMap>) and answers true when the override
    // must return `result` at once: the base consumed the message (non-zero),
    // or the object was deleted meanwhile (0).
    template <class Base = ZYR_Object>
    bool handledByBase(int32_t type, int32_t code, void* data, int32_t& result);

    int32_t x_ = 0;
    int32_t y_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    CGraphInterface* surface_ = nullptr;
    std::source_location madeAt_;

private:
    void leaveFocusChain();
    void destroyQuietly();
    // The hide timer unless someone else deleted it.
    CObjTimer* liveHideTimer();
    void deleteHideTimer();

    uint32_t id_ = 0;
    char* name_ = nullptr;
    bool hovered_ = false;
    uint32_t kind_ = 0;
    bool enabled_ = false;
    bool visible_ = false;
    bool focused_ = false;
    ZYR_Object* parent_ = nullptr;
    ListNode* parentNode_ = nullptr; // this object's node in the parent's children list
    std::vector<bool*> deletedFlags_;
    MessageHook hook_ = nullptr;
    ObjectList children_;
    ListNode* layerNode_ = nullptr;
    int32_t layerIndex_ = -1;
    ListNode* focusNode_ = nullptr;
    CObjTimer* hideTimer_ = nullptr;
    bool hideTimerGone_ = false; // deleted flag registered with the hide timer
    CZYREvent* nestedLoop_ = nullptr;
    uint32_t hideDeadline_ = 0;
};

// A deleted flag for one scope: registered with the object on construction,
// removed on leaving the scope unless the object died meanwhile, so that an
// exception cannot leave a flag pointing at a dead stack frame.
class ScopedDeletedFlag {
public:
    explicit ScopedDeletedFlag(ZYR_Object* object);
    ~ScopedDeletedFlag();
    ScopedDeletedFlag(const ScopedDeletedFlag&) = delete;
    ScopedDeletedFlag& operator=(const ScopedDeletedFlag&) = delete;

    bool deleted() const { return deleted_; }

private:
    ZYR_Object* object_;
    bool deleted_ = false;
};

// Global state of the object tree.
extern std::unordered_map<uint32_t, ZYR_Object*> ObjectRegistry;
extern uint32_t nextObjectId;
extern ObjectList DrawLayer[kDrawLayerCount];
extern uint8_t layerShown[kDrawLayerCount];
extern bool redrawNeeded;
extern ObjectList FocusChain;
extern ZYR_Object* currentFocusedObj;
// The kind-100 root made at start-up; cleared when it is deleted.
extern ZYR_Object* ScreenRoot;

// Empties the registry, the focus chain and the 20 draw layers and resets the
// id counter.  Called once at start-up, before any object exists.
void init_object_manager();
ZYR_Object* get_object_by_id(uint32_t id);
inline bool is_object_alive(uint32_t id) { return ObjectRegistry.count(id) != 0; }
// The layer's head or tail sentinel; error 18 for a layer outside 0..19.
ListNode* get_head_of_layer_ojbects(int32_t layer);
ListNode* get_tail_of_layer_ojbects(int32_t layer);
// Sets a layer's shown flag; a change asks for a full redraw.
void setLayerVisible(int32_t layer, bool shown);
void requestFullRedraw();
// Deletes every registered object.
void delete_all_objects();

template <class Base>
bool ZYR_Object::handledByBase(int32_t type, int32_t code, void* data, int32_t& result)
{
    static_assert(std::is_base_of_v<ZYR_Object, Base>, "the base handler of an object class");
    const uint32_t id = id_;
    result = static_cast<Base*>(this)->Base::handle_message(type, code, data);
    return result != 0 || !is_object_alive(id);
}
