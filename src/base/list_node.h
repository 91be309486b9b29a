// ListNode: node of the intrusive doubly linked lists with head and tail
// sentinels (children, draw layers, the focus chain, the picture caches).
//
// A list is a head sentinel and a tail sentinel with the items between them;
// head.prev and tail.next are null, sentinels carry no data.  Nodes are made
// by the list's owner per item and deleted when the item leaves the list.
#pragma once

struct ListNode {
    void* data = nullptr;
    ListNode* prev = nullptr;
    ListNode* next = nullptr;

    void init(void* nodeData, ListNode* prevNode, ListNode* nextNode);
    // Makes this node the head and `tail` the tail of an empty list.
    void initSentinels(ListNode* tail);
    // Links `node` between this node and its predecessor (on a tail: append).
    void insertBefore(ListNode* node);
    // Links `node` between this node and its successor (on a head: prepend).
    void insertAfter(ListNode* node);
    // Links the neighbours to each other; this node's own links stay as they were.
    void unlink();
    // Links the neighbours to each other and clears this node's links.
    void detach();
};

// Unlinks and deletes every node between the two sentinels (not the items).
void deleteListNodes(ListNode* head, ListNode* tail);

// Logs the address of each node from `node` along the next links (debugging aid).
void dumpList(const ListNode* node);
