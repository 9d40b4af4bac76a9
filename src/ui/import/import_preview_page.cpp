/*
 * Builds the preview of one import pack a single time, in the constructor: a scrolling column of
 * summary, count and bill rows, with a bar of two buttons beneath it. The switches under marked
 * bills collect ids in one shared set, which confirmResult reads when a button is tapped. The
 * decision state gates the buttons and the switches alike, and only a failed answer sets it back
 * to idle. Code after the network call reaches the page through a guarded pointer, since the page
 * may be gone by then, while saving the categories and sending the refresh events go on without
 * it.
 */
#include "ui/import/import_preview_page.h"

#include "core/account/account_manager.h"
#include "core/db/category_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/network/api/import_api.h"
#include "core/network/parser/import_parsers.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A plain header row: the title on the left, the value (and an arrow when it opens a list) on
// the right, on the card colour.
QWidget *plainRow(const char *name, const QString &title, const QString &value, bool accent,
                  std::function<void()> onTap)
{
    auto *row = new PNInkWell;
    row->setObjectName(QString::fromLatin1(name));
    // Colours and text styles are handed over as functions, which read the theme current at the
    // moment they are called.
    row->setSurface([] { return ThemeManager::current().cardColor; });
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(new StyledLabel(title, [] { return ThemeManager::current().textTheme.bodyMedium; }), 1);
    auto *valueLabel = new StyledLabel(value, [accent] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(accent ? t.scheme.secondary : t.hintColor);
    });
    // The value label takes the row's name plus "Value", so "importPreviewDupCount" holds
    // "importPreviewDupCountValue" and either can be looked up alone.
    valueLabel->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    layout->addWidget(valueLabel);
    // An empty function tests false, so the count rows, which pass {}, get neither an arrow nor a
    // tap handler.
    if (onTap) {
        layout->addWidget(new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().scheme.secondary; }));
        row->setOnTap(std::move(onTap));
    }
    return row;
}

// A row of the list by its bar and side margins.
QWidget *padded(QWidget *inner)
{
    // Adding the widget to the box's layout makes the box its parent, so whoever deletes the box
    // deletes the row with it.
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(inner);
    return box;
}

// The decision bar's card: rounded top corners on the card colour.
class DecisionBar : public QWidget
{
public:
    DecisionBar()
    {
        // With no offset the blur spreads evenly around the card, so it also shows above the top
        // edge, where the list scrolls past. The effect belongs to the widget once it is set.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(5);
        shadow->setOffset(0, 0);
        QColor color = ThemeManager::current().hintColor;
        color.setAlphaF(0.5);
        shadow->setColor(color);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The path runs 8 pixels past the lower edge, so the lower round corners are clipped away.
        // In a bar 80 high the path ends at 88 and its lower curves begin at 80, just outside,
        // which leaves the bottom corners square.
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 8), 8, 8);
        p.fillPath(path, ThemeManager::current().cardColor);
    }
};
} // namespace

ImportPreviewPage::ImportPreviewPage(std::optional<ImportPack> pack, QWidget *parent)
    : QWidget(parent), m_pack(std::move(pack))
{
    setObjectName(QStringLiteral("importPreviewPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::import_preview_title(), {.tapScrollToTop = bool(m_pack)}));
    // Without a pack the page ends at the error label. The buttons and the progress label are
    // never made and stay null, so callers of their getters must expect that; confirmResult
    // returns at once in this state.
    if (!m_pack) {
        auto *error = new StyledLabel(QStringLiteral("导入错误"), [] { return ThemeManager::current().textTheme.bodyMedium; });
        error->setObjectName(QStringLiteral("importPreviewError"));
        error->setAlignment(Qt::AlignCenter);
        layout->addWidget(error, 1);
        return;
    }
    layout->addWidget(buildList(), 1);
    layout->addWidget(buildBar());
}

void ImportPreviewPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

QWidget *ImportPreviewPage::row(const char *name) const
{
    // The search covers all descendants, so rows are found however deeply the padding boxes and
    // the scroll area nest them.
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QList<QWidget *> ImportPreviewPage::billRows() const
{
    return findChildren<QWidget *>(QStringLiteral("importPreviewBillRow"));
}

QString ImportPreviewPage::billCountHint(int count, int shown)
{
    QString hint = S::import_preview_bill_count_prefix() + QString::number(count) + S::import_preview_bill_count_suffix();
    // With 250 bills found and 100 sent, the hint names 250 and then, after the comma, 100. With
    // 100 of each it stops after the first part.
    if (shown < count)
        hint += QStringLiteral("，") + S::import_preview_bill_count_more_prefix() + QString::number(shown) +
                S::common_tiao();
    return hint;
}

QWidget *ImportPreviewPage::buildList()
{
    const ImportPack &pack = *m_pack;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    auto *summary = buildCommonGroup(S::import_preview_summary(), QString(),
                                     {.titleTextStyle = ThemeManager::current().textTheme.bodyMedium.withWeight(700)});
    summary->setObjectName(QStringLiteral("importPreviewSummary"));
    column->addWidget(padded(summary));

    const QString tiao = S::common_tiao();
    const auto namesRow = [&](const char *name, const QString &title, const QStringList &names) {
        // An empty list makes no row at all, and row() then answers null for its name.
        if (names.isEmpty())
            return;
        // The handler copies the title and the names: the title passed in is a temporary that is
        // gone long before the user taps.
        column->addWidget(padded(plainRow(name, title, QString::number(names.size()) + tiao, true,
                                          [this, title, names] { showNames(title, names); })));
    };
    namesRow("importPreviewNewAssets", S::import_preview_new_asset(), pack.newAccounts);
    namesRow("importPreviewNewSpendCates", S::import_preview_new_spend_cate(), pack.newSpendCates);
    namesRow("importPreviewNewIncomeCates", S::import_preview_new_income_cate(), pack.newIncomeCates);
    const auto countRow = [&](const char *name, const QString &title, const std::optional<int> &count) {
        // A count the pack lacks and a count of zero are treated alike: no row.
        if (count.value_or(0) > 0)
            column->addWidget(padded(plainRow(name, title, QString::number(*count) + tiao, false, {})));
    };
    countRow("importPreviewSpendCount", S::import_preview_bill_spend(), pack.spendCount);
    countRow("importPreviewIncomeCount", S::import_preview_bill_income(), pack.incomeCount);
    countRow("importPreviewTransferCount", S::import_preview_bill_transfer(), pack.transferCount);
    if (pack.dupCount.value_or(0) > 0)
        column->addWidget(padded(plainRow("importPreviewDupCount", QStringLiteral("疑似重复账单"),
                                          QString::number(*pack.dupCount) + tiao + QStringLiteral("，默认不导入"), true, {})));
    // What the file holds that no bill was made of, each said once.
    const auto leftOutRow = [&](const char *name, const std::optional<int> &count, const QString &text) {
        // The sentence carries the number itself through %1, so the value on the right stays
        // empty.
        if (count.value_or(0) > 0)
            column->addWidget(padded(plainRow(name, text.arg(*count), QString(), false, {})));
    };
    leftOutRow("importPreviewOpeningCount", pack.openingCount,
               QStringLiteral("期初余额 %1 条未导入（导入不改变账户余额）"));
    leftOutRow("importPreviewInvestCount", pack.investCount, QStringLiteral("投资账户的 %1 条记录未导入"));
    leftOutRow("importPreviewZeroCount", pack.zeroCount, QStringLiteral("金额为 0 的 %1 条记录未导入"));

    if (!pack.billList.isEmpty()) {
        const int shown = int(pack.billList.size());
        // If the pack gives no total, the number of bills sent stands in for it. Both arguments
        // are then equal and the hint does not speak of a shorter list.
        auto *header = buildCommonGroup(
            S::bill_list_title(), QString(),
            {.hint = billCountHint(pack.count.value_or(shown), shown),
             .titleTextStyle = ThemeManager::current().textTheme.bodyMedium.withWeight(700)});
        header->setObjectName(QStringLiteral("importPreviewBillHeader"));
        column->addWidget(padded(header));
        for (const ImportBill &bill : pack.billList) {
            // All bill rows share one object name, which is how billRows() collects them. The
            // switch row of a duplicate follows directly under its bill, under a name of its own,
            // so it is not counted among them.
            QWidget *billRow = buildImportBillItemRow(bill);
            billRow->setObjectName(QStringLiteral("importPreviewBillRow"));
            column->addWidget(padded(billRow));
            if (bill.duplicate)
                column->addWidget(padded(duplicateRow(bill)));
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    return scroll;
}

QWidget *ImportPreviewPage::buildBar()
{
    auto *bar = new DecisionBar;
    bar->setObjectName(QStringLiteral("importPreviewBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(12, 12, 12, DeviceUtils::isPCDevice() ? 12 : 0);
    column->setSpacing(8);
    // While a large import is kept: what the server is doing and how long it has been at it.
    m_progress = new StyledLabel(QString(), [] { return buildHintTextStyle(); });
    m_progress->setObjectName(QStringLiteral("importPreviewProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setWordWrap(true);
    m_progress->hide();
    column->addWidget(m_progress);
    // Only the interval and the connection are set here; confirmResult starts the timer when a
    // keep begins and stops it when the answer comes. One tick a second matches the whole seconds
    // the text shows.
    m_progressTicks.setInterval(1000);
    connect(&m_progressTicks, &QTimer::timeout, this, &ImportPreviewPage::showProgress);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    column->addLayout(row);
    m_cancel = new ProcessButton(
        S::import_preview_btn_cancel(), [this] { confirmResult(false); },
        {.bgColor = ThemeManager::current().cardColor, .textColor = ThemeManager::current().hintColor});
    m_cancel->setObjectName(QStringLiteral("importPreviewCancel"));
    m_confirm = new ProcessButton(S::import_preview_btn_confirm(), [this] { confirmResult(true); });
    m_confirm->setObjectName(QStringLiteral("importPreviewConfirm"));
    row->addWidget(m_cancel, 1);
    row->addWidget(m_confirm, 1);
    return bar;
}

// Under a bill that looks stored already: the mark and the switch that keeps it all the same.
QWidget *ImportPreviewPage::duplicateRow(const ImportBill &bill)
{
    const qint64 id = bill.id.value_or(0);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("importPreviewDupRow"));
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 2, 16, 8);
    layout->setSpacing(8);
    auto *mark = new StyledLabel(QStringLiteral("与已有账单重复"), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodySmall.withColor(t.errorColor);
    });
    mark->setObjectName(QStringLiteral("importPreviewDupMark"));
    layout->addWidget(mark, 1);
    auto *keepLabel = new StyledLabel(QStringLiteral("仍然导入"), [] { return buildHintTextStyle(); });
    layout->addWidget(keepLabel);
    auto *keep = new PNSwitchWidget(false, [this, id](bool value) {
        // Once a decision runs, its ids have been copied out of the set, so a later switch must
        // not alter it any more.
        if (m_decision != Idle)
            return;
        if (value)
            m_keptDuplicates.insert(id);
        else
            m_keptDuplicates.remove(id);
        // The set holds an id once, while several rows may carry it. All switches with that id are
        // therefore brought to the same value, so that none shows a choice the set does not hold.
        for (auto *other : findChildren<PNSwitchWidget *>(QStringLiteral("importPreviewKeepDup")))
            if (other->property("billId").toLongLong() == id)
                other->setValue(value);
    });
    keep->setObjectName(QStringLiteral("importPreviewKeepDup"));
    keep->setAccessibleName(QStringLiteral("仍然导入"));
    // The loop in the handler finds the switches of one bill by this property; without it they
    // would compare as id 0.
    keep->setProperty("billId", id);
    // Lets the switch be reached with the Tab key as well as by a click.
    keep->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(keep);
    return row;
}

void ImportPreviewPage::showNames(const QString &title, const QStringList &names)
{
    // The callback does nothing on purpose of the list: the names are there to be read, not
    // chosen.
    auto *sheet = new SimpleOptionListSheet(names, title, [](int, const QString &) {});
    sheet->setObjectName(QStringLiteral("importPreviewNamesSheet"));
    showSheet(this, sheet);
}

QCoro::Task<> ImportPreviewPage::confirmResult(bool keep)
{
    // One decision at a time: a second tap on either button is ignored.
    if (m_decision != Idle || !m_pack)
        co_return;
    // Set before the first co_await, so a tap arriving while the request is under way finds a
    // state other than Idle and is turned away.
    m_decision = keep ? Keeping : Cancelling;
    (keep ? m_confirm : m_cancel)->setLoading(true);
    QPointer<ImportPreviewPage> guard(this);
    // The user, the pack id and the kept ids are copied into locals, which live in the coroutine's
    // frame and outlast the page if it is destroyed during the wait.
    const QString uid = AccountManager::instance().userId();
    const qint64 packId = m_pack->id.value_or(0);
    QList<qint64> kept = m_keptDuplicates.values();
    // A QSet gives its values in no fixed order; sorting makes the same choice always produce the
    // same list.
    std::sort(kept.begin(), kept.end());
    // Named before the co_await: this compiler destroys a conditional's temporaries inside a
    // co_await expression twice.
    const QList<qint64> keptSent = keep ? kept : QList<qint64>();
    // The server stores every bill of the pack (the preview may show fewer) but those that look
    // stored already, unless the user switched them on.
    const int billCount =
        m_pack->count.value_or(int(m_pack->billList.size())) - m_pack->dupCount.value_or(0) + int(keptSent.size());
    // For a pack of 120 bills with 5 duplicates, 2 of them switched on, billCount is 120 - 5 + 2 =
    // 117. That number appears in the progress line and in the closing toast.
    APIResult result;
    if (keep) {
        // A large file takes the server a while: the page tells how long it has waited, and
        // waits on while the server works (a try that times out is made again and gets the
        // answer the pack was kept with).
        m_keepCount = billCount;
        // A second try after a failure starts afresh: the flag and the clock are reset, so the
        // line does not carry on from the earlier wait. The text is set before the label is shown,
        // as the first tick comes only a second later.
        m_stillWaiting = false;
        m_waited.start();
        showProgress();
        m_progress->show();
        m_progressTicks.start();
        // Named before the co_await, as every argument of one here: this compiler may destroy a
        // temporary inside a co_await expression twice.
        const std::function<void(int)> stillWaiting = [guard](int) {
            // The API may report while the page is already gone, so the callback holds the guarded
            // pointer and not the page. The text changes at once rather than at the next tick.
            if (guard) {
                guard->m_stillWaiting = true;
                guard->showProgress();
            }
        };
        result = co_await ImportAPI::keep(uid, packId, keptSent, stillWaiting);
        // The progress line is taken down before the result is looked at, so success and failure
        // both leave it hidden.
        if (guard) {
            m_progressTicks.stop();
            m_progress->hide();
        }
    } else {
        // The list of kept ids is empty on this path, because keep is false.
        result = co_await ImportAPI::confirmResult(uid, packId, keep, keptSent);
    }
    if (result.isSuccess()) {
        // The server has decided: its categories are saved and the lists reload, also when the
        // page was closed meanwhile.
        if (const ImportResult *answer = result.dataAs<ImportResult>(); answer && !answer->cates.isEmpty()) {
            // A failed save of the categories is logged and nothing more. The server has already
            // carried out the decision, so the steps below still follow.
            DbError error;
            if (!CategoryDao().saveAll(answer->cates, &error))
                qWarning().noquote() << "========== import: the new categories were not saved:" << error.message();
        }
        if (keep) {
            // The import may have made accounts: the account list asks the server at its next
            // opening too, when it is not open now to take the event.
            KV::removeUser(ThrottleKeys::assetList);
            EventBus::instance().sendEvent(QString::fromLatin1(Events::billMainRefreshForce));
            EventBus::instance().sendEvent(QString::fromLatin1(Events::assetRefreshForce));
            toast(QStringLiteral("已导入 %1 条账单").arg(billCount));
        }
        // The route is closed only while the page exists and is still started; if the user has
        // left it meanwhile, there is nothing to close.
        if (guard && isStateStarted())
            closeRoute(this);
        co_return;
    }
    if (!guard)
        co_return;
    // The call failed: with the state idle again, the buttons and switches answer once more and
    // the user can repeat the decision. The kept ids are untouched. Both buttons are reset, so it
    // does not matter which one was loading.
    m_decision = Idle;
    m_confirm->setLoading(false);
    m_cancel->setLoading(false);
}

void ImportPreviewPage::showProgress()
{
    // Whole seconds, rounded down: 3400 ms gives 3. During the first second the value is 0 and the
    // waiting time is left out. A clock that was never started is not asked, as its elapsed time
    // would be undefined.
    const qint64 seconds = m_waited.isValid() ? m_waited.elapsed() / 1000 : 0;
    QString text = m_stillWaiting ? QStringLiteral("服务器仍在导入 %1 条账单，请稍候").arg(m_keepCount)
                                  : QStringLiteral("正在导入 %1 条账单").arg(m_keepCount);
    if (seconds > 0)
        text += QStringLiteral("（已等待 %1 秒）").arg(seconds);
    m_progress->setText(text);
}
