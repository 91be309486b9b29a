/*
 * Checks how a colour's components relate to its packed 32-bit value, how palette entries become
 * colours, and how nodes join and leave a doubly linked list. A colour made from one 32-bit value
 * keeps that value, with red in bits 16 to 23, while one made from components, or repacked, has
 * red in the lowest byte. The palette test writes into the shared GamePalette, so its fixture
 * saves and restores it. The list test works between two sentinels on the stack and frees the heap
 * nodes it links between them.
 */
#include "base/list_node.h"
#include "base/zyr_color.h"
#include "base/game_palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ZyrColor, PackingDependsOnHowTheColourWasMade)
{
    struct Case {
        ZYR_COLOR colour;
        uint8_t r, g, b, a;
        uint32_t packed;
    };
    const Case cases[] = {
        {ZYR_COLOR(0xFF00FF00u), 0, 255, 0, 255, 0xFF00FF00u},
        {ZYR_COLOR(0, 255, 0, 255), 0, 255, 0, 255, 0xFF00FF00u},
        {ZYR_COLOR(255, 0, 0, 255), 255, 0, 0, 255, 0xFF0000FFu},
        {ZYR_COLOR(0xFFFF0000u), 255, 0, 0, 255, 0xFFFF0000u},
        {ZYR_COLOR(0x12345678u), 0x34, 0x56, 0x78, 0x12, 0x12345678u},
        {ZYR_COLOR(0x1FF, 0x2AB, 0x3CD, 0x4EF), 0xFF, 0xAB, 0xCD, 0xEF, 0xEFCDABFFu}, // low bytes only
        {ZYR_COLOR(), 0, 0, 0, 0, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.packed);
        EXPECT_EQ(c.colour.red, c.r);
        EXPECT_EQ(c.colour.green, c.g);
        EXPECT_EQ(c.colour.blue, c.b);
        EXPECT_EQ(c.colour.alpha, c.a);
        EXPECT_EQ(c.colour.packed, c.packed);
    }
    EXPECT_TRUE(ZYR_COLOR().isUnset());
    EXPECT_FALSE(ZYR_COLOR(0, 0, 0, 1).isUnset());
}

TEST(ZyrColor, SettersRepackInComponentOrder)
{
    ZYR_COLOR c(0xFFFF0000u);
    // Changing just the alpha also moves red: 0xFFFF0000 has red in bits 16 to 23, and the
    // repacking puts that 255 in the lowest byte.
    c.setAlpha(0x80);
    EXPECT_EQ(c.packed, 0x800000FFu);
    c.set(1, 2, 3, 4);
    EXPECT_EQ(c.packed, 0x04030201u);
    // A direct write to a component has to be followed by repack() for packed to take it in.
    c.blue = 0xAA;
    c.repack();
    EXPECT_EQ(c.packed, 0x04AA0201u);
}

class PaletteColour : public testing::Test {
protected:
    void SetUp() override { memcpy(saved_, GamePalette, sizeof saved_); }
    void TearDown() override { memcpy(GamePalette, saved_, sizeof saved_); }
    uint8_t saved_[256][3];
};

TEST_F(PaletteColour, ScalesSixBitEntriesAndWrapsTheIndex)
{
    // Six-bit values are multiplied by 4, so 63 gives 252, not 255, and 32 gives 128.
    GamePalette[7][0] = 63;
    GamePalette[7][1] = 0;
    GamePalette[7][2] = 32;
    ZYR_COLOR c = paletteColor(7, 255);
    EXPECT_EQ(c.red, 252);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 128);
    EXPECT_EQ(c.packed, 0xFF8000FCu);
    // Index 263 keeps its low byte, 7, and alpha 0x1FF keeps 0xFF, so the colour is the same as
    // before.
    EXPECT_EQ(paletteColor(7 + 256, 0x1FF).packed, 0xFF8000FCu);
    EXPECT_EQ(paletteColor(-249, 255).packed, 0xFF8000FCu); // -249 & 0xFF == 7
    memset(GamePalette, 0, sizeof GamePalette);
    EXPECT_EQ(paletteColor(200, 255).packed, 0xFF000000u);
}

namespace {

// Reads the items of a sentinel list as integers, checking both directions agree.
std::vector<long> items(ListNode* head, ListNode* tail)
{
    // The end is found by node address, not by data, so an item of value 0 is still counted. The
    // backward walk inserts at the front to give the same order as the forward one.
    std::vector<long> forward, backward;
    for (ListNode* n = head->next; n && n != tail; n = n->next)
        forward.push_back(reinterpret_cast<long>(n->data));
    for (ListNode* n = tail->prev; n && n != head; n = n->prev)
        backward.insert(backward.begin(), reinterpret_cast<long>(n->data));
    EXPECT_EQ(forward, backward);
    return forward;
}

ListNode* node(long value)
{
    // Allocated with new because deleteListNodes() deletes what is still linked; a node taken out
    // of the list must be deleted by the test.
    ListNode* n = new ListNode;
    n->init(reinterpret_cast<void*>(value), nullptr, nullptr);
    return n;
}

} // namespace

TEST(ListNodes, InsertUnlinkDetachDelete)
{
    ListNode head, tail;
    head.initSentinels(&tail);
    EXPECT_EQ(head.prev, nullptr);
    EXPECT_EQ(tail.next, nullptr);
    EXPECT_TRUE(items(&head, &tail).empty());
    deleteListNodes(&head, &tail); // empty list: nothing to delete
    EXPECT_EQ(head.next, &tail);

    ListNode* first = node(1);
    ListNode* second = node(2);
    ListNode* third = node(3);
    tail.insertBefore(first);
    tail.insertBefore(second);
    tail.insertBefore(third);
    EXPECT_EQ(items(&head, &tail), (std::vector<long>{1, 2, 3}));

    second->unlink(); // neighbours joined, own links kept
    EXPECT_EQ(items(&head, &tail), (std::vector<long>{1, 3}));
    EXPECT_EQ(second->prev, first);
    EXPECT_EQ(second->next, third);
    delete second;

    ListNode* zero = node(0);
    head.insertAfter(zero);
    EXPECT_EQ(items(&head, &tail), (std::vector<long>{0, 1, 3}));

    // Unlike unlink(), detach() also clears the node's own links.
    first->detach();
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(items(&head, &tail), (std::vector<long>{0, 3}));
    delete first;

    ListNode lone;
    lone.unlink(); // no neighbours: tolerated
    lone.detach();

    deleteListNodes(&head, &tail); // the sanitizer build shows nothing leaks or is freed twice
    EXPECT_TRUE(items(&head, &tail).empty());
}
