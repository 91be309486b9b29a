/*
 * Links and unlinks list nodes by rewriting the pointers of their neighbours; the items behind
 * `data` are never freed here.
 */
#include "base/list_node.h"

#include "base/log.h"

#include <cstdint>

void ListNode::init(void* nodeData, ListNode* prevNode, ListNode* nextNode)
{
    data = nodeData;
    prev = prevNode;
    next = nextNode;
}

void ListNode::initSentinels(ListNode* tail)
{
    init(nullptr, nullptr, tail);
    tail->init(nullptr, this, nullptr);
}

void ListNode::insertBefore(ListNode* node)
{
    // The node takes over the old predecessor before `prev` changes. It must not still be linked
    // elsewhere, as its former neighbours are not updated.
    node->prev = prev;
    node->next = this;
    if (prev)
        prev->next = node;
    prev = node;
}

void ListNode::insertAfter(ListNode* node)
{
    node->prev = this;
    node->next = next;
    if (next)
        next->prev = node;
    next = node;
}

void ListNode::unlink()
{
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
}

void ListNode::detach()
{
    unlink();
    prev = nullptr;
    next = nullptr;
}

void deleteListNodes(ListNode* head, ListNode* tail)
{
    ListNode* node = head->next;
    while (node && node != tail) {
        // The successor is read before the node is gone; afterwards the two sentinels are joined
        // into an empty list again.
        ListNode* following = node->next;
        delete node;
        node = following;
    }
    head->next = tail;
    tail->prev = head;
}

void dumpList(const ListNode* node)
{
    for (; node; node = node->next)
        writeLog("%x ", unsigned(reinterpret_cast<uintptr_t>(node)));
    writeLog("\n");
}
