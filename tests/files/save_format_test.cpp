// The stored pieces of a save and of the profiles, as byte buffers.
#include "files/file_scrambler.h"
#include "files/save_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

namespace {

// A slot of 400 roles in a data folder of 400, a companion list of 300.
const StoryStateBounds kStoryBounds{400, 400};
// The 400 is the limit that a snapshot of 401 roles runs into further down.
const CycleProfileBounds kProfileBounds{300, 400};

// The tables are resized to the same counts that encodeRecordSections was given. The sections
// parsed from the index then steer the decoding, so the two sets of counts must agree.
TEST(SaveFormat, AFullSizeRecordSetHasTheBytesTheSectionsGive)
{
    const std::vector<uint8_t> index = encodeRecordSections(900, 968, 200, 1000, 200);
    RecordSections sections;
    std::string fault;
    ASSERT_TRUE(parseRecordSections(index.data(), index.size(), sections, fault)) << fault;
    EXPECT_EQ(sections.recordSetBytes(), 670156u);
    RecordSetImage image;
    image.roles.resize(900);
    image.items.resize(968);
    image.scenes.resize(200);
    image.skills.resize(1000);
    image.shops.resize(200);
    const std::vector<uint8_t> bytes = encodeRecordSet(image);
    EXPECT_EQ(bytes.size(), 670156u);
    RecordSetImage back;
    ASSERT_TRUE(decodeRecordSet(bytes.data(), bytes.size(), sections, back, fault)) << fault;
    EXPECT_EQ(back.skills.size(), 1000u);
    // The buffer still holds its last byte; the length handed over is one less, and that alone
    // must make the decoding fail.
    EXPECT_FALSE(decodeRecordSet(bytes.data(), bytes.size() - 1, sections, back, fault));
}

// The game reads an index exactly; the viewer's loose reading takes any
// seven offsets from 0 on that do not decrease.
TEST(SaveFormat, SectionIndexesThatDoNotCutWholeRecordsAreRefused)
{
    // `ends` holds the start of the first table followed by the end of each section, the party
    // last. `exact` and `loose` are the results expected from the two readings.
    struct Case {
        const char* what;
        std::vector<int32_t> ends;
        bool exact;
        bool loose;
    };
    // An exact index starts at 3932, cuts its tables into records of 322, 190, 52, 176 and 30
    // bytes, and leaves 60 bytes for the party. One record in each table gives 3932, 4254, 4444,
    // 4496, 4672, 4702 and 4762. "half a role" has 161 bytes in its first table, and "party not
    // 60" leaves 3990 - 3932 = 58.
    const Case cases[] = {
        {"the game's own", {3932, 3932 + 322, 3932 + 322 + 190, 4444 + 52, 4496 + 176, 4672 + 30, 4702 + 60}, true,
         true},
        {"empty tables", {3932, 3932, 3932, 3932, 3932, 3932, 3992}, true, true},
        {"wrong start", {3930, 3930, 3930, 3930, 3930, 3930, 3990}, false, true},
        {"half a role", {3932, 3932 + 161, 4093, 4093, 4093, 4093, 4153}, false, true},
        {"decreasing", {3932, 4254, 4064, 4064, 4064, 4064, 4124}, false, false},
        {"party not 60", {3932, 3932, 3932, 3932, 3932, 3932, 3990}, false, true},
        {"all 0", {0, 0, 0, 0, 0, 0, 0}, false, true},
        {"negative", {-4, 0, 0, 0, 0, 0, 0}, false, false},
        {"negative at the end", {3932, 3932, 3932, 3932, 3932, 3932, -1}, false, false},
        {"too few offsets", {3932, 3932, 3932}, false, false},
    };
    for (const Case& c : cases) {
        // An offset takes four bytes, so the row with three offsets hands over 12 bytes instead of
        // 28, and both readings refuse it.
        std::vector<uint8_t> bytes(c.ends.size() * 4);
        memcpy(bytes.data(), c.ends.data(), bytes.size());
        RecordSections sections;
        std::string fault;
        EXPECT_EQ(parseRecordSections(bytes.data(), bytes.size(), sections, fault), c.exact) << c.what;
        if (!c.exact) {
            EXPECT_FALSE(fault.empty()) << c.what;
        }
        EXPECT_EQ(parseRecordSections(bytes.data(), bytes.size(), sections, fault, SectionCheck::Loose), c.loose)
            << c.what;
    }
}

// Bytes left over after the last whole record are not counted. The first table spans 483 bytes,
// one role of 322 and a remainder; the fourth spans 836 - 483 = 353, two records of 176 and one
// byte. The party has 1007 - 1000 = 7 bytes, which is three slots of two bytes.
TEST(SaveFormat, ALooseReadingCountsWholeRecordsOnly)
{
    const std::vector<int32_t> ends = {0, 322 + 161, 483, 483, 483 + 176 * 2 + 1, 1000, 1007};
    RecordSections sections;
    std::string fault;
    ASSERT_TRUE(parseRecordSections(reinterpret_cast<const uint8_t*>(ends.data()), 28, sections, fault,
                                    SectionCheck::Loose));
    EXPECT_EQ(sections.count(1), 1u);
    EXPECT_EQ(sections.count(4), 2u);
    EXPECT_EQ(sections.teamSlots(), 3u);
}

// The twenty bytes are five counts of four bytes: relations, items, companions, tasks and levels.
// They are stored even when nothing follows them.
TEST(SaveFormat, AnEmptyStoryStateIsTwentyBytesAndCountsPastTheEndAreRefused)
{
    StoryState empty;
    EXPECT_EQ(encodeStoryState(empty).size(), 20u);

    StoryState state;
    state.relations[3] = {4, 5};
    // A key with an empty set must survive as well; if it were dropped, the relations read back
    // would differ from these.
    state.relations[-2] = {};
    state.itemsObtained = {1, 900};
    state.companionsMet = {76};
    // The tasks are a list and not a set: their order and the second 7 must come back. 65535 needs
    // the unsigned 16-bit range.
    state.tasks = {7, 65535, 7};
    state.carriedLevels = {1, 2, 3};
    const std::vector<uint8_t> bytes = encodeStoryState(state);
    EXPECT_EQ(bytes.size(), storyStateSize(state));
    // 4 for the number of keys, 6 + 4 for key 3 with its two numbers, 6 for the empty key, 16 for
    // the other four counts, and 2 for each of the nine remaining numbers: 54 bytes.
    EXPECT_EQ(bytes.size(), 4u + 6 + 4 + 6 + 16 + 2 * (2 + 1 + 3 + 3));

    StoryState back;
    size_t consumed = 0;
    std::string fault;
    ASSERT_TRUE(decodeStoryState(bytes.data(), bytes.size(), kStoryBounds, back, consumed, fault)) << fault;
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(back.relations, state.relations);
    EXPECT_EQ(back.tasks, state.tasks);
    EXPECT_EQ(back.carriedLevels, state.carriedLevels);
    // Encoding again also covers the items and companions, which have no comparison of their own
    // here.
    EXPECT_EQ(encodeStoryState(back), bytes);

    // The counts promise more than a shortened buffer holds, so each length from 0 to 53 must be
    // refused.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(decodeStoryState(bytes.data(), cut, kStoryBounds, back, consumed, fault)) << "cut at " << cut;
    // The first four bytes are the number of keys, 2, low byte first. Changing the outer two makes
    // it 0x7F0000FF, far above the bound of 400.
    std::vector<uint8_t> huge = bytes;
    huge[0] = 0xFF;
    huge[3] = 0x7F;
    EXPECT_FALSE(decodeStoryState(huge.data(), huge.size(), kStoryBounds, back, consumed, fault));
}

// A stored set may come in any order and repeat a number (only the game's
// writer keeps them in order): it reads as its set.  A count past its bound is
// refused for the bound, before the bytes it asks for are looked at.
TEST(SaveFormat, StoredSetsInAnyOrderReadAsTheirSetAndCountsPastTheirBoundsAreRefusedUnread)
{
    // Low byte first: 401 becomes 0x91, 0x01, 0, 0.
    const auto le32 = [](uint32_t value) {
        return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    };
    const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> out;
        for (const auto& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    // A zero count is a complete empty list, so it can fill any place in the layout.
    const std::vector<uint8_t> none = le32(0);
    // One key (role 7) of 9, -1, 9, 3; items 5, 5; no companions, tasks, levels.
    const std::vector<uint8_t> unordered = join({le32(1), {7, 0}, le32(4), {9, 0, 0xFF, 0xFF, 9, 0, 3, 0}, le32(2),
                                                 {5, 0, 5, 0}, none, none, none});
    StoryState state;
    size_t consumed = 0;
    std::string fault;
    ASSERT_TRUE(decodeStoryState(unordered.data(), unordered.size(), kStoryBounds, state, consumed, fault)) << fault;
    // The bytes 0xFF 0xFF read as -1, since these numbers are signed, and the second 9 falls
    // together with the first.
    EXPECT_EQ(state.relations.at(7), (std::set<int16_t>{-1, 3, 9}));
    EXPECT_EQ(state.itemsObtained, (std::set<int16_t>{5}));
    // Many numbers (as a hostile file may hold): from the top down, each
    // twice, the ends of the range among them.
    std::vector<uint8_t> many = le32(0);
    // Four bytes say that there are no relations, four hold the count of items, and 10000 numbers
    // of two bytes follow. The count therefore goes to offset 4 and the numbers start at offset 8.
    many.resize(4 + 4 + 2 * 10000);
    const std::vector<uint8_t> count = le32(10000);
    std::copy(count.begin(), count.end(), many.begin() + 4);
    std::set<int16_t> expected;
    for (int k = 0; k < 10000; ++k) {
        // Halving k makes the pairs: 0 and 1 give 32767, 2 and 3 give -32768, 4 and 5 give 20000 -
        // 10 = 19990, and the last two give -4995. The 10000 stored numbers are thus 5000
        // different ones.
        const int16_t number = int16_t(k < 2 ? INT16_MAX : k < 4 ? INT16_MIN : 20000 - 5 * (k / 2));
        memcpy(many.data() + 8 + 2 * k, &number, 2);
        expected.insert(number);
    }
    // Three zero counts close the state: no companions, no tasks, no levels. Without them the
    // decoding would run out of bytes.
    many.insert(many.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_TRUE(decodeStoryState(many.data(), many.size(), kStoryBounds, state, consumed, fault)) << fault;
    EXPECT_EQ(state.itemsObtained, expected);

    // Each row ends right at the count that is too high. A decoder that looked for the numbers
    // first would run short of bytes, so the exact message shows that the bound is checked before.
    // 401 is one past 400, and 65537 is one past the number of 16-bit values.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    } cases[] = {
        {"keys", join({le32(401)}), "the relations have 401 keys, more than the 400 roles of the slot"},
        {"a relation set", join({le32(1), {7, 0}, le32(65537)}),
         "the relation set of role 7 holds 65537 numbers, more than the 65536 there are"},
        {"items", join({none, le32(0xFFFFFFFF)}), "the items obtained hold 4294967295 numbers, more than the 65536 there are"},
        {"companions", join({none, none, le32(65537)}),
         "the companions met hold 65537 numbers, more than the 65536 there are"},
        {"tasks", join({none, none, none, le32(65537)}), "the task list holds 65537 tasks, more than 65536, each task once"},
        {"levels", join({none, none, none, none, le32(401)}),
         "the carried levels hold 401 levels, more than the 400 roles of the data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodeStoryState(c.bytes.data(), c.bytes.size(), kStoryBounds, state, consumed, fault));
        EXPECT_EQ(fault, c.fault);
    }
    // The profiles' sets and lists.
    GlobalProfileLists lists;
    // The first list is empty, so the count that is refused belongs to the second, the companions
    // met.
    const std::vector<uint8_t> profile = join({none, le32(65537)});
    EXPECT_FALSE(decodeGlobalProfile(profile.data(), profile.size(), lists, fault));
    EXPECT_EQ(fault, "the companions met hold 65537 numbers, more than the 65536 there are");
    // After the leading 1 come two empty companion lists, then two role snapshots, the first empty
    // and the second claiming 401 roles. The message counts cycles from 1, hence cycle 2. Decoding
    // starts at offset 0 because no head stands before this body.
    const std::vector<uint8_t> cycles = join({le32(1), le32(2), none, none, le32(2), none, le32(401)});
    CycleProfileBody body;
    EXPECT_FALSE(decodeCycleProfileBody(cycles.data(), cycles.size(), 0, kProfileBounds, body, consumed, fault));
    EXPECT_EQ(fault, "the role snapshot of cycle 2 holds 401 roles, more than the 400 roles of the data folder");
}

// A header must come out the same whether or not the rest of the save is there, so that it can be
// read without the records behind it.
TEST(SaveFormat, UnscramblingTheHeaderAloneGivesTheHeaderOfTheWhole)
{
    int16_t words[kStateWords];
    // Neighbouring words differ, so a word carried to the wrong place shows up. Word 29 holds
    // 28993.
    for (int w = 0; w < kStateWords; ++w)
        words[w] = int16_t(1000 * w - 7);
    RecordSetImage image;
    buildSaveHeader(words, image.header);
    EXPECT_TRUE(hasSaveMarker(image.header));
    EXPECT_EQ(saveHeaderVersion(image.header), "V3.30");
    EXPECT_EQ(image.header[0], 0);
    EXPECT_EQ(image.header[51], 0);
    // Three roles put bytes behind the header, which makes the whole buffer longer than the part
    // unscrambled alone.
    image.roles.resize(3);
    std::vector<uint8_t> whole = encodeRecordSet(image);
    scrambleBuffer(whole.data(), whole.size());
    uint8_t header[kSaveHeaderBytes];
    // The header has to be copied while the buffer is still scrambled, because the buffer is
    // unscrambled in place afterwards.
    memcpy(header, whole.data(), sizeof header);
    unscrambleBuffer(header, sizeof header);
    unscrambleBuffer(whole.data(), whole.size());
    EXPECT_EQ(memcmp(header, whole.data(), sizeof header), 0);
    // Carried bytes: word 29 at bytes 58-59.
    int16_t carried;
    memcpy(&carried, header + 58, 2);
    EXPECT_EQ(carried, words[29]);
}

// The first byte that differs decides, so "V3.4" is later than "V3.30" although 4 is less than 30.
// A text that goes on where the other ends is later, which makes the empty text the earliest.
// Equal texts are not later.
TEST(SaveFormat, VersionsCompareByteWise)
{
    EXPECT_TRUE(isLaterVersion("V3.4", "V3.30"));
    EXPECT_TRUE(isLaterVersion("V3.31", "V3.30"));
    EXPECT_TRUE(isLaterVersion("V3.30a", "V3.30"));
    EXPECT_FALSE(isLaterVersion("V3.30", "V3.30"));
    EXPECT_FALSE(isLaterVersion("V3.2", "V3.30"));
    EXPECT_FALSE(isLaterVersion("", "V3.30"));
    EXPECT_TRUE(isLaterVersion("V3.30", ""));
}

// The lists kept per cycle have five entries, the number that reads back. Empty entries stand
// among filled ones, so a count read from the wrong place would shift what follows it.
CycleProfileBody sampleBody()
{
    CycleProfileBody body;
    body.unlockedPlaythroughs = 3;
    body.companionValues = {{1, 2}, {}, {-3}, {}, {}};
    body.roleSnapshots.resize(5);
    body.roleSnapshots[1].resize(2);
    body.roleSnapshots[1][1][RoleField::Level] = 30;
    body.bestDifficulty = {4, 0, 1, 0, 0};
    body.metRoles = {{0, 5}, {}, {}, {76}, {}};
    return body;
}

TEST(SaveFormat, ACycleProfileReadsBackAndItsTextsAreCut)
{
    const std::vector<uint8_t> bytes = encodeCycleProfile("V3.30", "Build20121125", sampleBody());
    CycleProfileHead head;
    std::string fault;
    ASSERT_TRUE(decodeCycleProfileHead(bytes.data(), bytes.size(), head, fault));
    EXPECT_EQ(head.magic, "MIREL profile");
    EXPECT_EQ(head.version, "V3.30");
    EXPECT_EQ(head.build, "Build20121125");
    CycleProfileBody body;
    size_t consumed = 0;
    // The body starts where the head ended, so the head must be decoded first to give bodyOffset.
    ASSERT_TRUE(decodeCycleProfileBody(bytes.data(), bytes.size(), head.bodyOffset, kProfileBounds, body, consumed, fault));
    EXPECT_EQ(consumed, bytes.size());
    // Comparing the bytes of a second encoding checks the whole body without going through its
    // nested lists one by one.
    EXPECT_EQ(encodeCycleProfile("V3.30", "Build20121125", body), bytes);

    // A magic of 10001 bytes: 10000 taken.
    std::vector<uint8_t> longMagic{0x11, 0x27, 0, 0};
    // The prefix is 0x2711, which is 10001, low byte first; that many letters follow it.
    longMagic.resize(4 + 10001, 'M');
    // The buffer ends together with the magic, so a refusal is accepted here too. If the head is
    // taken, its magic must have been cut to 10000 bytes.
    ASSERT_TRUE(decodeCycleProfileHead(longMagic.data(), longMagic.size(), head, fault) == false ||
                head.magic.size() == 10000);
    // 3 ends inside the first count, and 20 ends three bytes after the 4 + 13 bytes of the magic.
    // A longer cut can leave the head whole, so the condition is that head and body do not both
    // succeed.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), bytes.size() - 1})
        EXPECT_FALSE(decodeCycleProfileHead(bytes.data(), cut, head, fault) &&
                     decodeCycleProfileBody(bytes.data(), cut, head.bodyOffset, kProfileBounds, body, consumed, fault))
            << cut;
}

TEST(SaveFormat, ListsBeyondTheFifthAreDroppedAndMissingOnesAreEmpty)
{
    CycleProfileBody seven = sampleBody();
    // This appends a sixth and a seventh list holding 9 and leaves the first five as they were.
    seven.companionValues.resize(7, {9});
    seven.bestDifficulty = {1, 2};
    const std::vector<uint8_t> bytes = encodeCycleProfile("V3.30", "B", seven);
    CycleProfileHead head;
    CycleProfileBody body;
    std::string fault;
    size_t consumed = 0;
    ASSERT_TRUE(decodeCycleProfileHead(bytes.data(), bytes.size(), head, fault));
    ASSERT_TRUE(decodeCycleProfileBody(bytes.data(), bytes.size(), head.bodyOffset, kProfileBounds, body, consumed, fault));
    EXPECT_EQ(body.companionValues.size(), 5u);
    EXPECT_EQ(body.companionValues[0], (std::vector<int16_t>{1, 2}));
    // Two values were given; the three cycles without one read back as 0.
    EXPECT_EQ(body.bestDifficulty, (std::vector<uint32_t>{1, 2, 0, 0, 0}));
    EXPECT_EQ(body.metRoles.size(), 5u);
}

} // namespace
