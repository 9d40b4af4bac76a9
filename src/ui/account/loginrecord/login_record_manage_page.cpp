/*
 * Shows the account's login records and lets the user delete those of other logins. The page opens
 * on a spinner; once its state has started it loads the records, stores them and rebuilds the rows
 * from them. A delete button leads through a confirmation to the server request, and only after
 * its success is the record dropped from the stored list and the list redrawn. Both requests are
 * coroutines, so the page may be gone when they resume, and they check for that before touching a
 * member.
 */
#include "ui/account/loginrecord/login_record_manage_page.h"

#include "core/account/account_manager.h"
#include "core/i18n/s.h"
#include "core/network/api/account_api.h"
#include "core/utils/date_utils.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/tips_sheets.h"

#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The list layout is created on m_list, so the class must declare m_list before m_listLayout:
// members are initialised in declaration order, whatever the order written here.
LoginRecordManagePage::LoginRecordManagePage(QWidget *parent)
    : QWidget(parent), m_stack(new QStackedWidget), m_list(new QWidget), m_listLayout(new QVBoxLayout(m_list))
{
    setObjectName(QStringLiteral("loginRecordManagePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_tipsAction = PNAppBar::buildSimpleBarAction([this] { showTips(); }, {.title = S::common_shuoming()});
    m_tipsAction->setObjectName(QStringLiteral("loginRecordTipsAction"));
    layout->addWidget(
        AppTheme::buildAppBar(S::login_record_manage(), {.actions = {m_tipsAction}, .tapScrollToTop = true}));

    auto *spinnerBox = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = new PNActivityIndicator;
    m_spinner->setObjectName(QStringLiteral("loginRecordSpinner"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // Added first, so the spinner has index 0 and the scroll area below gets 1; isSpinnerShown()
    // and redraw() rely on these numbers.
    m_stack->addWidget(spinnerBox);

    m_list->setObjectName(QStringLiteral("loginRecordList"));
    m_listLayout->setContentsMargins(0, 0, 0, 12);
    m_listLayout->setSpacing(0);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([this] { return m_list; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);
}

LoginRecordManagePage::~LoginRecordManagePage() = default;

bool LoginRecordManagePage::isSpinnerShown() const
{
    // isVisible() is also false while the page itself is not on screen, so the stack index alone
    // does not decide.
    return m_stack->currentIndex() == 0 && m_spinner->isVisible();
}

QList<QWidget *> LoginRecordManagePage::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        // widget() is null for the closing stretch, hence the check before the name is read.
        QWidget *widget = m_listLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QStringLiteral("loginRecordRow"))
            out << widget;
    }
    return out;
}

// The timer has the page as its context, so the load is not started if the page is destroyed
// first.
void LoginRecordManagePage::onStateStarted()
{
    // After the first frame.
    QTimer::singleShot(0, this, [this] { load(); });
}

QCoro::Task<> LoginRecordManagePage::load()
{
    QPointer guard(this);
    // Numbers the requests so that only the latest may store its result: if a second load starts
    // while the first waits, the counter is 2 and the answer of load 1 is dropped.
    const int generation = ++m_loadGeneration;
    const APIResult result = co_await AccountAPI::getLoginRecords(AccountManager::instance().userId());
    // The guard must be tested first, because the other two conditions read the page, which may
    // have been deleted during the wait.
    if (!guard || generation != m_loadGeneration || !isStateStarted())
        co_return;
    // The pointer refers into result, so the list is copied into m_records before the coroutine
    // ends.
    const auto *list = result.dataAs<QList<LoginRecord>>();
    if (!result.isSuccess() || !list)
        co_return; // the request layer has told why; what is shown stays
    m_records = *list;
    redraw();
}

void LoginRecordManagePage::redraw()
{
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater() leaves the old row alive until the event loop gets to it. Clearing its
            // name and hiding it keep it from being found as a row or seen beside the new ones in
            // the meantime.
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting a layout item does not delete
        // its widget.
        delete item;
    }
    // Tests whether a list has been stored, not whether it holds anything: an empty list shows the
    // list page without rows, not the spinner.
    m_stack->setCurrentIndex(m_records ? 1 : 0);
    if (!m_records)
        return;
    for (const LoginRecord &record : std::as_const(*m_records)) {
        QWidget *trailing = nullptr;
        if (record.isCurrentLogin()) {
            auto *current = new StyledLabel(S::login_record_current(),
                                            [] { return ThemeManager::current().textTheme.bodySmall; });
            current->setObjectName(QStringLiteral("loginRecordCurrent"));
            trailing = current;
        } else {
            // The button's handler keeps its own copy of the record and a guarded pointer, so it
            // depends neither on m_records staying unchanged nor on the page still existing.
            QPointer<LoginRecordManagePage> self(this);
            auto *remove = PNAlertButton::createSmall(S::common_delete(), [self, record] {
                if (self)
                    self->confirmRemove(record);
            });
            remove->setObjectName(QStringLiteral("loginRecordDelete"));
            trailing = remove;
        }
        auto *tile = new PNListTile({.title = record.name.value_or(QString()),
                                     .subtitle = record.time ? time2DateTimeNoSecond(*record.time) : QString(),
                                     .trailing = trailing,
                                     .shape = buildOptionBg()});
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("loginRecordRow"));
        // A record without an id leaves the property invalid, which can be told apart from a real
        // id.
        box->setProperty("recordId", record.id ? QVariant(*record.id) : QVariant());
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(12, 12, 12, 0);
        boxLayout->addWidget(tile);
        m_listLayout->addWidget(box);
    }
    // Keeps a few rows at the top of the page. The next redraw takes the stretch out with the
    // rows, so stretches do not pile up.
    m_listLayout->addStretch(1);
}

void LoginRecordManagePage::showTips()
{
    const QList<TileItem> items{
        {S::login_record_tips_delete(), S::login_record_tips_delete_hint(), QString()},
        {S::login_record_tips_reset(), S::login_record_tips_reset_hint(), QString()},
        {S::login_record_tips_repeat(), S::login_record_tips_repeat_hint(), QString()},
    };
    auto *sheet = new TileTipsListSheet(S::common_shuoming(), items, {});
    sheet->setObjectName(QStringLiteral("loginRecordTips"));
    showSheet(this, sheet);
}

void LoginRecordManagePage::confirmRemove(const LoginRecord &record)
{
    // The dialog may still answer after the page is gone; the callback then does nothing.
    QPointer<LoginRecordManagePage> self(this);
    showDialogReact(this, S::common_delete(), S::login_record_delete_confirm_msg(),
                    {.confirmCallback =
                         [self, record] {
                             if (self)
                                 self->_remove(record);
                         },
                     .themeColor = ThemeManager::current().scheme.error});
}

// Takes the record by value, since the coroutine's own copy has to last through the wait, beyond
// the dialog callback that passed it in.
QCoro::Task<> LoginRecordManagePage::_remove(LoginRecord record)
{
    if (record.isCurrentLogin() || !record.id)
        co_return; // this device's login is not removed here
    QPointer guard(this);
    const APIResult result = co_await AccountAPI::removeLoginRecord(AccountManager::instance().userId(), *record.id,
                                                                    record.deviceid.value_or(QString()));
    if (!guard || !result.isSuccess() || !m_records)
        co_return;
    // The id is known to be set here, so records without one never match and stay in the list.
    m_records->removeIf([&record](const LoginRecord &r) { return r.id == record.id; });
    redraw();
}

void LoginRecordManagePage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}
