/*
 * Builds the card of one installment plan once, in the constructor, from its own copy of the plan:
 * heading with badge, divider, the three amounts, then the box with dates and progress. The labels
 * are not updated afterwards, so a changed plan needs a new widget. Badge text and colour come
 * from the shared CycleItem helpers, the next date from the plan's start and the present clock.
 * Colours and text styles are mostly handed over as functions that read the current theme. A tap
 * opens the detail page with the stored plan.
 */
#include "ui/cycle/installment/installment_item_widget.h"

#include "core/i18n/s.h"
#include "core/installment/installment_utils.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/cycle/installment/installment_detail_page.h"
#include "ui/cycle/widget/cycle_item_parts.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
using CycleItem::DividerLine;
using CycleItem::label;

// The box of the dates: the theme's background colour, corner radius 6.
class DatesBox : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ThemeManager::current().scaffoldBackgroundColor);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

// An amount in bold over its caption, centred.
QWidget *figure(double value, const QString &caption, const char *name)
{
    auto *box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    // Mouse events pass through the box, so a press on an amount reaches the card beneath and
    // counts as a tap on it.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The style is a function that reads the theme when it is called, so it is not tied to the
    // colours in force when the card was built.
    auto *amount = label(
        formatMoney(value), [] { return buildMoneyBoldText(ThemeManager::current().textTheme.bodyLarge.color, 16); },
        "installmentFigure");
    amount->setAlignment(Qt::AlignHCenter);
    column->addWidget(amount);
    auto *title = label(
        caption, [] { return buildHintTextStyle(); }, "installmentFigureCaption");
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    return box;
}
} // namespace

QString InstallmentItemWidget::statusText(std::optional<int> status)
{
    return CycleItem::statusText(status, false);
}

QColor InstallmentItemWidget::statusColor(std::optional<int> status)
{
    return CycleItem::statusColor(status, false);
}

QString InstallmentItemWidget::nextDateText(const Installment &installment)
{
    // The date is worked out once, against the clock at this moment, and only its day is shown. A
    // plan without a start is taken to start at second 0 of the epoch.
    const QDateTime next = getInstallmentNextRepeatDate(installment.startInSec.value_or(0), Clock::now());
    return S::installment_next_date_prefix() + u' ' + format2Date(next.date());
}

InstallmentItemWidget::InstallmentItemWidget(Installment installment, QWidget *parent)
    : PNInkWell(parent), m_installment(std::move(installment))
{
    setObjectName(QStringLiteral("installmentItem"));
    // Only the corner radii of this decoration are used; the colour comes from the function given
    // to setSurface.
    const BoxDecoration card = buildCardBg();
    setSurface([] { return ThemeManager::current().cardColor; }, card.radii);
    setOnTap([this] { openDetail(); });
    setCursor(Qt::PointingHandCursor);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    // 1. The name over the card, and the badge.
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new ElidedLabel(m_installment.name.value_or(QString()),
                                 [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16); });
    name->setObjectName(QStringLiteral("installmentName"));
    names->addWidget(name);
    // The plan's data and the asset name in it are both optional. If either is missing the text is
    // empty and the second line is left out, so no empty label takes up height.
    const QString asset = m_installment.data ? m_installment.data->asset.value_or(QString()) : QString();
    if (!asset.isEmpty()) {
        auto *assetView = new ElidedLabel(asset, [] { return buildHintTextStyle(); });
        assetView->setObjectName(QStringLiteral("installmentAsset"));
        names->addWidget(assetView);
    }
    // The names take the width the badge leaves over, as the badge is added with stretch 0.
    heading->addLayout(names, 1);
    m_badge = new StatusBadgeWidget(statusText(m_installment.status), statusColor(m_installment.status));
    m_badge->setObjectName(QStringLiteral("installmentBadge"));
    m_badge->setProperty("badgeColor", statusColor(m_installment.status));
    heading->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    // 2. The divider.
    column->addSpacing(10);
    column->addWidget(new DividerLine);
    column->addSpacing(10);

    // 3. What is still to pay.
    auto *figures = new QHBoxLayout;
    figures->setSpacing(0);
    figures->addWidget(figure(m_installment.money, S::installment_left_money(), "installmentLeftMoney"), 1);
    figures->addWidget(figure(m_installment.fee, S::installment_left_fee(), "installmentLeftFee"), 1);
    // The sum goes through Decimal::add and not a plain +, with which 0.1 and 0.2 would give
    // 0.30000000000000004.
    figures->addWidget(
        figure(Decimal::add(m_installment.money, m_installment.fee), S::installment_total_pay(), "installmentLeftPay"),
        1);
    column->addLayout(figures);

    // 4. The dates and the progress.
    column->addSpacing(12);
    // Only status 1 counts as running; a missing status reads as 0 and does not.
    const bool running = m_installment.status.value_or(0) == 1;
    auto *box = new DatesBox;
    box->setObjectName(QStringLiteral("installmentDates"));
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(box);
    // A running plan has two date lines and gets 4 pixels above and below them; any other plan has
    // one line and gets 8, which evens out part of the height difference.
    row->setContentsMargins(8, running ? 4 : 8, 8, running ? 4 : 8);
    row->setSpacing(8);
    auto *dates = new QVBoxLayout;
    dates->setSpacing(2);
    dates->addWidget(label(
        S::installment_start_date() + u' ' + time2Date(m_installment.startInSec.value_or(0)),
        [] { return buildHintTextStyle(); }, "installmentStartDate"));
    if (running) {
        m_next = label(
            nextDateText(m_installment), [] { return buildHintTextStyle(); }, "installmentNextDate");
        dates->addWidget(m_next);
    }
    row->addLayout(dates, 1);
    // Missing counts read as 0, so a plan of 12 periods without a count of its own shows "0/12".
    m_progress = label(
        QString::number(m_installment.count.value_or(0)) + u'/' + QString::number(m_installment.totalCount.value_or(0)),
        [] { return buildMoneyBoldText(ThemeManager::current().textTheme.bodyLarge.color, 16); },
        "installmentProgress");
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    column->addWidget(box);
}

void InstallmentItemWidget::openDetail()
{
    gotoPage(this, new InstallmentDetailPage(m_installment));
}
