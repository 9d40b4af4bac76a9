#include "ui/book/delete_book_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_clear.h"
#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

DeleteBookPage::DeleteBookPage(Book book, QWidget *parent) : QWidget(parent), m_book(std::move(book))
{
    setObjectName(QStringLiteral("deleteBookPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::title_book_delete()));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    auto *name = new StyledLabel(m_book.name.value_or(QString()), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
    name->setObjectName(QStringLiteral("deleteBookName"));
    auto *row = new OptionItem(S::book_delete_name(), {.trailingWidget = name});
    row->setObjectName(QStringLiteral("deleteBookRow"));
    column->addWidget(row);

    auto *warning = new StyledLabel(S::book_delete_alert(), [] { return buildHintTextStyle(); });
    warning->setObjectName(QStringLiteral("deleteBookWarning"));
    warning->setWordWrap(true);
    warning->setContentsMargins(16, 16, 16, 0);
    column->addWidget(warning);

    m_button = new ProcessButton(S::book_delete_confirm(), [this] { _showConfirmDialog(); },
                                 {.bgColor = ThemeManager::current().scheme.error});
    m_button->setObjectName(QStringLiteral("deleteBookButton"));
    auto *buttonBox = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(16, 32, 16, 24);
    buttonLayout->addWidget(m_button);
    column->addWidget(buttonBox);
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(body, true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);

    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().scaffoldBackgroundColor);
        setPalette(palette);
    });
}

void DeleteBookPage::setBusy(bool busy)
{
    m_busy = busy;
    m_button->setLoading(busy);
}

void DeleteBookPage::_showConfirmDialog()
{
    if (m_busy)
        return;
    QPointer<DeleteBookPage> guard(this);
    showConfirmCodeDialog(this, [guard] {
        if (guard)
            guard->_startDelete();
    });
}

QCoro::Task<> DeleteBookPage::_startDelete()
{
    if (m_busy)
        co_return;
    QPointer<DeleteBookPage> guard(this);
    setBusy(true);
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    const APIResult result = co_await BookAPI::deleteById(AccountManager::instance().userId(), bookId);
    if (!result.isSuccess()) {
        if (guard)
            setBusy(false); // the request layer has told why; the user may try again
        co_return;
    }
    // The server deleted the book: the device follows, also when the page closed meanwhile.
    if (!BookClear::removeFromDevice(bookId))
        qWarning().noquote() << "========= the deleted book could not be removed from the device";
    BookManager::instance().deleteBook(bookId);
    if (guard)
        closeRoute(this);
}
