// TfrmSim: the window of the skill-training simulator (sim_model.h holds its
// rules).  A child window of the main window, opened by "武功模拟(&A)" or F12.
#pragma once

#include "sim_model.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TfrmMain;

// Asks for a plan file to save or to open.
class PlanDialog {
public:
    virtual ~PlanDialog() = default;
    virtual std::optional<std::string> askSave(QWidget* owner) = 0;
    virtual std::optional<std::string> askOpen(QWidget* owner) = 0;
};

// The file dialog of "保存模拟图" (save) or "读取模拟图", captioned as its
// button, with the plan files' filter; a name without an extension gets ".xpl".
std::unique_ptr<QFileDialog> makePlanFileDialog(QWidget* owner, bool save);

class TfrmSim : public QWidget {
    Q_OBJECT
public:
    // `random` draws 0 to 5; the program's is seeded from the clock.
    TfrmSim(TfrmMain& owner, const WideText& version, std::function<int()> random = {});
    ~TfrmSim() override;

    // The size the controls are laid out for (smaller, the form scrolls).
    QSize sizeHint() const override;

    SimModel& model() { return *model_; }
    void setPlanDialog(std::unique_ptr<PlanDialog> dialog) { planDialog_ = std::move(dialog); }

    void cmbJinDuChange(int index);
    void lstRoleListClick();
    void ShowSimRole();
    void btnLevelUpClick();
    void btnAllLevelUpClick();
    void btnResetClick();
    void btnSaveClick();
    void btnLoadClick();
    void OnGGEDITExit();
    // A double click in a book list, with the modifiers it came with.
    void lstMijiDoubleClick(QTreeWidget* list, const QPoint& at, Qt::KeyboardModifiers modifiers);

    QComboBox* cmbJinDu;
    QLabel* lblTotal;
    QListWidget* lstRoleList;
    QLineEdit* edtMingZi;
    QLineEdit* edtWaiHao;
    QLineEdit* edtXingBie;
    QLineEdit* edtNeiLiXingZhi;
    QLineEdit* edtZuoYou;
    std::array<QLineEdit*, 20> AttrEdits{};
    std::array<QLineEdit*, kSimPointCount> PointEdits{};
    QPushButton* btnLevelUp;
    QLineEdit* edtTargetLevel;
    QPushButton* btnAllLevelUp;
    QPushButton* btnReset;
    QPushButton* btnSave;
    QPushButton* btnLoad;
    QTreeWidget* lstLianwugong;
    QTreeWidget* lstXiwugong;
    QTabWidget* pgcWugong;
    std::array<QTreeWidget*, 7> BookLists{};
    QPlainTextEdit* mmMemo;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QPushButton* btnAddBlank;
    QPushButton* btnXiMoveUp;
    QPushButton* btnXiMoveDown;
    QPushButton* btnXiAddBlank;
    QPlainTextEdit* Memo1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSimRoles();
    void fillBookLists();
    void fillArtList(QTreeWidget* list, const std::vector<SimListRow>& rows);
    // The slot of the selected row of a list, or -1.
    static int selectedSlot(QTreeWidget* list);
    static void selectSlot(QTreeWidget* list, int slot);
    void moveRow(bool wash, int delta);
    void applyEdit(QLineEdit* edit);
    // The role-list entry of a role number.
    int roleEntry(int32_t role) const;

    WideText version_;
    std::unique_ptr<SimModel> model_;
    std::unique_ptr<PlanDialog> planDialog_;
    int save_ = 0;
};
