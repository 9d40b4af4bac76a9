#pragma once

#include "core/bean/bill.h"
#include "core/bill/submit_bill_state.h"
#include "ui/base/base_state.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CalculatePanel;
class ChooseCategoryPage;
class PNAppBar;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QHBoxLayout;

// How bill entry opens: a new bill (preset with a time, a type and accounts) or a bill to edit.
using SubmitBillOptions = SubmitBillParams;

// The type tabs of a new bill in the app bar: bold labels, the selected one and its indicator
// in the colour of the bill type.
class SubmitBillTabWidget : public QWidget
{
    Q_OBJECT
public:
    SubmitBillTabWidget(const QStringList &titles, int index, std::function<void(int)> onTap,
                        QWidget *parent = nullptr);
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    void setBillType(int billType);
    QAbstractButton *tab(int index) const { return m_tabs.value(index); }
    int count() const { return int(m_tabs.size()); }

private:
    QList<QAbstractButton *> m_tabs;
    int m_index;
    int m_billType = 0;
};

// The bill entry page: the type tabs (or the edit title), the category grids and the transfer
// form built on demand and kept, the remark and amount row, the chip row and the keypad.
// Hardware keys reach the keypad unless the remark field holds the focus.
class SubmitBillPage : public QWidget, public BaseState, public SubmitBillView
{
    Q_OBJECT
public:
    explicit SubmitBillPage(SubmitBillOptions options = {}, QWidget *parent = nullptr);
    ~SubmitBillPage() override;

    const SubmitBillOptions &options() const { return m_options; }
    SubmitBillState &state() { return *m_state; }
    SubmitBillForm &form() { return m_state->form(); }

    SubmitBillTabWidget *tabs() const { return m_tabs; }
    int currentIndex() const { return m_currentIndex; }
    // The page of a tab once it has been shown, else null.
    QWidget *page(int index) const { return m_pageWidgets[index]; }
    ChooseCategoryPage *categoryPage(int index) const;
    CalculatePanel *keypad() const { return m_keypad; }
    QLineEdit *remarkField() const { return m_remark; }
    QLabel *amountLabel() const { return m_amount; }
    QWidget *remarkRow() const { return m_remarkRow; }

    // Moves to the tab (a tap on it, Ctrl+Tab).
    void selectTab(int index);

    // Opens bill entry as a new page on the navigator of the context.
    static void open(const QWidget *context, SubmitBillOptions options = {});

    // SubmitBillView
    void closePage() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void onStateEnded() override;

private:
    QWidget *ensurePage(int index);
    QWidget *buildPage(int index);
    QWidget *buildRemarkRow();
    void refreshType();
    void _onClick();

    SubmitBillOptions m_options;
    std::unique_ptr<SubmitBillState> m_state;
    PNAppBar *m_appBar = nullptr;
    SubmitBillTabWidget *m_tabs = nullptr;
    QWidget *m_addCateAction = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPointer<QWidget> m_pageWidgets[3];
    int m_currentIndex = 0;
    QWidget *m_remarkRow = nullptr;
    QLineEdit *m_remark = nullptr;
    QLabel *m_amount = nullptr;
    CalculatePanel *m_keypad = nullptr;
    bool m_focusedOnce = false;
};
