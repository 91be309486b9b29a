// OwnedObject: an object of the tree held by the object that made it, which
// others may still delete (a handler, the end of the program).  The holder
// registers a deleted flag, so it forgets an object that died instead of
// deleting it again; reset clears the pointer before the object dies, so code
// that the deletion runs (a timer dying in its own tick) never sees it.
#pragma once

template <class T>
class OwnedObject {
public:
    OwnedObject() = default;
    ~OwnedObject() { reset(); }
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;

    T* get() const { return gone_ ? nullptr : object_; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

    // Deletes the held object, when it still lives, and holds `object`.
    void reset(T* object = nullptr)
    {
        T* old = get();
        object_ = nullptr;
        gone_ = false;
        if (old) {
            old->remove_deleted_flag(&gone_);
            delete old;
        }
        object_ = object;
        if (object)
            object->add_deleted_flag(&gone_);
    }

private:
    T* object_ = nullptr;
    bool gone_ = false;
};
