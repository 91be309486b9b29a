// The window of every data form: the data-form base showing the tabs that a
// form of viewer/core builds.  The art form and the talent form add their
// controls above the page control.
#pragma once

#include "data_forms.h"
#include "frm_data.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

class TfrmDataForm : public TfrmData {
    Q_OBJECT
public:
    TfrmDataForm(TfrmMain& owner, std::unique_ptr<DataFormCore> form);
    ~TfrmDataForm() override;

    DataFormCore& form() { return *form_; }
    // Fills the grids from the tables as they stand.
    void ShowAllData();
    void btnLoadClick() override;

protected:
    void FormShow() override;
    // Takes the form's own controls into the form before a fill.
    virtual void readControls() {}

private:
    std::unique_ptr<DataFormCore> form_;
};

// 神功奇技, with the steal range and the two switches.
class TfrmMagicWindow : public TfrmDataForm {
    Q_OBJECT
public:
    explicit TfrmMagicWindow(TfrmMain& owner);

    QCheckBox* chkSteal;
    QLabel* lblForce;
    QLineEdit* edtForce;
    QLabel* lbl1;
    QLineEdit* edtForceMax;
    QCheckBox* chkXiuLian;

protected:
    void FormShow() override;
    void readControls() override;
};

// 天赋效果, with the switch for the equipped arts.
class TfrmTianFuWindow : public TfrmDataForm {
    Q_OBJECT
public:
    explicit TfrmTianFuWindow(TfrmMain& owner);

    QCheckBox* chkNeiGong;

protected:
    void FormShow() override;
    void readControls() override;
};

// Puts every form of the main menu into the form table.
void RegisterForms();
