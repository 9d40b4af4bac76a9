/*
 * Fills a list with the stored banks, replaces them with the server's when they are absent or
 * stale, and narrows them as the user types. Database, network and search results all pass through
 * withFeedbackRow, so the list ends the same way whatever its source. Both loads write m_allBanks,
 * and clearing the search field reads it back without a query. Code that waits, for the network or
 * for the typing delay, must check that the sheet still exists and is shown before it touches a
 * member.
 */
#include "ui/asset/submit/choose_bank_sheet.h"

#include "core/db/bank_dao.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

namespace {
// The function-local static is built on first use, so a registration made early at start-up does
// not depend on the order in which globals are initialised. An empty function means that no page
// is registered.
ChooseBankSheetWidget::FeedbackPage &feedbackFactory()
{
    static ChooseBankSheetWidget::FeedbackPage factory;
    return factory;
}

// Forces plain text because QLabel otherwise detects rich text by itself, and a name containing
// markup characters would be rendered instead of shown as written.
QLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// ---- the search field ---------------------------------------------------------------------------

SearchBankInputWidget::SearchBankInputWidget(QLineEdit *field, std::function<void(const QString &)> onChanged,
                                             QWidget *parent)
    : QWidget(parent), m_field(field)
{
    setObjectName(QStringLiteral("pnSearchBankInput"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    row->addWidget(new PNIconView(PNIcons::search(), 20, [] { return ThemeManager::current().hintColor; }), 0,
                   Qt::AlignVCenter);
    // The field arrives without a parent from buildHeader. Adopting it ties its lifetime to this
    // widget, so pointers to it elsewhere hold only as long as the header does.
    m_field->setParent(this);
    m_field->setFrame(false);
    m_field->setMaxLength(kMaxLength);
    m_field->setPlaceholderText(S::common_search());
    m_field->setObjectName(QStringLiteral("pnSearchBankField"));
    m_field->setMinimumHeight(36);
    // The colours are looked up inside the callback, so each run uses the theme in force at that
    // moment rather than the one at construction.
    onThemeChanged(m_field, [field = m_field] {
        const ThemeData &t = ThemeManager::current();
        field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; %1 }")
                                 .arg(t.textTheme.bodyMedium.withColor(t.scheme.secondary).css()));
    });
    row->addWidget(m_field, 1);
    // Focus changes happen in the field while the underline is painted by this widget. Without the
    // filter the line would keep its old height and colour until some other repaint.
    m_field->installEventFilter(this);
    if (onChanged)
        connect(m_field, &QLineEdit::textChanged, this, [onChanged](const QString &text) { onChanged(text); });
}

void SearchBankInputWidget::paintEvent(QPaintEvent *)
{
    // The underline: 1 high in the accent colour while focused, else 0.5 in the divider colour.
    const ThemeData &t = ThemeManager::current();
    const bool focused = m_field->hasFocus();
    const qreal height = focused ? 1.0 : 0.5;
    QPainter p(this);
    // The strip is anchored to the bottom edge and inset by 16 on each side, like the row's
    // margins. In a widget 44 high it starts at 43 when focused and at 43.5 when not.
    p.fillRect(QRectF(16, this->height() - height, width() - 32, height),
               focused ? t.scheme.secondary : t.dividerColor);
}

bool SearchBankInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

// ---- the sheet ----------------------------------------------------------------------------------

ChooseBankSheetWidget::ChooseBankSheetWidget(ChooseCallback onChoose, QWidget *parent)
    : AbsListSheetState<std::optional<Bank>>({.title = S::title_choose_bank()}, parent), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("pnChooseBankSheet"));
}

void ChooseBankSheetWidget::setFeedbackPage(FeedbackPage factory)
{
    feedbackFactory() = std::move(factory);
}

QWidget *ChooseBankSheetWidget::buildHeader()
{
    // The field is made before its wrapper so that m_searchField is set once the header exists.
    // The task returned by search is dropped on purpose: a QCoro task starts at once and runs on
    // without being awaited.
    m_searchField = new QLineEdit;
    return new SearchBankInputWidget(m_searchField, [this](const QString &text) { search(text); });
}

QList<std::optional<Bank>> ChooseBankSheetWidget::withFeedbackRow(const QList<Bank> &banks)
{
    // Each bank becomes a filled optional, so an empty entry can only be the feedback row. Three
    // banks give four rows on a phone and three on a desktop; a search without hits gives one row
    // or none.
    QList<std::optional<Bank>> rows(banks.begin(), banks.end());
    if (!DeviceUtils::isPCDevice())
        rows << std::nullopt;
    return rows;
}

QCoro::Task<std::optional<QList<std::optional<Bank>>>> ChooseBankSheetWidget::loadFromDB()
{
    // An empty table still yields a list, not nullopt, which leaves it to needRefresh to notice
    // that there are no banks.
    m_allBanks = BankDao().listAll();
    co_return withFeedbackRow(m_allBanks);
}

QCoro::Task<bool> ChooseBankSheetWidget::needRefresh(QList<std::optional<Bank>> localRows)
{
    // The feedback row is no bank: with none stored the server is asked.
    const bool hasBanks = std::any_of(localRows.begin(), localRows.end(), [](const auto &row) { return bool(row); });
    co_return !hasBanks || isExpired(ThrottleKeys::banks, ThrottleIntervals::banks);
}

QCoro::Task<std::optional<QList<std::optional<Bank>>>> ChooseBankSheetWidget::loadFromAPI()
{
    // The sheet may be destroyed while the request is under way, and the coroutine resumes
    // regardless. The guard has to be tested before isShown(), since that call already needs a
    // living object.
    QPointer guard(this);
    const APIResult result = co_await AssetAPI::bankList();
    if (!guard || !isShown() || !result.isSuccess())
        co_return std::nullopt;
    const QList<Bank> *banks = result.dataAs<QList<Bank>>();
    if (!banks)
        co_return std::nullopt;
    // Reached only after a successful answer that holds a list. A failed request leaves the key as
    // it was, so an expired key stays expired and the next refresh check asks again.
    recordExpire(ThrottleKeys::banks);
    // Taken from the answer, not read back from the database, so a failed save is merely logged
    // and this sheet still shows the new banks.
    m_allBanks = *banks;
    DbError error;
    if (!BankDao().replaceAll({}, {}, *banks, true, &error))
        qWarning().noquote() << QStringLiteral("======= 银行列表保存失败 ") + error.message();
    co_return withFeedbackRow(m_allBanks);
}

// Takes the text by value because the coroutine outlives the signal's argument. Each call draws a
// new stamp and goes on only if it is still the latest after the wait. Keystrokes at 0, 100 and
// 250 ms draw stamps 1, 2 and 3; the first two wake at about 300 and 400 ms, find 3 and stop, and
// only the third queries, at about 550 ms.
QCoro::Task<> ChooseBankSheetWidget::search(QString text)
{
    const quint64 stamp = ++m_searchStamp;
    QPointer guard(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(kSearchDelayMs));
    // Overtaken by a later keystroke, or the sheet is gone: nothing changes.
    if (!guard || !isShown() || stamp != m_searchStamp)
        co_return;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        onGetData(withFeedbackRow(m_allBanks));
        co_return;
    }
    DbError error;
    const QList<Bank> found = BankDao().search(trimmed, &error);
    // A failed query keeps the rows on screen; showing its result would look like a search without
    // hits.
    if (error)
        co_return;
    onGetData(withFeedbackRow(found));
}

QWidget *ChooseBankSheetWidget::buildItem(const std::optional<Bank> &row, int)
{
    if (!row) {
        auto *feedback = new PNInkWell;
        feedback->setObjectName(QStringLiteral("pnBankFeedbackRow"));
        feedback->setMinimumHeight(48);
        auto *layout = new QHBoxLayout(feedback);
        layout->setContentsMargins(16, 8, 16, 8);
        QLabel *label = plainLabel(S::search_bank_empty_hint(), [] { return buildHintTextStyle(); });
        QFont font = label->font();
        font.setUnderline(true); // kept when the look changes: the style starts from this font
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        feedback->setAccessibleName(S::search_bank_empty_hint());
        feedback->setOnTap([this] {
            // The factory is looked up at the tap, so a registration made or removed after the row
            // was built still counts.
            if (feedbackFactory())
                gotoPage(this, feedbackFactory()(QString::fromUtf8(BuildSettings::bankFeedbackSiteUrl),
                                                 S::title_bank_feedback(),
                                                 QString::fromUtf8(BuildSettings::bankFeedbackPostUrl)));
        });
        return feedback;
    }
    // The tap handler outlives the row reference, so it captures this copy.
    const Bank bank = *row;
    auto *item = new PNInkWell;
    item->setObjectName(QStringLiteral("pnBankRow"));
    item->setMinimumHeight(56);
    item->setAccessibleName(bank.name.value_or(QString()));
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(new AssetIconWidget(bank.icon.value_or(QString())), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name =
        plainLabel(bank.name.value_or(QString()), [] { return ThemeManager::current().textTheme.bodyMedium; });
    name->setObjectName(QStringLiteral("pnBankName"));
    texts->addWidget(name);
    // An empty name counts as missing. With name2 empty and name3 "X" the second line reads "X";
    // with both missing no second label is made and the name stands alone.
    const QString other = bank.name2 && !bank.name2->isEmpty()   ? *bank.name2
                          : bank.name3 && !bank.name3->isEmpty() ? *bank.name3
                                                                 : QString();
    if (!other.isEmpty()) {
        QLabel *second = plainLabel(other, [] { return buildHintTextStyle(); });
        second->setObjectName(QStringLiteral("pnBankOtherName"));
        texts->addWidget(second);
    }
    layout->addLayout(texts, 1);
    item->setOnTap([this, bank] {
        if (m_onChoose)
            m_onChoose(bank);
    });
    return item;
}
