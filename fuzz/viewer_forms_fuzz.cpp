// Fuzz target of the data forms and the simulator over random tables: every
// number in every record may point anywhere.  Each form is filled, and the
// simulator runs its operations; nothing may crash or read outside a table.
//
// Input: one byte each for the counts of roles, items, arts, shops, suits,
// weapon pairings, art pairings, formations and combinations (each below 24),
// one byte for the language and the switches, then the bytes that fill every
// record in turn (repeated when the input runs short).
#include "data_forms.h"
#include "game_tables.h"
#include "sim_model.h"
#include "text_services.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Quiet : MessageSink {
    void showMessage(const WideText&, const WideText&) override {}
};

class Filler {
public:
    Filler(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <class Record>
    void fill(std::vector<Record>& table, size_t count)
    {
        table.resize(count);
        for (Record& record : table)
            for (int f = 0; f < Record::kFieldCount; ++f) {
                // Small numbers mostly, so that they point into the tables.
                const uint8_t a = next(), b = next();
                record[f] = a & 0x80 ? int16_t(uint16_t(a << 8 | b)) : int16_t(int(b % 32) - 2);
            }
    }

private:
    uint8_t next() { return size_ ? data_[at_++ % size_] : 0; }
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10)
        return 0;
    Quiet quiet;
    MessageSink* previous = setMessageSink(&quiet);
    Filler filler(data + 10, size - 10);
    GameTables& t = gameTables;
    filler.fill(t.RoleTable, data[0] % 24);
    filler.fill(t.ItemTable, data[1] % 24);
    filler.fill(t.ArtTable, data[2] % 24);
    filler.fill(t.ShopTable, data[3] % 24);
    filler.fill(t.SuitList, data[4] % 24);
    filler.fill(t.WeaponMatchList, data[5] % 24);
    filler.fill(t.ArtMatchList, data[6] % 24);
    filler.fill(t.FormationList, data[7] % 24);
    filler.fill(t.ComprehendList, data[8] % 24);
    std::vector<ShopRecord> lists;
    filler.fill(lists, 2);
    t.TeamList.assign(lists[0].field, lists[0].field + 15);
    t.LeaveList.assign(lists[1].field, lists[1].field + 15);
    t.Talk.assign(std::string("\x04\0\0\0\x09\0\0\0", 8), std::string("\x9F\x9F\xFF\x01\x9E\x9E\x9E\x9E\xFF", 9));
    t.Language = data[9] & 1 ? 2 : 1;

    for (const std::string& name : DataFormNames()) {
        std::unique_ptr<DataFormCore> form = MakeDataForm(name);
        if (auto* magic = dynamic_cast<TfrmMagic*>(form.get())) {
            magic->chkXiuLian = data[9] & 2;
            magic->edtForce = data[9] & 4 ? u"0" : u"4000";
            magic->edtForceMax = data[9] & 8 ? u"0" : u"5999";
        }
        if (auto* talents = dynamic_cast<TfrmTianFu*>(form.get()))
            talents->chkNeiGong = data[9] & 16;
        form->ShowAllData();
    }

    SimModel model([] { return 5; });
    model.LoadSimRoles();
    for (const std::vector<SimBook>& list : model.books())
        for (const SimBook& book : list) {
            model.AddTrainingArt(book.item);
            model.AddWashArt(book.item);
        }
    model.AddTrainingArt(int32_t(data[0]) - 3);
    model.AllArtsToTen();
    model.LevelUpSimRole(u"99");
    std::array<WideText, kSimPointCount> edits = {u"1", u"999", u"5", u"", u"3", u"1000", u"7", u"0"};
    model.ApplyPoints(edits);
    model.MoveTraining(data[1] % 31, 1);
    model.MoveWash(data[2] % 31, -1);
    model.RemoveTrainingArt(data[3] % 31);
    model.RemoveWashArt(data[4] % 31);
    (void)model.trainingRows();
    (void)model.washRows();
    model.LoadPlan(model.PlanBytes(u"V3.01"));
    model.Reset();

    t.reset();
    setMessageSink(previous);
    return 0;
}
