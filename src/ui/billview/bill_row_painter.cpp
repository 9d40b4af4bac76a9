/*
 * Paints bill rows and group headers straight onto a QPainter and reports their heights and the
 * places of their parts. BillRowContent::fromBill() turns a bill into ready texts, and
 * arrangement() picks from them one of four layouts that height(), amountRect() and paint() all
 * follow. For headers, fittedHeader() chooses the title and total that fit, both for painting and
 * for the functions that tell what is shown. Measuring and painting repeat the same arithmetic in
 * separate functions, so a change of layout has to be made in each of them.
 */
#include "ui/billview/bill_row_painter.h"

#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "ui/base/decorations.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_icons.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

const ThemeData &theme()
{
    return ThemeManager::current();
}

TextStyle titleStyle()
{
    return theme().textTheme.bodyLarge;
}

TextStyle captionStyle()
{
    return theme().textTheme.bodySmall;
}

TextStyle amountStyle(const QColor &color)
{
    return theme().textTheme.bodyLarge.withSize(16).withColor(color);
}

// Both flags are tested before either alone, so such a bill gets the joint label. An empty result
// leaves the label out of the row.
QString flagLabelOf(const Bill &bill)
{
    const bool notCount = bill.isNotCount();
    const bool notBudget = bill.isNotBudget();
    if (notCount && notBudget)
        return S::bill_flag_both_short();
    if (notCount)
        return S::bill_flag_not_count_short();
    if (notBudget)
        return S::bill_flag_not_budget_short();
    return QString();
}

qreal textWidth(const TextStyle &style, const QString &text)
{
    return QFontMetricsF(style.font()).horizontalAdvance(text);
}

// Draws the text in the style at x on the line [top, top + lineHeight), cut to maxWidth with an
// ellipsis; the width drawn.
qreal drawText(QPainter &p, const TextStyle &style, const QString &text, qreal x, qreal top, qreal lineHeight,
               qreal maxWidth, Qt::Alignment align = Qt::AlignLeft)
{
    // Returning 0 lets callers add the result to their x without a test: a part with no text or no
    // room moves nothing.
    if (text.isEmpty() || maxWidth <= 0)
        return 0;
    const QFont font = style.font(p.font());
    const QFontMetricsF fm(font);
    const QString shown = fm.elidedText(text, Qt::ElideRight, maxWidth);
    // The width of the text after the cut, not maxWidth, so that the next piece starts right where
    // this one ends.
    const qreal w = fm.horizontalAdvance(shown);
    p.setFont(font);
    p.setPen(style.color);
    const QRectF box(x, top, maxWidth, lineHeight);
    p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    return w;
}

// The amount pieces right-aligned so that they end at right; their width.
qreal drawAmount(QPainter &p, const BillRowMoney &money, qreal right, qreal top, qreal lineHeight, qreal maxWidth)
{
    // Measured in full first, because the pieces are drawn left to right but must end at right.
    // Pieces of 40 and 30 with right at 300 start at 230 and 270.
    qreal total = 0;
    QList<qreal> widths;
    for (const MoneyPart &part : money.amount) {
        widths << textWidth(amountStyle(part.color), part.text);
        total += widths.last();
    }
    // When the room is smaller than the sum, the start moves right and the last pieces are cut:
    // the same 40 and 30 in a room of 50 start at 250, and the second keeps 10. A negative
    // maxWidth puts x beyond right, where drawText() draws nothing.
    qreal x = right - qMin(total, maxWidth);
    for (int i = 0; i < money.amount.size(); ++i) {
        const MoneyPart &part = money.amount.at(i);
        x += drawText(p, amountStyle(part.color), part.text, x, top, lineHeight, right - x);
    }
    return qMin(total, maxWidth);
}

qreal amountWidth(const BillRowMoney &money)
{
    qreal total = 0;
    for (const MoneyPart &part : money.amount)
        total += textWidth(amountStyle(part.color), part.text);
    return total;
}

// Keeps one tinted pixmap for each pixel ratio, keyed in hundredths: 1.25 becomes 125. The colour
// is fixed, not taken from the theme, so it needs no place in the key. The reference points into
// the hash; use it before a call with another ratio can insert and move the entries.
const QPixmap &memberIcon(qreal dpr)
{
    static QHash<qint64, QPixmap> cache;
    const qint64 key = qRound64(dpr * 100);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, tintedPixmap(PNIcons::people(),
                                            QSize(BillRowPainter::kMemberIconSize, BillRowPainter::kMemberIconSize),
                                            dpr, QColor::fromRgba(0xFF9E9E9E)));
    return *it;
}

// Width of the detail parts before the remark: date, flag label, thumbnail, member mark.
qreal fixedPartsWidth(const BillRowContent &c)
{
    // Has to add up the same parts and gaps of 4 as drawParts(), since paint() shares out the line
    // from this sum. The date has no gap of its own because its text ends in a space.
    qreal w = 0;
    if (!c.date.isEmpty())
        w += textWidth(captionStyle(), c.date);
    if (!c.flagLabel.isEmpty())
        w += smallLabelSize(c.flagLabel).width() + 4;
    if (!c.thumbnailUrl.isEmpty())
        w += BillRowPainter::kThumbSize + 4;
    if (c.memberMark)
        w += BillRowPainter::kMemberIconSize + 4;
    return w;
}

// Draws the detail parts from x on the line, the remark cut at maxRight; the right end drawn.
qreal drawParts(QPainter &p, const BillRowContent &c, qreal x, qreal top, qreal maxRight, const QImage &thumbnail)
{
    // x walks along the line and each part moves it by its own width and gap. Only texts are cut
    // at maxRight; the label, the thumbnail and the member mark are drawn whole, so callers leave
    // room for them.
    const qreal line = BillRowPainter::kDetailLine;
    if (!c.date.isEmpty())
        x += drawText(p, captionStyle(), c.date, x, top, line, maxRight - x);
    if (!c.flagLabel.isEmpty()) {
        const QSize s = smallLabelSize(c.flagLabel);
        paintSmallLabel(p, QPointF(x, top + (line - s.height()) / 2), c.flagLabel);
        x += s.width() + 4;
    }
    if (!c.thumbnailUrl.isEmpty()) {
        const QRectF box(x, top + (line - BillRowPainter::kThumbSize) / 2, BillRowPainter::kThumbSize,
                         BillRowPainter::kThumbSize);
        QPainterPath clip;
        clip.addRoundedRect(box, 2, 2);
        p.save();
        // Intersecting keeps a clip that is already set on the painter, where replacing it could
        // let the picture spill outside.
        p.setClipPath(clip, Qt::IntersectClip);
        if (!thumbnail.isNull()) {
            // Cover: the middle square of the picture.
            const qreal side = qMin(thumbnail.width(), thumbnail.height());
            // A picture of 400 by 300 gives a side of 300 and a source starting at (50, 0): the
            // edges are trimmed and nothing is stretched.
            const QRectF source((thumbnail.width() - side) / 2, (thumbnail.height() - side) / 2, side, side);
            p.drawImage(box, thumbnail, source);
        } else {
            p.fillRect(box, withOpacity(theme().hintColor, 0.2));
            paintPictureSign(p, box, placeholderColor());
        }
        p.restore();
        x += BillRowPainter::kThumbSize + 4;
    }
    if (c.memberMark) {
        const qreal s = BillRowPainter::kMemberIconSize;
        // The target is in logical units, while the source covers the pixmap's size in device
        // pixels; at a ratio of 2 the source is twice as wide as the target.
        p.drawPixmap(
            QRectF(x, top + (line - s) / 2, s, s), memberIcon(p.device() ? p.device()->devicePixelRatioF() : 1),
            QRectF(QPointF(0, 0), QSizeF(memberIcon(p.device() ? p.device()->devicePixelRatioF() : 1).size())));
        x += s + 4;
    }
    if (c.notSync) {
        // Two draws because the mark and the remark differ in colour. The space that parts them
        // belongs to the remark's text, and remarkPartWidth() measures it the same way.
        const TextStyle mark = captionStyle().withColor(theme().errorColor);
        x += drawText(p, mark, S::bill_item_not_sync(), x, top, line, maxRight - x);
        if (!c.remark.isEmpty())
            x += drawText(p, captionStyle(), QLatin1Char(' ') + c.remark, x, top, line, maxRight - x);
    } else if (!c.remark.isEmpty()) {
        x += drawText(p, captionStyle(), c.remark, x, top, line, maxRight - x);
    }
    return x;
}

// The uncut width of what drawParts() draws last: the mark, the remark, or both with the space
// between.
qreal remarkPartWidth(const BillRowContent &c)
{
    qreal w = 0;
    if (c.notSync)
        w += textWidth(captionStyle(), S::bill_item_not_sync()) +
             (c.remark.isEmpty() ? 0 : textWidth(captionStyle(), QLatin1Char(' ') + c.remark));
    else if (!c.remark.isEmpty())
        w += textWidth(captionStyle(), c.remark);
    return w;
}

void drawCheckbox(QPainter &p, const QRectF &box, bool checked)
{
    const ThemeData &t = theme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.toggleableActiveColor);
        p.drawRoundedRect(box, 3, 3);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        // The corners of the tick are fractions of the box, so it scales with it: in a box of 20
        // at the origin they are (4.8, 10.4), (8.6, 14) and (15.4, 6.4).
        const QPointF a(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        const QPointF b(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        const QPointF c(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
        p.drawPolyline(QList<QPointF>{a, b, c});
    } else {
        p.setPen(QPen(t.hintColor, 1.5));
        p.setBrush(Qt::NoBrush);
        // A stroke lies half on each side of its path; the inset of 0.75, half of 1.5, keeps it
        // within the box.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
    }
    p.restore();
}

// The name of the transfer's other account as the list's account sees it: the known account's
// name, else its side of the bill's account text ("paying->receiving").
QString otherAccountName(const Bill &bill, const BillRowOptions &options)
{
    // True when the list's account is the paying side. The other account is then the target;
    // otherwise it is the payer.
    const bool out = bill.fromid.value_or(-1) == options.accountId;
    const qint64 other = out ? bill.targetid.value_or(-1) : bill.fromid.value_or(-1);
    // Falls through to the bill's own text when there is no usable id, no lookup function, or no
    // name for the id.
    if (other > 0 && options.accountName) {
        const QString name = options.accountName(other);
        if (!name.isEmpty())
            return name;
    }
    // For "A->B" the paying account gets "B" and the receiving one "A". A text that does not split
    // into exactly two sides names nobody, and the result is empty.
    const QStringList sides = bill.descinfo.value_or(QString()).split(QStringLiteral("->"));
    if (sides.size() == 2)
        return (out ? sides.at(1) : sides.at(0)).trimmed();
    return QString();
}

} // namespace

bool BillRowContent::hasParts() const
{
    return !date.isEmpty() || !flagLabel.isEmpty() || !thumbnailUrl.isEmpty() || memberMark || hasRemarkPart();
}

BillRowContent::Arrangement BillRowContent::arrangement() const
{
    const bool parts = hasParts();
    const bool second = hasSecondLine();
    if (parts && second)
        return Arrangement::PartsAndSecond;
    if (parts)
        return Arrangement::PartsOnly;
    if (second)
        return Arrangement::SecondOnly;
    return Arrangement::Neither;
}

BillRowContent BillRowContent::fromBill(const Bill *bill, const BillRowOptions &options)
{
    BillRowContent c;
    c.options = options;
    if (!bill) {
        // A null bill still gives a content that can be measured and painted: paint() shows an
        // error text and height() counts the title line alone.
        c.missing = true;
        return c;
    }
    c.type = bill->type.value_or(-1);
    c.title = bill->getTitle();
    c.struck = bill->hasBaoxiaoed();
    if (options.showDate && bill->time) {
        const QDateTime t = QDateTime::fromSecsSinceEpoch(*bill->time);
        // The space at the end is the gap to the next part, which is why neither fixedPartsWidth()
        // nor drawParts() adds one. The day is that of local time.
        c.date =
            t.toString(options.fullDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("MM-dd")) + QLatin1Char(' ');
    }
    c.flagLabel = flagLabelOf(*bill);
    // Only the first image is shown in a row, as its thumbnail.
    if (bill->hasImages())
        c.thumbnailUrl = Bill::getImageUrls(bill->images->first(), true);
    // A bill without a userid compares as an empty id, so it is marked whenever the current user
    // has one.
    c.memberMark = bill->userid.value_or(QString()) != CurrentUser::id();
    c.notSync = bill->status == Bill::STATUS_PENDING;
    c.remark = bill->remark.value_or(QString());
    c.money = BillViewHelper::getBillMoney(*bill);
    // Only a list that belongs to an account sees transfers from its own side. When the helper has
    // no such view of this bill, the general money texts stay.
    if (options.accountId > 0) {
        if (auto own =
                BillViewHelper::getAccountTransferMoney(*bill, options.accountId, otherAccountName(*bill, options)))
            c.money = std::move(*own);
    }
    c.bookName = bill->bookName.value_or(QString());
    c.groupLast = bill->isGroupLast;
    return c;
}

namespace BillRowPainter {

namespace {
// The title line is always there. A detail line and a book tag each add one gap and one line of
// the same height, whichever of them is present.
int rowHeight(bool detailLine, bool bookMark)
{
    int h = kPaddingV * 2 + kTitleLine;
    if (detailLine)
        h += kLineGap + kDetailLine;
    if (bookMark)
        h += kLineGap + kDetailLine;
    return h;
}
} // namespace

int height(const BillRowContent &c)
{
    if (c.missing)
        return rowHeight(false, false);
    // The three arrangements other than Neither all use one detail line, whether it holds parts,
    // the second money line or both.
    return rowHeight(c.arrangement() != BillRowContent::Arrangement::Neither, c.showsBookMark());
}

// Finds the height from the bill alone, without building a content. A part newly added to
// fromBill() needs its test here too, or the row would be measured shorter than it is painted.
int height(const Bill *bill, const BillRowOptions &options)
{
    if (!bill)
        return rowHeight(false, false);
    // What fromBill makes non-empty, each tested as it is there.
    const bool parts = (options.showDate && bill->time) || !flagLabelOf(*bill).isEmpty() ||
                       (bill->hasImages() && !Bill::getImageUrls(bill->images->first(), true).isEmpty()) ||
                       bill->userid.value_or(QString()) != CurrentUser::id() || bill->status == Bill::STATUS_PENDING ||
                       !bill->remark.value_or(QString()).isEmpty();
    const bool second = BillViewHelper::hasSecondLine(*bill, options.accountId);
    return rowHeight(parts || second, options.withBookMark && !bill->bookName.value_or(QString()).isEmpty());
}

QRect checkboxRect(const QRect &rect, const BillRowContent &c)
{
    Q_UNUSED(c);
    // Centred on the title line, not on the whole row. paint() draws the box into this same
    // rectangle, so a hit test against it matches what is seen.
    const int top = rect.top() + kPaddingV + (kTitleLine - kCheckSize) / 2;
    return QRect(rect.left() + kPaddingH, top, kCheckSize, kCheckSize);
}

QRect amountRect(const QRect &rect, const BillRowContent &c)
{
    if (c.missing)
        return {};
    // QRect::right() is the last pixel inside, one less than the edge: for a rect from 0 with a
    // width of 400 it is 399, and the added 1 gives 400.
    const qreal right = rect.right() + 1 - kPaddingH;
    const qreal top = rect.top() + kPaddingV;
    qreal amountTop = top;
    // With parts but no second money line, the amount is centred over both lines. paint() computes
    // the same offset, and the two must stay equal.
    if (c.arrangement() == BillRowContent::Arrangement::PartsOnly)
        amountTop = top + (kTitleLine + kLineGap + kDetailLine - kTitleLine) / 2.0;
    QRectF box(right - amountWidth(c.money), amountTop, amountWidth(c.money), kTitleLine);
    if (c.hasSecondLine()) {
        const qreal secondW = textWidth(captionStyle(), *c.money.secondLine);
        // The second money line may be wider than the amount, so the result covers both.
        box = box.united(QRectF(right - secondW, top + kTitleLine + kLineGap, secondW, kDetailLine));
    }
    return box.toAlignedRect();
}

// Works from back to front: card, divider, leading mark, title, amount, detail line, book tag.
// Each way out restores the painter that was saved at the start.
void paint(QPainter &p, const QRect &rect, const BillRowContent &c, const QImage &thumbnail)
{
    const ThemeData &t = theme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Frame: the card, its bottom corners rounded at the end of a group.
    QPainterPath frame;
    // The group header rounds the top corners of its card and the last row the bottom ones, so a
    // group looks like one card.
    const qreal r = c.groupLast ? 8 : 0;
    frame = roundedPath(QRectF(rect), CornerRadii{0, 0, r, r});
    p.fillPath(frame, t.cardColor);
    if (c.options.withDivider) {
        p.setPen(QPen(t.dividerColor, 0.5));
        // The pen is 0.5 wide, so a line at 0.25 below the edge lies wholly inside this row.
        p.drawLine(QPointF(rect.left() + kPaddingH, rect.top() + 0.25),
                   QPointF(rect.right() + 1 - kPaddingH, rect.top() + 0.25));
    }
    const qreal left = rect.left() + kPaddingH;
    const qreal right = rect.right() + 1 - kPaddingH;
    const qreal top = rect.top() + kPaddingV;
    if (c.missing) {
        drawText(p, titleStyle().withColor(t.errorColor), QStringLiteral("Error Data"), left, top, kTitleLine,
                 right - left);
        p.restore();
        return;
    }

    // Leading mark.
    qreal x = left;
    // In check mode the box takes the place of the coloured mark, and the text starts further
    // along by its own size and gap. All later lines of the row begin at that textLeft.
    if (c.options.checkMode) {
        drawCheckbox(p, checkboxRect(rect, c), c.options.isChecked);
        x += kCheckSize + 10;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(getBillColor(c.type));
        p.drawEllipse(QRectF(x, top + (kTitleLine - kMarkSize) / 2.0, kMarkSize, kMarkSize));
        x += kMarkSize + 12;
    }
    const qreal textLeft = x;

    const BillRowContent::Arrangement arrangement = c.arrangement();
    const qreal amountW = amountWidth(c.money);
    const qreal line2 = top + kTitleLine + kLineGap;
    // The amount is reserved in full with a gap of 12 and the title takes what is left: with right
    // at 360 and an amount of 70, the title ends at 278 at the latest.
    qreal titleRight = right - amountW - 12;
    qreal amountTop = top;
    qreal amountLine = kTitleLine;
    if (arrangement == BillRowContent::Arrangement::PartsOnly) {
        // The amount stands at the end, in the middle of the title column.
        const qreal columnH = kTitleLine + kLineGap + kDetailLine;
        amountTop = top + (columnH - kTitleLine) / 2;
    }

    // Title, struck through for a reimbursed reimbursement bill.
    const qreal titleW = drawText(p, titleStyle(), c.title, textLeft, top, kTitleLine, titleRight - textLeft);
    // titleW is the width really drawn, so the line stops with the text even when the title was
    // cut.
    if (c.struck) {
        p.setPen(QPen(t.textTheme.bodyLarge.color, 1.5));
        const qreal y = top + kTitleLine / 2.0 + 0.5;
        p.drawLine(QPointF(textLeft, y), QPointF(textLeft + titleW, y));
    }
    // The amount gets all that the drawn title left over, less a gap of 8. If it is too wide for
    // any title, titleW is 0 and the amount itself is cut at the text's left edge.
    drawAmount(p, c.money, right, amountTop, amountLine, right - textLeft - titleW - 8);

    qreal nextTop = line2;
    switch (arrangement) {
    case BillRowContent::Arrangement::PartsAndSecond: {
        const QString second = *c.money.secondLine;
        const qreal secondW = textWidth(captionStyle(), second);
        const qreal fixed = fixedPartsWidth(c);
        const qreal avail = right - textLeft - fixed;
        qreal remarkMax;
        // Of 200 left after the fixed parts, a money line of more than 10 characters and 90 wide
        // leaves a long remark 102, the larger of 100 and 200 - 90 - 8. One 150 wide leaves it
        // 100, and the money line is cut to 92. A money line of up to 10 characters keeps its
        // width whenever that fits, even if the remark shrinks to nothing.
        if (!c.hasRemarkPart() || second.size() > 10) {
            // The money line shares the remaining width with the remark.
            const qreal remarkW = remarkPartWidth(c);
            remarkMax = c.hasRemarkPart() ? qMin(remarkW, qMax(avail / 2, avail - secondW - 8)) : 0;
        } else {
            // The money line keeps its own width after a gap of 8.
            remarkMax = qMax<qreal>(0, avail - secondW - 8);
        }
        const qreal partsEnd = drawParts(p, c, textLeft, line2, textLeft + fixed + remarkMax, thumbnail);
        // Counted from where the parts really ended: a short remark leaves its spare room to the
        // money line.
        const qreal secondLeft = qMax(partsEnd + 8, textLeft);
        drawText(p, captionStyle(), second, secondLeft, line2, kDetailLine, right - secondLeft, Qt::AlignRight);
        nextTop = line2 + kDetailLine + kLineGap;
        break;
    }
    case BillRowContent::Arrangement::PartsOnly:
        // Cut at titleRight as well, because the centred amount reaches down beside this line.
        drawParts(p, c, textLeft, line2, titleRight, thumbnail);
        nextTop = line2 + kDetailLine + kLineGap;
        break;
    case BillRowContent::Arrangement::SecondOnly: {
        const QString second = *c.money.secondLine;
        drawText(p, captionStyle(), second, textLeft, line2, kDetailLine, right - textLeft, Qt::AlignRight);
        nextTop = line2 + kDetailLine + kLineGap;
        break;
    }
    case BillRowContent::Arrangement::Neither:
        // No detail line here, so a book tag moves up into its place.
        nextTop = line2;
        break;
    }
    if (c.showsBookMark()) {
        const QSize s = billBookTagSize(c.bookName);
        paintBillBookTag(p, QPointF(textLeft, nextTop + (kDetailLine - s.height()) / 2.0), c.bookName);
    }
    p.restore();
}

} // namespace BillRowPainter

namespace GroupHeaderPainter {

namespace {
constexpr int kPadV = 12;
constexpr int kTitleH = 20;
constexpr int kHintH = 16;

TextStyle headerStyle(const GroupHeaderContent &c)
{
    return c.titleTextStyle ? *c.titleTextStyle : theme().textTheme.bodyMedium.withWeight(600).withSize(14);
}

// The title and the total of a one-line header (no second line): the longest total that fits
// beside a whole title in one of its forms (the title and its hint between the card's
// paddings), with the longest such title; the shortest of both when nothing fits.
struct FittedHeader
{
    QString title;
    QString total;
};

FittedHeader fittedHeader(const QRect &card, const GroupHeaderContent &c)
{
    // A longer total wins over a longer title. In a width of 200 with totals of 120 and 60 and
    // titles of 100 and 70, the first total leaves 72, so the title of 70 goes with the total of
    // 120, although the title of 100 would fit beside the shorter total.
    const TextStyle style = headerStyle(c);
    const qreal width = card.width() - 2 * BillRowPainter::kPaddingH;
    const qreal hint = c.hint.isEmpty() ? 0 : textWidth(buildHintTextStyle(), c.hint);
    // The full form comes first and the short ones must follow from long to short, as the first
    // fit is taken and last() counts as the shortest. Each list holds at least the full form, so
    // last() is valid.
    const QStringList totals = QStringList{c.total} + c.shortTotals;
    const QStringList titles = QStringList{c.title} + c.shortTitles;
    for (const QString &total : totals) {
        const qreal room = width - (total.isEmpty() ? 0 : textWidth(style, total) + 8);
        // The hint stands under the title in the same column. A total that leaves too little room
        // for it is passed over, whatever the title.
        if (hint > room)
            continue;
        for (const QString &title : titles) {
            if (textWidth(style, title) <= room)
                return {title, total};
        }
    }
    return {titles.last(), totals.last()};
}
} // namespace

int height(const GroupHeaderContent &c)
{
    // A hint adds no height here: title and hint together take 36 of the 40 that the two totals
    // need. The card is 64 high with two totals, 44 with one line and 60 with a hint under it.
    if (!c.totalSecond.isEmpty())
        return c.topMargin + kPadV * 2 + kTitleH * 2;
    return c.topMargin + kPadV * 2 + kTitleH + (c.hint.isEmpty() ? 0 : kHintH);
}

// The top margin belongs to the header's rect but stays unpainted, which leaves the gap between
// two groups.
QRect cardRect(const QRect &rect, const GroupHeaderContent &c)
{
    return rect.adjusted(0, c.topMargin, 0, 0);
}

QRect totalRect(const QRect &rect, const GroupHeaderContent &c)
{
    if (c.total.isEmpty() && c.totalSecond.isEmpty())
        return {};
    const QRect card = cardRect(rect, c);
    const qreal right = card.right() + 1 - BillRowPainter::kPaddingH;
    const qreal top = card.top() + kPadV;
    if (!c.totalSecond.isEmpty()) {
        // Must use the same text size as the two sums in paint(), or the rectangle would not match
        // what is drawn.
        const TextStyle sums = theme().textTheme.bodyMedium.withSize(13);
        const qreal sumsW = qMax(textWidth(sums, c.total), textWidth(sums, c.totalSecond));
        return QRectF(right - sumsW, top, sumsW, kTitleH * 2).toAlignedRect();
    }
    const qreal left = card.left() + BillRowPainter::kPaddingH;
    const qreal totalW = qMin(textWidth(headerStyle(c), fittedHeader(card, c).total), right - left);
    // With a hint the total is centred over title and hint, 8 below the top: half of the hint's
    // 16.
    const qreal totalTop = c.hint.isEmpty() ? top : top + (kTitleH + kHintH - kTitleH) / 2.0;
    return QRectF(right - totalW, totalTop, totalW, kTitleH).toAlignedRect();
}

QString shownTotal(const QRect &rect, const GroupHeaderContent &c)
{
    // A header with two sums does not use the short forms, so its total is reported as it is.
    if (!c.totalSecond.isEmpty())
        return c.total;
    const QRect card = cardRect(rect, c);
    const qreal width = card.width() - 2 * BillRowPainter::kPaddingH;
    // Even the shortest total is cut when it is wider than the card between its paddings.
    return QFontMetricsF(headerStyle(c).font()).elidedText(fittedHeader(card, c).total, Qt::ElideRight, width);
}

QString shownTitle(const QRect &rect, const GroupHeaderContent &c)
{
    if (!c.totalSecond.isEmpty())
        return c.title;
    const QRect card = cardRect(rect, c);
    const TextStyle style = headerStyle(c);
    const FittedHeader shown = fittedHeader(card, c);
    const qreal width = card.width() - 2 * BillRowPainter::kPaddingH;
    // The same room that paint() leaves for the title: a width of 300 and a total of 80 leave 212
    // after the gap of 8. An empty total takes no gap.
    const qreal room = shown.total.isEmpty() ? width : width - qMin(textWidth(style, shown.total), width) - 8;
    // With no room left paint() draws no title, and this answers with an empty text to match.
    return room <= 0 ? QString() : QFontMetricsF(style.font()).elidedText(shown.title, Qt::ElideRight, room);
}

void paint(QPainter &p, const QRect &rect, const GroupHeaderContent &c, bool pressed)
{
    const ThemeData &t = theme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(rect, c);
    const QPainterPath path = roundedPath(QRectF(card), CornerRadii{8, 8, 0, 0});
    p.fillPath(path, t.cardColor);
    // The veil uses the card's own path, so it keeps the rounded corners and leaves the margin
    // above untouched.
    if (pressed)
        p.fillPath(path, withOpacity(t.textTheme.bodyLarge.color, 0.06));
    const TextStyle style = headerStyle(c);
    const qreal left = card.left() + BillRowPainter::kPaddingH;
    const qreal right = card.right() + 1 - BillRowPainter::kPaddingH;
    const qreal top = card.top() + kPadV;
    if (!c.totalSecond.isEmpty()) {
        const TextStyle sums = t.textTheme.bodyMedium.withSize(13);
        // Both sums share a column as wide as the wider one, and the title ends 8 before it.
        const qreal sumsW = qMax(textWidth(sums, c.total), textWidth(sums, c.totalSecond));
        const qreal columnRight = right - sumsW - 8;
        // Centres the title, with its hint if there is one, over the 40 of the two sums: 10 down
        // when alone, 2 down with a hint.
        const qreal titleTop = c.hint.isEmpty() ? top + kTitleH / 2.0 : top + (kTitleH * 2 - kTitleH - kHintH) / 2.0;
        drawText(p, style, c.title, left, titleTop, kTitleH, columnRight - left);
        if (!c.hint.isEmpty())
            drawText(p, buildHintTextStyle(), c.hint, left, titleTop + kTitleH, kHintH, columnRight - left);
        // The extra 1 gives the cut some slack, so that rounding does not put an ellipsis on a
        // text that just fits.
        drawText(p, sums, c.total, right - sumsW, top, kTitleH, sumsW + 1, Qt::AlignRight);
        drawText(p, sums, c.totalSecond, right - sumsW, top + kTitleH, kTitleH, sumsW + 1, Qt::AlignRight);
        p.restore();
        return;
    }
    // The total in the form that leaves the title whole; the title gives way only to the
    // shortest form.
    const FittedHeader shown = fittedHeader(card, c);
    const QString &total = shown.total;
    // The total never reaches beyond the left padding; when it fills the whole width, columnRight
    // falls left of the title's start and drawText() skips the title.
    const qreal totalW = qMin(textWidth(style, total), right - left);
    const qreal columnRight = total.isEmpty() ? right : right - totalW - 8;
    if (c.hint.isEmpty()) {
        drawText(p, style, shown.title, left, top, kTitleH, columnRight - left);
        drawText(p, style, total, right - totalW, top, kTitleH, totalW + 1, Qt::AlignRight);
    } else {
        drawText(p, style, shown.title, left, top, kTitleH, columnRight - left);
        drawText(p, buildHintTextStyle(), c.hint, left, top + kTitleH, kHintH, columnRight - left);
        drawText(p, style, total, right - totalW, top + (kTitleH + kHintH - kTitleH) / 2.0, kTitleH, totalW + 1,
                 Qt::AlignRight);
    }
    p.restore();
}

} // namespace GroupHeaderPainter

QSize billBookTagSize(const QString &bookName)
{
    const TextStyle style = buildHintTextStyle().withSize(12);
    const QFontMetricsF fm(style.font());
    // Rounded up before the margins are added, so the text is never wider than its room: a name
    // 30.2 wide gives a tag of 31 + 8 = 39.
    return QSize(qCeil(fm.horizontalAdvance(bookName)) + 8, qCeil(fm.height()) + 2);
}

void paintBillBookTag(QPainter &p, const QPointF &topLeft, const QString &bookName)
{
    const TextStyle style = buildHintTextStyle().withSize(12);
    // Takes its size from billBookTagSize(), on which row painting relies to centre the tag; the
    // outline and the centred text follow from that one box.
    const QRectF box(topLeft, QSizeF(billBookTagSize(bookName)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withOpacity(theme().hintColor, 0.2), 1));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width of 1, so the outline stays within the measured size.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setFont(style.font(p.font()));
    p.setPen(style.color);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, bookName);
    p.restore();
}

QSize smallLabelSize(const QString &text)
{
    QFont font;
    font.setPixelSize(10);
    const QFontMetricsF fm(font);
    // Leaves 2 on each side of the text and 1 above and below: 24.5 wide becomes 25 + 4 = 29.
    // fixedPartsWidth() and drawParts() both space the row by this size.
    return QSize(qCeil(fm.horizontalAdvance(text)) + 4, qCeil(fm.height()) + 2);
}

void paintSmallLabel(QPainter &p, const QPointF &topLeft, const QString &text)
{
    // The box comes from smallLabelSize(), so the label fills just the space that the row has set
    // aside for it.
    const QRectF box(topLeft, QSizeF(smallLabelSize(text)));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(theme().hintColor, 0.2));
    p.drawRoundedRect(box, 2, 2);
    QFont font = p.font();
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(theme().hintColor);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}
