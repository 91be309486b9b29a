/*
 * Simulates training, washing and levelling a role on private copies, and turns one such copy into
 * plan bytes and back. LoadSimRoles has to run first: it copies the game tables and makes the
 * slots, and without slots the operations have nothing to work on. Each operation changes the slot
 * at current_, where art numbers, experiences and source books lie in parallel arrays that must
 * move together. An art number of 0 marks a free place and -1 a blank row. Adding, removing and
 * raising arts all go through addBonuses, so the record's figures follow the art lists.
 */
#include "sim_model.h"

#include "game_tables.h"
#include "text_services.h"
#include "value_labels.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

int16_t clamp16(long long value)
{
    return int16_t(std::clamp<long long>(value, INT16_MIN, INT16_MAX));
}

// A whole number from digits (an empty text is 0); clamped far above any
// field.  False when the text holds anything but digits.
bool digitsValue(const WideText& text, long long& value)
{
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        // The cap is applied after each digit, so value * 10 stays near 10^10 at most and cannot
        // overflow, however long the text is.
        value = std::min<long long>(value * 10 + (c - u'0'), 1000000000LL);
    }
    return true;
}

int artLevelOf(int experience)
{
    // 100 experience make a level, starting from level 1: 0 to 99 is level 1, 350 is level 4 and
    // 900 is level 10.
    return experience / 100 + 1;
}

constexpr int kArtField = RoleField::ArtFirst;
constexpr int kExpField = RoleField::ArtExperienceFirst;

void putInt16(std::string& bytes, size_t at, int16_t value)
{
    // Writing byte by byte, low byte first, keeps the file little-endian on any host.
    bytes[at] = char(uint16_t(value) & 0xFF);
    bytes[at + 1] = char(uint16_t(value) >> 8);
}

int16_t getInt16(const std::string& bytes, size_t at)
{
    return int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
}

} // namespace

std::string SimPlanBytes(const SimSlot& slot, const WideText& version)
{
    // Zero-filling first supplies the NUL padding after both texts and the spare word at the end.
    std::string bytes(kSimPlanSize, '\0');
    memcpy(bytes.data(), kSimPlanMagic, strlen(kSimPlanMagic));
    // At most 19 bytes are kept, so the 20-byte field still ends in a NUL.
    const std::string versionText = WideToUtf8(version).substr(0, 19);
    memcpy(bytes.data() + 20, versionText.data(), versionText.size());
    const uint32_t role = uint32_t(slot.role);
    for (int k = 0; k < 4; ++k)
        bytes[size_t(40 + k)] = char((role >> (8 * k)) & 0xFF);
    for (int f = 0; f < RoleRecord::kFieldCount; ++f)
        putInt16(bytes, size_t(44 + 2 * f), slot.record[f]);
    // The source books are not stored in a plan; after reading one back, the book of an art has to
    // be found again from the item table.
    for (int k = 0; k < kSimArtSlots; ++k) {
        putInt16(bytes, size_t(366 + 2 * k), slot.washArts[size_t(k)]);
        putInt16(bytes, size_t(426 + 2 * k), slot.washExp[size_t(k)]);
    }
    for (int k = 0; k < kSimPointCount; ++k)
        putInt16(bytes, size_t(486 + 2 * k), slot.points[size_t(k)]);
    return bytes;
}

bool ReadSimPlan(const std::string& given, SimSlot& slot)
{
    if (given.size() < kSimPlanMinimum)
        return false;
    // Brings every accepted length to 504 bytes: a 502-byte plan gains a zero spare word and a
    // longer one loses its tail, so the fixed offsets below stay inside the string.
    std::string bytes = given.substr(0, kSimPlanSize);
    bytes.resize(kSimPlanSize, '\0');
    // Compares the whole text up to its NUL, not just a prefix, so extra characters after the
    // magic are refused. The slot has not been touched up to this point.
    if (std::string(bytes.c_str(), strnlen(bytes.c_str(), 20)) != kSimPlanMagic)
        return false;
    uint32_t role = 0;
    for (int k = 0; k < 4; ++k)
        role |= uint32_t(uint8_t(bytes[size_t(40 + k)])) << (8 * k);
    slot.role = int32_t(role);
    for (int f = 0; f < RoleRecord::kFieldCount; ++f)
        slot.record[f] = getInt16(bytes, size_t(44 + 2 * f));
    for (int k = 0; k < kSimArtSlots; ++k) {
        slot.washArts[size_t(k)] = getInt16(bytes, size_t(366 + 2 * k));
        slot.washExp[size_t(k)] = getInt16(bytes, size_t(426 + 2 * k));
    }
    for (int k = 0; k < kSimPointCount; ++k)
        slot.points[size_t(k)] = getInt16(bytes, size_t(486 + 2 * k));
    slot.trainingBooks.fill(-1);
    slot.washBooks.fill(-1);
    return true;
}

// ---------------------------------------------------------------------------

SimModel::SimModel(std::function<int()> random) : random_(std::move(random)) {}

void SimModel::LoadSimRoles()
{
    // These are copies, so Reset and the book lookups keep using the tables as they were at this
    // call.
    roles_ = gameTables.RoleTable;
    items_ = gameTables.ItemTable;
    arts_ = gameTables.ArtTable;
    slots_.clear();
    current_ = 0;
    for (size_t r = 0; r < roles_.size(); ++r) {
        const auto listed = [r](const std::vector<int16_t>& list) {
            return std::find(list.begin(), list.end(), int16_t(r)) != list.end();
        };
        // The size test must come first: beyond 32767 the int16_t cast in listed would wrap and
        // could match another role's number. Looping over role numbers also gives a role found in
        // both lists one slot, and keeps the slots in ascending role order.
        if (r > size_t(INT16_MAX) || (!listed(gameTables.TeamList) && !listed(gameTables.LeaveList)))
            continue;
        SimSlot slot;
        slot.role = int32_t(r);
        slot.record = roles_[r];
        slot.trainingBooks.fill(-1);
        slot.washBooks.fill(-1);
        slots_.push_back(slot);
    }
    for (std::vector<SimBook>& list : books_)
        list.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const ItemRecord& item = items_[i];
        const long art = item[ItemField::Art];
        // Art 0 means no art, so it is excluded although it would be a valid index. This lookup
        // needs arts_ to be filled already.
        const SkillRecord* record = art > 0 ? snapshotArt(art) : nullptr;
        if (item[ItemField::Kind] != ItemKind::Manual || !record)
            continue;
        const long kind = (*record)[SkillField::Kind];
        // The kind is used as the index into the seven lists of books_.
        if (kind < 0 || kind > 6)
            continue;
        SimBook book;
        book.grade = BookGradeText(long(i));
        book.name = DecodeGameText(item.text(ItemField::Name), kItemNameBytes);
        book.art = FirstChars(DecodeGameText(record->text(SkillField::Name), kSkillNameBytes), 5);
        book.item = int32_t(i);
        book.memo = LocalizeText(u"需求：" + ItemRequirementText(long(i)) + kCrLf + u"效果：" + ItemEffectText(long(i)),
                                 UiText);
        books_[size_t(kind)].push_back(std::move(book));
    }
}

bool SimModel::selectRole(int32_t role)
{
    for (size_t s = 0; s < slots_.size(); ++s)
        if (slots_[s].role == role) {
            current_ = int(s);
            return true;
        }
    // current_ stays as it was when the role is not listed.
    return false;
}

WideText SimModel::totalText() const
{
    return LocalizeText(u"队友(共" + IntToWide(long(slots_.size())) + u")", UiText);
}

WideText SimModel::shortName(int slot) const
{
    if (slot < 0 || size_t(slot) >= slots_.size())
        return {};
    return FirstChars(DecodeGameText(slots_[size_t(slot)].record.text(RoleField::Name), kRoleNameBytes), 5);
}

WideText SimModel::title() const
{
    const SimSlot* s = current();
    return s ? FirstChars(DecodeGameText(s->record.text(RoleField::Title), kRoleNameBytes), 5) : WideText();
}

const SimBook* SimModel::book(int32_t item) const
{
    // The returned pointer leads into books_, so it is good only until LoadSimRoles fills the
    // lists again.
    for (const std::vector<SimBook>& list : books_)
        for (const SimBook& b : list)
            if (b.item == item)
                return &b;
    return nullptr;
}

const ItemRecord* SimModel::snapshotItem(long item) const
{
    // Gives null for -1, the mark for an unknown book, so callers can pass a stored book number
    // without testing it first.
    return item >= 0 && size_t(item) < items_.size() ? &items_[size_t(item)] : nullptr;
}

const SkillRecord* SimModel::snapshotArt(long art) const
{
    return art >= 0 && size_t(art) < arts_.size() ? &arts_[size_t(art)] : nullptr;
}

int32_t SimModel::firstBookOf(long art) const
{
    // The lowest item number wins when several items name the same art.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i][ItemField::Art] == art)
            return int32_t(i);
    return -1;
}

// Adds `times` the bonuses of a book (a negative `times` takes them back);
// fields keep 16 bits, so taking back what was added restores them exactly.
void SimModel::addBonuses(RoleRecord& record, int32_t item, int times) const
{
    const ItemRecord* book = snapshotItem(item);
    if (!book)
        return;
    auto add = [&](int roleField, int itemField) {
        // Adds modulo 65536 instead of clamping, since a clamped sum could not be undone. For
        // example, 32760 plus 10 times 2 is stored as -32756, and taking 10 times 2 back gives
        // 32760 again.
        record[roleField] = int16_t(uint16_t(record[roleField]) + uint16_t(times * (*book)[itemField]));
    };
    add(RoleField::MaxLife, ItemField::AddMaxLife);
    add(RoleField::MaxForce, ItemField::AddMaxForce);
    // From AddAttack to AddKnowledge the role field number is the item field number plus 2, so
    // both layouts must keep the same order over this range.
    for (int f = ItemField::AddAttack; f <= ItemField::AddKnowledge; ++f)
        add(f + 2, f);
    add(RoleField::AttackPoison, ItemField::AddAttackPoison);
    // The role is taken from the current slot and not from the record passed in, so the record
    // must belong to that slot. Role 56 alone also gets the fields from AddFist to
    // AddHiddenWeapon.
    if (slots_[size_t(current_)].role == 56)
        for (int f = ItemField::AddFist; f <= ItemField::AddHiddenWeapon; ++f)
            add(f + 2, f);
}

bool SimModel::addArt(bool wash, int32_t item)
{
    SimSlot* s = slot();
    const ItemRecord* book = snapshotItem(item);
    if (!s || !book)
        return false;
    for (int k = 0; k < kSimArtSlots; ++k) {
        int16_t& art = wash ? s->washArts[size_t(k)] : s->record[kArtField + k];
        // A blank row holds -1 and so counts as taken.
        if (art != 0)
            continue;
        art = (*book)[ItemField::Art];
        (wash ? s->washExp[size_t(k)] : s->record[kExpField + k]) = 900;
        (wash ? s->washBooks : s->trainingBooks)[size_t(k)] = item;
        // A trained art enters at experience 900, level 10, and brings its bonuses ten times; a
        // washed one brings them nine times. removeArt has to take back the same multiples.
        addBonuses(s->record, item, wash ? 9 : 10);
        return true;
    }
    ShowMsg(wash ? u"洗武功格子已满。" : u"武功已经练满。");
    return false;
}

bool SimModel::AddTrainingArt(int32_t item)
{
    return addArt(false, item);
}

bool SimModel::AddWashArt(int32_t item)
{
    return addArt(true, item);
}

bool SimModel::removeArt(bool wash, int row)
{
    SimSlot* s = slot();
    if (!s || row < 0 || row >= kSimArtSlots)
        return false;
    int16_t* arts = wash ? s->washArts.data() : &s->record[kArtField];
    int16_t* exp = wash ? s->washExp.data() : &s->record[kExpField];
    std::array<int32_t, kSimArtSlots>& books = wash ? s->washBooks : s->trainingBooks;
    const int16_t art = arts[row];
    if (art == 0) {
        ShowMsg(u"内部错误，此处没有学武功");
        return false;
    }
    // A blank row never added bonuses, so it needs no book and is simply closed up.
    if (art != -1) {
        int32_t book = books[size_t(row)];
        // The stored book is unknown for arts that came with the save or a plan. Then the first
        // item naming the art stands in for it.
        if (!snapshotItem(book) || (*snapshotItem(book))[ItemField::Art] != art)
            book = firstBookOf(art);
        // Refusing here, before any bonus or row has changed, leaves the slot as it was.
        if (book < 0) {
            ShowMsg(u"内部错误，没有找到武功对应的秘笈。");
            return false;
        }
        // A trained art gives back one share per level reached, so experience 350 takes the
        // bonuses back four times. The experience must be read before the rows shift.
        addBonuses(s->record, book, wash ? -9 : -artLevelOf(exp[row]));
    }
    // Closes the gap in all three arrays, then frees the last place.
    for (int k = row; k + 1 < kSimArtSlots; ++k) {
        arts[k] = arts[k + 1];
        exp[k] = exp[k + 1];
        books[size_t(k)] = books[size_t(k + 1)];
    }
    arts[kSimArtSlots - 1] = 0;
    exp[kSimArtSlots - 1] = 0;
    books[kSimArtSlots - 1] = -1;
    return true;
}

bool SimModel::RemoveTrainingArt(int row)
{
    return removeArt(false, row);
}

bool SimModel::RemoveWashArt(int row)
{
    return removeArt(true, row);
}

int SimModel::move(bool wash, int row, int delta)
{
    SimSlot* s = slot();
    if (!s)
        return -1;
    if (row < 0 || row >= kSimArtSlots) {
        ShowMsg(wash ? u"请先选择一个已经洗了的武功" : u"请先选择一个已经修炼的武功");
        return -1;
    }
    int16_t* arts = wash ? s->washArts.data() : &s->record[kArtField];
    int16_t* exp = wash ? s->washExp.data() : &s->record[kExpField];
    std::array<int32_t, kSimArtSlots>& books = wash ? s->washBooks : s->trainingBooks;
    const int other = row + delta;
    // These edge tests fit a delta of -1 or 1 only. A row does not move down past the last place
    // or into a free one, and the position is tested before arts[other] is read. A blocked move
    // returns the row unchanged, so the selection stays.
    if (delta < 0 ? row == 0 : (row > kSimArtSlots - 2 || arts[other] == 0))
        return row;
    // Only the order changes, so the bonuses are left alone.
    std::swap(arts[row], arts[other]);
    std::swap(exp[row], exp[other]);
    std::swap(books[size_t(row)], books[size_t(other)]);
    return other;
}

int SimModel::MoveTraining(int row, int delta)
{
    return move(false, row, delta);
}

int SimModel::MoveWash(int row, int delta)
{
    return move(true, row, delta);
}

bool SimModel::addBlank(bool wash)
{
    SimSlot* s = slot();
    if (!s)
        return false;
    for (int k = 0; k < kSimArtSlots; ++k) {
        int16_t& art = wash ? s->washArts[size_t(k)] : s->record[kArtField + k];
        if (art != 0)
            continue;
        // The placeholder occupies a row but adds no bonuses, and removeArt takes none back for
        // it.
        art = -1;
        (wash ? s->washExp[size_t(k)] : s->record[kExpField + k]) = 900;
        (wash ? s->washBooks : s->trainingBooks)[size_t(k)] = -1;
        return true;
    }
    ShowMsg(wash ? u"洗武功已满。" : u"武功已经练满。");
    return false;
}

bool SimModel::AddTrainingBlank()
{
    return addBlank(false);
}

bool SimModel::AddWashBlank()
{
    return addBlank(true);
}

bool SimModel::LevelUpSimRole(const WideText& target)
{
    SimSlot* s = slot();
    if (!s)
        return false;
    long long t = 0;
    // Empty text would parse as 0, so it is refused explicitly; the range test leaves 1 to 99.
    if (target.empty() || !digitsValue(target, t) || t < 1 || t > 99) {
        ShowMsg(u"错误：等级不正确。");
        return false;
    }
    RoleRecord& r = s->record;
    const long long level = r[RoleField::Level];
    if (t <= level) {
        ShowMsg(u"错误：目标等级不低于当前等级。");
        return false;
    }
    const long long n = t - level;
    // Drawn once and used for every level gained, not once per level.
    const long long x = random_();
    // Saturates at the 16-bit limits, unlike addBonuses, because level gains are never taken back.
    auto add = [&r](int field, long long amount) { r[field] = clamp16(r[field] + amount); };
    // Going from level 10 to 12 with a draw of 3 and constitution 5 adds 2 * (3 + 50) = 106.
    add(RoleField::MaxLife, n * (x + r[RoleField::Constitution] * 10LL));
    const long long aptitude = r[RoleField::Aptitude];
    // Integer division makes steps: aptitude 79 gives q = 7 and 36 force per level, aptitude 80
    // gives q = 8 and 40.
    const long long q = aptitude >= 80 ? aptitude / 10 : aptitude / 20 + 4;
    add(RoleField::MaxForce, n * (q * 4 + 8));
    add(RoleField::AttributePoints, n * (aptitude / 10));
    for (int field : {RoleField::Attack, RoleField::Defence, RoleField::LightSkill})
        add(field, 2 * n);
    for (int field : {RoleField::Healing, RoleField::Poisoning, RoleField::Detoxing, RoleField::PoisonResistance,
                      RoleField::AttackPoison})
        if (r[field] > 0)
            add(field, n);
    r[RoleField::Level] = int16_t(t);
    return true;
}

bool SimModel::AllArtsToTen()
{
    SimSlot* s = slot();
    if (!s)
        return false;
    for (int k = 0; k < kSimArtSlots; ++k) {
        const int16_t art = s->record[kArtField + k];
        const int16_t exp = s->record[kExpField + k];
        // Free places, blank rows and arts already at level 10 are left out.
        if (art == 0 || art == -1 || exp >= 900)
            continue;
        int32_t book = s->trainingBooks[size_t(k)];
        if (!snapshotItem(book) || (*snapshotItem(book))[ItemField::Art] != art)
            book = firstBookOf(art);
        if (book < 0) {
            ShowMsg(u"内部错误，没有找到武功对应的秘笈。");
            return false;
        }
        // Adds just the missing levels: experience 350 is level 4, so six more shares are added. A
        // later removal at 900 then takes back all ten.
        addBonuses(s->record, book, 10 - artLevelOf(exp));
        s->record[kExpField + k] = 900;
        // Remembers the book used, so removal takes back the bonuses of that same book.
        s->trainingBooks[size_t(k)] = book;
    }
    return true;
}

void SimModel::ApplyPoints(std::array<WideText, kSimPointCount>& edits)
{
    SimSlot* s = slot();
    if (!s)
        return;
    // Edits are settled in index order: points spent by an early edit are gone for the later ones,
    // and points freed by a later edit come too late for an earlier one.
    for (int k = 0; k < kSimPointCount; ++k) {
        int16_t& stored = s->points[size_t(k)];
        long long a = 0;
        // Text that is not a number up to 999 is replaced by the stored allocation. Empty text
        // counts as 0 and returns the points.
        if (!digitsValue(edits[size_t(k)], a) || a > 999) {
            edits[size_t(k)] = IntToWide(stored);
            continue;
        }
        const long long b = stored;
        if (a != b) {
            const long long c = kSimPointCosts[size_t(k)];
            const long long f = s->record[RoleField::AttributePoints];
            // Buys as many points as can be paid for. With cost 6, 20 unassigned, and an edit from
            // 2 to 10, 48 would be needed, so d is 3, leaving 2 unassigned and 5 allocated.
            // Lowering from 2 to 0 makes d -2 and refunds 12.
            const long long d = f < (a - b) * c ? f / c : a - b;
            s->record[RoleField::AttributePoints] = clamp16(f - c * d);
            stored = clamp16(b + d);
        }
        edits[size_t(k)] = IntToWide(stored);
    }
}

void SimModel::ApplyAttribute(int index, const WideText& text)
{
    SimSlot* s = slot();
    long long value = 0;
    // Text with anything but digits, a minus sign included, is ignored without a message, while
    // empty text writes 0.
    if (!s || index < 0 || size_t(index) >= kSimAttrFields.size() || !digitsValue(text, value))
        return;
    s->record[kSimAttrFields[size_t(index)]] = clamp16(value);
}

void SimModel::Reset()
{
    SimSlot* s = slot();
    if (!s)
        return;
    // Restores the whole record from the snapshot, trained arts and level included.
    if (s->role >= 0 && size_t(s->role) < roles_.size())
        s->record = roles_[size_t(s->role)];
    s->washArts.fill(0);
    s->washExp.fill(0);
    s->points.fill(0);
    // The restored arts come from the save, so no book is known for them.
    s->trainingBooks.fill(-1);
    s->washBooks.fill(-1);
}

std::string SimModel::PlanBytes(const WideText& version) const
{
    const SimSlot* s = current();
    return s ? SimPlanBytes(*s, version) : std::string();
}

bool SimModel::LoadPlan(const std::string& bytes)
{
    // Read into a local slot, so a refused plan leaves the listed slots alone.
    SimSlot plan;
    if (!ReadSimPlan(bytes, plan)) {
        ShowMsg(u"错误：该文件不是武功模拟器的存档文件");
        return false;
    }
    // Makes the plan's role current, which the assignment below relies on; with no slots it fails,
    // so slots_ is not indexed when empty.
    if (!selectRole(plan.role)) {
        ShowMsg(u"错误：所打开的文件的角色不被本模拟器识别");
        return false;
    }
    slots_[size_t(current_)] = plan;
    return true;
}

std::vector<SimListRow> SimModel::rows(const int16_t* arts, const int16_t* exp) const
{
    std::vector<SimListRow> list;
    for (int k = 0; k < kSimArtSlots; ++k) {
        if (arts[k] == 0)
            continue;
        SimListRow row;
        // Keeps the real array index, which differs from the position in the list when a free
        // place was skipped.
        row.slot = k;
        if (arts[k] != -1) {
            const SkillRecord* art = snapshotArt(arts[k]);
            // An art number outside the snapshot still gets a row and a level, with an empty name.
            row.name = art ? FirstChars(DecodeGameText(art->text(SkillField::Name), kSkillNameBytes), 5) : WideText();
            row.level = IntToWide(artLevelOf(exp[k]));
        }
        list.push_back(std::move(row));
    }
    return list;
}

std::vector<SimListRow> SimModel::trainingRows() const
{
    const SimSlot* s = current();
    return s ? rows(s->record.field + kArtField, s->record.field + kExpField) : std::vector<SimListRow>();
}

std::vector<SimListRow> SimModel::washRows() const
{
    const SimSlot* s = current();
    return s ? rows(s->washArts.data(), s->washExp.data()) : std::vector<SimListRow>();
}

WideText SimModel::fieldText(int field) const
{
    const SimSlot* s = current();
    return s ? IntToWide(s->record[field]) : WideText();
}

WideText SimModel::attackTwiceText() const
{
    const SimSlot* s = current();
    if (!s)
        return {};
    switch (s->record[RoleField::DoubleAttack]) {
    case 0: return LocalizeText(u"否", UiText);
    case 1: return LocalizeText(u"是", UiText);
    case 2: return LocalizeText(u"双", UiText);
    default: return {};
    }
}

WideText SimModel::natureText() const
{
    const SimSlot* s = current();
    return s ? ForceNatureText(s->record[RoleField::ForceNature], 0) : WideText();
}

WideText SimModel::sexText() const
{
    const SimSlot* s = current();
    return s ? SexText(s->record[RoleField::Sex]) : WideText();
}
