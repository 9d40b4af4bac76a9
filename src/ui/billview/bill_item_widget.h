#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/billlist/abs_bill_group.h"
#include "core/bean/import_pack.h"
#include "ui/billview/bill_row_painter.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <optional>

class PNSlidableRow;

// The named choices of a bill row.
struct BillItemRowOptions
{
    std::optional<Asset> asset; // the account whose list shows the row: the book mark shows
    bool canClick = true;       // a tap opens the bill detail sheet
    bool fullDate = false;
    bool isChecked = false;
    std::function<void(bool)> onCheckChanged; // given: check mode
    bool showDate = false;
    bool withDivider = true;
};

// The painted part of a bill row: draws its content with BillRowPainter; a tap on the
// checkbox reports the new state, any other tap runs onTap.
class BillRowView : public QWidget
{
    Q_OBJECT
public:
    explicit BillRowView(BillRowContent content, QWidget *parent = nullptr);

    const BillRowContent &content() const { return m_content; }
    void setChecked(bool checked);
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    void setOnCheckTap(std::function<void()> onCheckTap) { m_onCheckTap = std::move(onCheckTap); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    BillRowContent m_content;
    std::function<void()> m_onTap;
    std::function<void()> m_onCheckTap;
    bool m_pressed = false;
};

// One bill of a bill list. On phones and tablets its actions (refund for a spending, edit,
// delete) lie behind a swipe; desktop systems have none (the detail sheet offers them).
class BillItemWidget : public QWidget
{
    Q_OBJECT
public:
    BillItemWidget(int index, std::optional<Bill> bill, qreal slideRatio, BillItemRowOptions options,
                   QWidget *parent = nullptr);

    int index() const { return m_index; }
    const std::optional<Bill> &bill() const { return m_bill; }
    const BillItemRowOptions &options() const { return m_options; }
    BillRowView *rowView() const { return m_view; }
    // The swipe of the row's actions; null on desktop systems and for a missing bill.
    PNSlidableRow *slidable() const { return m_slidable; }
    bool isChecked() const { return m_options.isChecked; }

    // What a tap does: the detail sheet, when the row can be clicked.
    void onTap();

protected:
    // Once in a scrolling list, the open action pane closes when the list scrolls.
    void showEvent(QShowEvent *event) override;

private:
    int m_index;
    std::optional<Bill> m_bill;
    BillItemRowOptions m_options;
    BillRowView *m_view = nullptr;
    PNSlidableRow *m_slidable = nullptr;
    QPointer<QScrollBar> m_watchedScroll;
};

// The row of a bill (none: an "Error Data" row).
BillItemWidget *buildBillItemRow(int index, const Bill *bill, qreal slideRatio, BillItemRowOptions options = {});

// A group header widget: draws its content with GroupHeaderPainter; with onClick the card
// reacts to taps.
class BillGroupHeader : public QWidget
{
    Q_OBJECT
public:
    BillGroupHeader(GroupHeaderContent content, std::function<void()> onClick, QWidget *parent = nullptr);
    const GroupHeaderContent &content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    GroupHeaderContent m_content;
    std::function<void()> m_onClick;
    bool m_pressed = false;
};

struct CommonGroupOptions
{
    QString hint;
    std::function<void()> onClick;
    std::optional<TextStyle> titleTextStyle;
    int topMargin = 12;
};
BillGroupHeader *buildCommonGroup(const QString &title, const QString &total, CommonGroupOptions options = {});

struct BillGroupOptions
{
    std::function<void()> onClick;
    int topMargin = 12;
};
// The header of a group of bills: its title and its total ("支:…  收:…  报销:…").
BillGroupHeader *buildBillGroup(const AbsBillGroup &group, BillGroupOptions options = {});

// A size × size thumbnail of one bill image (cover, corner radius), marginRight beside it;
// with onTap it reacts to taps. The image key is kept as the property "imageKey".
QWidget *buildBillImageItem(const QString &imageKey, int size, qreal radius, int marginRight = 2,
                            std::function<void()> onTap = {});

// The row of a bill of an import preview (not stored yet).
QWidget *buildImportBillItemRow(const ImportBill &bill);
// The row of one bill of an installment plan preview; future: the bill is still to come.
QWidget *buildInstallmentPlanBillItemRow(const Bill &bill, int index, bool future);
