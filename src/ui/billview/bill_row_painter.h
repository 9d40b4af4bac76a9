#pragma once

#include "core/bean/bill.h"
#include "ui/billview/bill_view_helper.h"
#include "ui/theme/text_style.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

#include <optional>

class QPainter;

// How a list shows its bill rows.
struct BillRowOptions
{
    bool showDate = false;     // the date starts the detail line
    bool fullDate = false;     // yyyy-MM-dd instead of MM-dd
    bool checkMode = false;    // a checkbox replaces the type mark
    bool isChecked = false;    // the checkbox's state
    bool withBookMark = false; // the list is an account's: the bill's book is marked
    bool withDivider = true;   // a thin line above the row
    // The list is this account's (an id above 0): a transfer or repayment shows what it moved
    // out of or into the account, with the other account's name from accountName (or the
    // bill's account text when it gives none).
    qint64 accountId = -1;
    std::function<QString(qint64 accountId)> accountName;
};

// Everything one bill row draws, taken from the bill once; the row widget and the list
// delegate both paint from it, so a row looks the same wherever it is shown.
struct BillRowContent
{
    enum class Arrangement {
        PartsAndSecond, // title and amount; the detail parts and the second money line under them
        PartsOnly,      // title over the detail line; the amount at the end
        SecondOnly,     // title; the amount over the second money line at the end
        Neither,        // mark, title, amount
    };

    bool missing = false; // no bill: "Error Data"
    BillRowOptions options;
    int type = -1;
    QString title;
    bool struck = false;  // a reimbursed reimbursement bill
    QString date;         // empty unless showDate
    QString flagLabel;    // "不计入", "不计收支", "不计预算" or empty
    QString thumbnailUrl; // the first image's thumbnail address, or empty
    bool memberMark = false;
    bool notSync = false; // waiting for upload: "[未同步]"
    QString remark;
    BillRowMoney money;
    QString bookName; // shown only with the book mark
    bool groupLast = false;

    static BillRowContent fromBill(const Bill *bill, const BillRowOptions &options = {});

    bool hasRemarkPart() const { return notSync || !remark.isEmpty(); }
    bool hasParts() const;
    bool hasSecondLine() const { return money.secondLine.has_value(); }
    bool showsBookMark() const { return options.withBookMark && !bookName.isEmpty(); }
    Arrangement arrangement() const;
};

// The geometry and drawing of a bill row; heights depend on the content only, never on the
// width, so a long list measures its rows without laying out any text.
namespace BillRowPainter {
inline constexpr int kPaddingH = 16;
inline constexpr int kPaddingV = 13;
inline constexpr int kTitleLine = 22;
inline constexpr int kDetailLine = 18;
inline constexpr int kLineGap = 4;
inline constexpr int kMarkSize = 5;
inline constexpr int kCheckSize = 18;
inline constexpr int kThumbSize = 12;
inline constexpr int kMemberIconSize = 16;

int height(const BillRowContent &content);
// The height of the bill's row, as height(BillRowContent::fromBill(bill, options)), without
// writing its texts: a long list measures every row but paints only those on screen.
int height(const Bill *bill, const BillRowOptions &options);
// The thumbnail is drawn when given (not null).
void paint(QPainter &painter, const QRect &rect, const BillRowContent &content, const QImage &thumbnail = QImage());
// Where the checkbox of a row in check mode lies.
QRect checkboxRect(const QRect &rect, const BillRowContent &content);
// Where the row's amount stands at its end, with the money line under it when there is one.
QRect amountRect(const QRect &rect, const BillRowContent &content);
} // namespace BillRowPainter

// A group header: the title (over a hint, when there is one) and the total at the end, on a
// card with rounded top corners, topMargin below what comes before it.
struct GroupHeaderContent
{
    QString title;
    QString total;
    QString hint;
    // A second line under the total (a card's cycle: the inflow over the outflow); both lines
    // then stand at the end in the regular weight.
    QString totalSecond;
    // Shorter forms of the total, longer first: a header too narrow for the total beside its
    // whole title shows the longest of them that fits (not with a second line).
    QStringList shortTotals;
    // Shorter forms of the title, longer first, for when even a short total leaves the title
    // too little room: a fuller total goes before a fuller title.
    QStringList shortTitles;
    std::optional<TextStyle> titleTextStyle;
    int topMargin = 12;
};

namespace GroupHeaderPainter {
int height(const GroupHeaderContent &content);
// pressed: the card's touch feedback.
void paint(QPainter &painter, const QRect &rect, const GroupHeaderContent &content, bool pressed = false);
// The card part of the header (below the top margin).
QRect cardRect(const QRect &rect, const GroupHeaderContent &content);
// Where the total (and its second line) stands at the header's end; empty without a total.
QRect totalRect(const QRect &rect, const GroupHeaderContent &content);
// The title and the total as drawn in the rect: the longest total that fits beside a whole
// title in one of its forms, the title in the longest form that then fits; the title is cut
// with "…" only when even both shortest forms do not fit.
QString shownTitle(const QRect &rect, const GroupHeaderContent &content);
QString shownTotal(const QRect &rect, const GroupHeaderContent &content);
} // namespace GroupHeaderPainter

// The small tag of a bill's book: hint-coloured text of size 12 in a 1-px border of the hint
// colour at 0.2, corners 2. Its size for the text.
QSize billBookTagSize(const QString &bookName);
void paintBillBookTag(QPainter &painter, const QPointF &topLeft, const QString &bookName);
// A small label of the hint colour (PNLabelWidget's look); its size.
QSize smallLabelSize(const QString &text);
void paintSmallLabel(QPainter &painter, const QPointF &topLeft, const QString &text);
