/*
 * Lets the user pick a book and two days, and then has the bills of that period removed on the
 * server and on the device. The choices are kept in three optionals that the pickers fill and
 * updateTexts shows. The button checks them, asks for the confirmation code and starts a
 * coroutine, which calls the server first and touches the local database only after its success.
 * Callbacks and the coroutine hold guarded pointers, because the page can be closed while a sheet
 * or a request is still open.
 */
#include "ui/book/clear_book_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_clear.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/book/book_danger_page.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/date_picker.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace {
QString userId()
{
    return AccountManager::instance().userId();
}

// The value at a row's end followed by an arrow.
QWidget *valueWithArrow(QLabel *value)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(value);
    row->addWidget(new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().hintColor; }));
    return box;
}
} // namespace

// A book the user does not own is dropped here without a message: the row starts empty and the
// user has to choose one.
ClearBookPage::ClearBookPage(std::optional<Book> book, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clearBookPage"));
    if (book && book->isBookOwner(userId()))
        m_book = std::move(book);
    QVBoxLayout *column = BookDangerPage::begin(this, S::book_clear_title());
    m_bookText = BookDangerPage::valueLabel();
    m_bookText->setObjectName(QStringLiteral("clearBookName"));
    m_bookRow = new OptionItem(S::title_clear_book(),
                               {.onTap = [this] { _chooseBook(); }, .trailingWidget = valueWithArrow(m_bookText)});
    m_bookRow->setObjectName(QStringLiteral("clearBookRow"));
    column->addWidget(m_bookRow);
    m_startText = BookDangerPage::valueLabel();
    m_startText->setObjectName(QStringLiteral("clearStartText"));
    m_startRow = new OptionItem(S::title_clear_book_start(), {.onTap = [this] { _showDatePicker(true); },
                                                              .trailingWidget = valueWithArrow(m_startText)});
    m_startRow->setObjectName(QStringLiteral("clearStartRow"));
    column->addWidget(m_startRow);
    m_endText = BookDangerPage::valueLabel();
    m_endText->setObjectName(QStringLiteral("clearEndText"));
    m_endRow = new OptionItem(S::title_clear_book_end(), {.onTap = [this] { _showDatePicker(false); },
                                                          .trailingWidget = valueWithArrow(m_endText)});
    m_endRow->setObjectName(QStringLiteral("clearEndRow"));
    column->addWidget(m_endRow);

    m_button = BookDangerPage::finish(this, column, QStringLiteral("clearBook"), S::clear_book_tips(),
                                      S::start_clear_book(), [this] { _showConfirmDialog(); });
    // Comes last because it writes to all three labels, which must exist by then.
    updateTexts();
}

// Shows the three choices again from the members; a missing one becomes an empty text. Callers
// change the members first and then call this.
void ClearBookPage::updateTexts()
{
    m_bookText->setText(m_book ? m_book->name.value_or(QString()) : QString());
    m_startText->setText(m_start ? format2Date(*m_start) : QString());
    m_endText->setText(m_end ? format2Date(*m_end) : QString());
}

void ClearBookPage::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setLoading(busy);
}

// The callback is built before the sheet it has to close exists, so both share a holder that is
// filled after construction. The holder and the page are checked separately, since either may be
// gone when a book is picked.
void ClearBookPage::_chooseBook()
{
    auto sheet = std::make_shared<QPointer<ChooseBookSheet>>();
    QPointer<ClearBookPage> guard(this);
    auto *chooser = new ChooseBookSheet(
        [guard, sheet](const Book &book) {
            if (*sheet)
                closeRoute(*sheet);
            if (!guard)
                return;
            guard->m_book = book;
            guard->updateTexts();
        },
        S::title_choose_book_to_clear(), -1, m_book ? m_book->bookid : std::nullopt);
    *sheet = chooser;
    showSheet(this, chooser);
}

// Opens the picker for the start or the end day. The flag travels with the confirm callback, so
// _onDatePicked knows which member to set.
void ClearBookPage::_showDatePicker(bool start)
{
    const std::optional<QDate> &current = start ? m_start : m_end;
    const QDateTime now = Clock::now();
    auto sheet = std::make_shared<QPointer<QWidget>>();
    QPointer<ClearBookPage> guard(this);
    DatePickerOptions options;
    // The picker works with a date and a time, while the page keeps just days: a stored day is
    // joined with the present time of day, and without one the picker opens at now. On confirming,
    // the time is dropped again.
    options.initialDate = current ? Clock::localDateTime(*current, now.time()) : now;
    options.showQuickDays = true;
    options.onConfirm = [guard, sheet, start](const QDateTime &picked) {
        if (*sheet)
            closeRoute(*sheet);
        if (guard)
            guard->_onDatePicked(start, picked.date());
    };
    options.onCancel = [sheet] {
        if (*sheet)
            closeRoute(*sheet);
    };
    auto *picker = new DatePickerWidget(options);
    picker->setObjectName(QStringLiteral("clearDatePicker"));
    *sheet = picker;
    showSheet(this, picker);
}

// Each day is checked against the other one, which may still be unset. With a start of 5 May,
// picking 3 May as the end shows the message and leaves the earlier end, or none, in place.
void ClearBookPage::_onDatePicked(bool start, const QDate &day)
{
    const bool accepted = start ? BookClear::acceptsStart(day, m_end) : BookClear::acceptsEnd(m_start, day);
    if (!accepted) {
        toast(S::error_end_date_before_start_date());
    } else if (start) {
        m_start = day;
    } else {
        m_end = day;
    }
    updateTexts();
}

// Checks everything that can be refused on the device before the user has to type a code.
void ClearBookPage::_showConfirmDialog()
{
    if (m_busy)
        return;
    const QString refusal = BookClear::refusal(m_book, userId(), m_start, m_end);
    // A null string means no objection. The test is for null and not for emptiness, so a refusal
    // with an empty text would still stop here.
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    QPointer<ClearBookPage> guard(this);
    showConfirmCodeDialog(this, [guard] {
        if (guard)
            guard->_startClear();
    });
}

// Runs after the code was confirmed. It tests the state again, as it relies on the three optionals
// being set and on no other clearing being under way.
QCoro::Task<> ClearBookPage::_startClear()
{
    if (m_busy || !m_book || !m_start || !m_end)
        co_return;
    QPointer<ClearBookPage> guard(this);
    setBusy(true);
    // User, book and period are copied into locals before the request. The deletion on the device
    // then covers exactly what the server was asked to clear, even if the page has gone or its
    // choices have changed by the time the answer arrives.
    const QString uid = userId();
    const qint64 bookId = m_book->bookid.value_or(Book::DEFAULT_BOOK_ID);
    const BookClear::Period period = BookClear::period(*m_start, *m_end);
    const APIResult result = co_await BookAPI::clearBook(uid, bookId, period.start, period.end);
    if (!result.isSuccess()) {
        if (guard)
            setBusy(false); // the request layer has told why; the user may try again
        co_return;
    }
    // The server cleared the period: the device follows, also when the page closed meanwhile.
    // The end second is included by the deletion itself.
    DbError error;
    // From here to the guard below no member of the page may be used, since the page may no longer
    // exist.
    BillDao().clearBook(uid, bookId, period.start, period.end, &error);
    if (error)
        qWarning().noquote() << "========= the cleared bills could not be deleted on the device";
    // Sent also when the local deletion failed; that failure is just logged and does not keep the
    // page open.
    eventBus().sendEvent(QLatin1String(Events::billMainRefreshLocal));
    if (guard)
        closeRoute(this);
}
