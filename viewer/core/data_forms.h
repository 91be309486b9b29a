// The viewer's data forms, one class each, named after the windows that show
// them.  Each fills its tabs from `gameTables` (data_form.h).
#pragma once

#include "data_form.h"

// Item forms: books, equipment with suits, medicines, hidden weapons.
class TfrmMiJi : public DataFormCore {
public:
    TfrmMiJi();
    bool ShowAllData() override;
};

class TfrmZhuangBei : public DataFormCore {
public:
    TfrmZhuangBei();
    bool ShowAllData() override;
};

class TfrmYao : public DataFormCore {
public:
    TfrmYao();
    bool ShowAllData() override;
};

class TfrmAnQi : public DataFormCore {
public:
    TfrmAnQi();
    bool ShowAllData() override;
};

// The first item, of any kind and in table order, whose products (fields
// 75-78) hold `item`; -1 when none.
int32_t FindBookOfProduct(long item);

// The martial arts, by class, with their books, triggers and steal targets.
class TfrmMagic : public DataFormCore {
public:
    TfrmMagic();
    // The fill fails (a message, no grid touched, no setting written) when a
    // bound is not a whole number of at most nine digits.
    bool ShowAllData() override;

    // The controls above the page control, as typed.
    WideText edtForce = u"4000";
    WideText edtForceMax = u"5999";
    bool chkSteal = true;
    bool chkXiuLian = false;
};

// Roles, and the compendium of books.
class TfrmRenWu : public DataFormCore {
public:
    TfrmRenWu();
    bool ShowAllData() override;
};

class TfrmBaoDian : public DataFormCore {
public:
    TfrmBaoDian();
    bool ShowAllData() override;
};

// Shops, formations, combined arts and pairings.
class TfrmShop : public DataFormCore {
public:
    TfrmShop();
    bool ShowAllData() override;
};

class TfrmZhenFa : public DataFormCore {
public:
    TfrmZhenFa();
    bool ShowAllData() override;
};

class TfrmZuHe : public DataFormCore {
public:
    TfrmZuHe();
    bool ShowAllData() override;
};

class TfrmMatch : public DataFormCore {
public:
    TfrmMatch();
    bool ShowAllData() override;
};

// Talents and story texts.
class TfrmTianFu : public DataFormCore {
public:
    TfrmTianFu();
    bool ShowAllData() override;

    bool chkNeiGong = true;
};

class TfrmTalk : public DataFormCore {
public:
    TfrmTalk();
    bool ShowAllData() override;
};
