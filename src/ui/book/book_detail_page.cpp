/*
 * Shows one book's settings and members as a flat list of rows that is thrown away and built again
 * from m_book and m_members whenever either changes. Taps first ask BookRights, then open a page,
 * sheet or dialog, or change the book. Members arrive through the presenter, which the refresh
 * indicator drives, and end in onGetMembers. Work that waits for the server runs in coroutines
 * that may outlive the page, so they hold a QPointer to it and copies of what they need. Other
 * parts of the program learn of changes through the event bus.
 */
#include "ui/book/book_detail_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_clear.h"
#include "core/book/book_manager.h"
#include "core/book/book_rights.h"
#include "core/config/api_configs.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/book/book_invite_code_sheet.h"
#include "ui/book/book_submit_page.h"
#include "ui/book/clear_book_page.h"
#include "ui/book/delete_book_page.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A function-local static is created on first use, so a registration at the start does not depend
// on the order in which source files initialise their globals. It is empty until
// setCategoryManagePage assigns through the returned reference.
BookDetailPage::CategoryPageFactory &categoryPageFactory()
{
    static BookDetailPage::CategoryPageFactory factory;
    return factory;
}

QString currentUserId()
{
    return AccountManager::instance().userId();
}

int avatarSize()
{
    return DeviceUtils::isIpad() ? 56 : 42;
}

QWidget *arrow()
{
    return new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().hintColor; });
}

QColor avatarBackground()
{
    return QColor(0xEE, 0xEE, 0xEE);
}

QColor inviteGrey()
{
    return QColor(0x9E, 0x9E, 0x9E);
}

// A member's picture in a circle on a light grey ground.
class MemberAvatar : public QWidget
{
public:
    MemberAvatar(const QString &address, int size, QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(size, size);
        // The picture is requested for the size Responsive gives in pixels, rounded because QSize
        // holds whole numbers, while the widget itself keeps the logical size.
        const int pixels = qRound(Responsive::getPixelSize(this, size));
        m_picture.load(this, address, QSize(pixels, pixels));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        p.fillPath(circle, avatarBackground());
        // Set after the ground is filled, so that whatever follows, picture or person sign, is cut
        // to the circle.
        p.setClipPath(circle);
        // While the picture is neither there nor failed, only the grey ground shows; the person
        // sign is kept for a failure.
        if (!m_picture.hasImage()) {
            if (m_picture.isFailed())
                paintPersonSign(p, QRectF(rect()), placeholderColor());
            return;
        }
        const QImage &image = m_picture.image();
        // Scales the picture to cover the whole widget and centres it, so the longer side is
        // cropped instead of leaving gaps. A 200x100 picture in a 42 square becomes 84x42 and
        // starts at x = (42 - 84) / 2 = -21, which cuts 21 from each side.
        const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, image);
    }

private:
    ViewPicture m_picture;
};

// The invitation's circle: a grey ring of 2 with a grey add icon.
class InviteCircle : public QWidget
{
public:
    explicit InviteCircle(int size, QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(inviteGrey(), 2));
        // A pen of 2 lies half outside the outline it follows. Moving the outline in by 1 keeps
        // the ring whole: in a 42 widget the ellipse is 40 wide and its outer edge reaches exactly
        // 42.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // The icon takes half the circle in whole pixels: 21 of 42, placed at (42 - 21) / 2 = 10,
        // or 28 of 56, placed at 14.
        const int icon = width() / 2;
        p.drawPixmap(QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                     tintedPixmap(PNIcons::add(), QSize(icon, icon), devicePixelRatioF(), inviteGrey()));
    }
};

// A row on the card colour with a divider under it.
PNInkWell *cardRow()
{
    auto *row = new PNInkWell;
    row->setSurface([] { return ThemeManager::current().cardColor; });
    row->setDividers(0, 0.5);
    return row;
}
} // namespace

// Hiding or showing is stored on the device first; the server's answer is awaited in the
// background, and a refusal or failure puts the book back as it was (a switch of the current
// book made by the hiding stays). Only the newest change of a book is undone.
struct BookVisibleChange
{
    // The number of the latest change for each book id. It belongs to the process and not to a
    // page, so a change made on a page opened later still outdates one that is waiting for its
    // answer.
    static QHash<qint64, int> &generations()
    {
        static QHash<qint64, int> map;
        return map;
    }

    // The parameters are taken by value because the coroutine goes on after its caller returned
    // and perhaps after the page was deleted.
    static QCoro::Task<> post(QString uid, qint64 bookId, int before, QPointer<BookDetailPage> page)
    {
        // Taken before the wait, starting at 1 for a book without an entry. If a hiding gets 1 and
        // a showing 2 before the first answer, the hiding's refusal finds 2 and does nothing; a
        // refusal of the showing still matches and restores its own before, 0.
        const int generation = ++generations()[bookId];
        const APIResult result = co_await BookAPI::changeVisible(uid, bookId);
        if (result.isSuccess() || generations().value(bookId) != generation)
            co_return;
        qWarning().noquote() << "========= the server kept the book's visibility; the device follows it";
        DbError error;
        // Only the visibility is passed, not a whole Book, so the undo does not write back an old
        // copy of the other fields.
        BookDao().updateFields(bookId, JsonMap{{QStringLiteral("visible"), before}}, &error);
        // When the undo cannot be stored, the device keeps the new state, so neither the lists nor
        // the page are told of a restoration.
        if (error)
            co_return;
        // The undone change was a showing, so the book is hidden again and the manager has to hear
        // of it as it does in _toggleVisible.
        if (before != 1)
            BookManager::instance().hideBook(bookId);
        eventBus().sendEvent(QLatin1String(Events::bookRefreshLocal));
        if (page)
            page->onVisibleRestored(bookId, before);
    }
};

void BookDetailPage::setCategoryManagePage(CategoryPageFactory factory)
{
    categoryPageFactory() = std::move(factory);
}

// The presenter gets the page as its view. The rows are built once here without members, so the
// settings can be used before the first load has finished.
BookDetailPage::BookDetailPage(Book book, QWidget *parent) : QWidget(parent), m_book(std::move(book)), m_presenter(this)
{
    setObjectName(QStringLiteral("bookDetailPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QList<QWidget *> actions;
    // The button stands in for the pull gesture where that is disabled. Elsewhere m_refreshButton
    // stays null, which is why _refresh tests it. Its callback may name m_indicator before that is
    // created below, since it runs only on a press.
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        m_refreshButton = new PNRefreshAppBarButton([this] { m_indicator->showRefresh(); });
        m_refreshButton->setObjectName(QStringLiteral("bookDetailRefreshButton"));
        actions << m_refreshButton;
    }
    layout->addWidget(AppTheme::buildAppBar(S::title_book_detail(), {.actions = actions, .tapScrollToTop = true}));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("bookDetailList"));
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(content);
    // Takes up the spare height, so that a short list keeps its rows at the top instead of
    // spreading them.
    columnLayout->addStretch(1);
    auto *scroll = new ContentScrollArea(column, true);
    scroll->setProperty("pnPrimaryScroll", true);
    m_indicator = new PNRefreshIndicator(scroll, [this]() -> QCoro::Task<> { return _refresh(); });
    layout->addWidget(m_indicator, 1);
    rebuild();

    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().scaffoldBackgroundColor);
        setPalette(palette);
    });
}

// Ends the state in the destructor's body, while the page's own fields, the presenter among them,
// still exist.
BookDetailPage::~BookDetailPage()
{
    endState();
}

BaseState::EventMap BookDetailPage::initEventBus()
{
    // The payload is a list whose first entry is the deleted book's id; an empty list is ignored.
    // A book without an id counts as the default book here, as it does in the page's requests.
    return {{QString::fromLatin1(Events::bookDelete), [this](const QVariant &payload) {
                 const QVariantList ids = payload.toList();
                 if (!ids.isEmpty() && ids.first().toLongLong() == m_book.bookid.value_or(Book::DEFAULT_BOOK_ID))
                     closeRoute(this);
             }}};
}

void BookDetailPage::onStateStarted()
{
    // After the first frame the indicator runs the first load.
    QTimer::singleShot(0, this, [this] {
        // The state may have ended between the posting of this call and its run; a deleted page
        // cancels the call altogether, being the timer's context.
        if (isStateStarted())
            m_indicator->showRefresh();
    });
}

// Run by the indicator, which both the app bar button and the opening of the page trigger. The
// list itself is not returned here but comes in through onGetMembers.
QCoro::Task<> BookDetailPage::_refresh()
{
    QPointer<BookDetailPage> guard(this);
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    co_await m_presenter.getMembers(currentUserId(), m_book.bookid.value_or(Book::DEFAULT_BOOK_ID));
    // The page may have been deleted during the wait, and then even reading m_refreshButton would
    // touch freed memory.
    if (!guard)
        co_return;
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
}

void BookDetailPage::onGetMembers(const QList<BookMember> &list)
{
    m_members = list;
    rebuild();
}

// Finds the button by the object name that buildMemberRow gives it, at any depth in the row.
QWidget *BookDetailPage::memberButton(const QWidget *memberRow)
{
    return memberRow ? memberRow->findChild<QWidget *>(QStringLiteral("bookMemberButton")) : nullptr;
}

// Every row has to go in through here: rebuild removes only what m_rows holds, so a row added
// straight to m_list would stay behind and show up twice.
void BookDetailPage::addRow(QWidget *row)
{
    m_rows << row;
    m_list->addWidget(row);
}

// Replaces all rows instead of updating them, so pointers got earlier from the row accessors are
// stale after a call. Callers change m_book or m_members first.
void BookDetailPage::rebuild()
{
    for (QWidget *row : std::as_const(m_rows)) {
        m_list->removeWidget(row);
        // A rebuild can start inside a row's own callback, such as the hide switch's, so the row
        // must outlive the call: deleteLater frees it once control is back in the event loop, and
        // hide keeps it off the screen until then.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    m_memberRows.clear();
    // The hide row exists only for a user who may edit the book. Without this reset its pointers
    // would go on naming widgets about to be deleted; the other single rows are assigned anew in
    // each run.
    m_hideRow = nullptr;
    m_hideSwitch = nullptr;

    const QString uid = currentUserId();
    const auto smallText = [](const QString &text) {
        return new StyledLabel(text, [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodySmall.withColor(t.hintColor);
        });
    };

    addRow(new OptionGroup({.title = S::common_setting()}));
    m_editRow = new OptionItem(S::str_edit(), {.onTap = [this] { _edit(); }, .trailingWidget = arrow()});
    m_editRow->setObjectName(QStringLiteral("bookEditRow"));
    addRow(m_editRow);
    m_categoryRow =
        new OptionItem(S::category_manage(), {.onTap = [this] { _openCategories(); }, .trailingWidget = arrow()});
    m_categoryRow->setObjectName(QStringLiteral("bookCategoryRow"));
    addRow(m_categoryRow);
    if (BookRights::canEditBook(m_book, uid)) {
        // The switch is on for a hidden book, the reverse of visible. Its new position is ignored,
        // because _toggleVisible works out the next state from m_book.
        m_hideSwitch = new PNSwitchWidget(m_book.visible != 1, [this](bool) { _toggleVisible(); });
        m_hideSwitch->setObjectName(QStringLiteral("bookHideSwitch"));
        m_hideRow = new OptionItem(S::book_hide_title(),
                                   {.subTitle = S::book_hide_tips_message(), .trailingWidget = m_hideSwitch});
        m_hideRow->setObjectName(QStringLiteral("bookHideRow"));
        addRow(m_hideRow);
    }
    m_typeRow = new OptionItem(S::str_book_type(), {.trailingWidget = smallText(m_book.typeName.value_or(QString()))});
    m_typeRow->setObjectName(QStringLiteral("bookTypeInfoRow"));
    addRow(m_typeRow);
    // The text stays empty for a book that carries no creation time.
    m_createTimeRow = new OptionItem(
        S::title_book_create_time(),
        {.trailingWidget = smallText(m_book.createtimeInSec ? time2DateTimeNoSecond(*m_book.createtimeInSec) : QString())});
    m_createTimeRow->setObjectName(QStringLiteral("bookCreateTimeRow"));
    addRow(m_createTimeRow);

    addRow(new OptionGroup({.title = S::title_book_option()}));
    m_clearRow = new OptionItem(S::book_clear_title(), {.onTap = [this] { _clear(); }, .trailingWidget = arrow()});
    m_clearRow->setObjectName(QStringLiteral("bookClearRow"));
    addRow(m_clearRow);
    m_deleteRow = new OptionItem(S::title_book_delete(), {.onTap = [this] { _delete(); }, .trailingWidget = arrow()});
    m_deleteRow->setObjectName(QStringLiteral("bookDeleteRow"));
    addRow(m_deleteRow);

    // The builder makes the help button as part of the group's head and records it in
    // m_permission; a rebuild makes a new head and with it a new button.
    addRow(new OptionGroup({.title = S::book_member_title(), .trailingBuilder = [this] {
                                auto *button = new PNInkWell;
                                button->setObjectName(QStringLiteral("bookPermissionButton"));
                                auto *row = new QHBoxLayout(button);
                                row->setContentsMargins(4, 4, 0, 4);
                                row->setSpacing(4);
                                row->addWidget(new StyledLabel(S::book_member_permission(), [] {
                                    const ThemeData &t = ThemeManager::current();
                                    return t.textTheme.bodySmall.withColor(t.hintColor);
                                }));
                                row->addWidget(new PNIconView(PNIcons::help(), 16,
                                                              [] { return ThemeManager::current().hintColor; }));
                                button->setOnTap([this] { _showMemberPermissionSheet(); });
                                m_permission = button;
                                return button;
                            }}));
    for (const BookMember &member : std::as_const(m_members)) {
        QWidget *row = buildMemberRow(member);
        m_memberRows << row;
        addRow(row);
    }
    m_inviteRow = buildInviteRow();
    addRow(m_inviteRow);
    // The closing gap is a widget and not a layout spacing, so that it is a row like the others
    // and is removed with them.
    auto *space = new QWidget;
    space->setObjectName(QStringLiteral("bookDetailEndSpace"));
    space->setFixedHeight(32);
    addRow(space);
}

// Builds one member's row from avatar, name and role. Missing fields become empty texts, and a
// missing id becomes an empty id for the rights checks.
QWidget *BookDetailPage::buildMemberRow(const BookMember &member)
{
    const QString uid = currentUserId();
    const QString memberId = member.id.value_or(QString());
    auto *row = cardRow();
    row->setObjectName(QStringLiteral("bookMemberRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(tileInset(), 10, tileInset(), 10);
    line->setSpacing(12);
    line->addWidget(new MemberAvatar(member.avatar.value_or(QString()), avatarSize()));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new StyledLabel(member.name.value_or(QString()),
                                 [] { return ThemeManager::current().textTheme.bodyMedium; });
    name->setObjectName(QStringLiteral("bookMemberName"));
    texts->addWidget(name);
    auto *role = new StyledLabel(BookRights::getMemberName(m_book, member), [] { return buildHintTextStyle(); });
    role->setObjectName(QStringLiteral("bookMemberRole"));
    texts->addWidget(role);
    line->addLayout(texts, 1);
    // Removal is asked before quitting, in the same order as in _startQuitBook, so that the
    // button's text and the question it leads to agree. With neither right the text stays empty
    // and the row gets no button.
    QString action;
    if (BookRights::canRemoveMember(m_book, uid, memberId))
        action = S::common_remove();
    else if (BookRights::canQuit(m_book, uid, memberId))
        action = S::book_member_quit();
    if (!action.isEmpty()) {
        // The id is copied into the callback, since the member reference may be gone by the time
        // of the press.
        QWidget *button = PNAlertButton::createSmall(action, [this, memberId] { _startQuitBook(memberId); });
        button->setObjectName(QStringLiteral("bookMemberButton"));
        line->addWidget(button);
    }
    return row;
}

// The row is there for every user; whether inviting is allowed is decided on the tap, in
// getInvitedCode.
QWidget *BookDetailPage::buildInviteRow()
{
    auto *row = cardRow();
    row->setObjectName(QStringLiteral("bookInviteRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(tileInset(), 10, tileInset(), 10);
    line->setSpacing(12);
    line->addWidget(new InviteCircle(avatarSize()));
    line->addWidget(new StyledLabel(S::book_member_invite(), [] { return ThemeManager::current().textTheme.bodyMedium; }),
                    1);
    row->setOnTap([this] { getInvitedCode(); });
    return row;
}

void BookDetailPage::_edit()
{
    const QString refusal = BookRights::refusal(BookRights::Action::Edit, m_book, currentUserId());
    // A null string means allowed, here and in the other checks of this page; anything else is the
    // text to show.
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    // The form calls back when the book was saved, by which time this page may be gone. The saved
    // book replaces m_book before the rebuild, so the rows and the later rights checks follow the
    // new values.
    QPointer<BookDetailPage> guard(this);
    gotoPage(this, new BookSubmitPage(m_book, [guard](const Book &saved) {
                 if (!guard)
                     return;
                 guard->m_book = saved;
                 guard->rebuild();
             }));
}

void BookDetailPage::_openCategories()
{
    // Calling an empty std::function throws, so without a registered page the tap only leaves a
    // warning in the log.
    if (!categoryPageFactory()) {
        qWarning().noquote() << "========= no category management page is registered";
        return;
    }
    gotoPage(this, categoryPageFactory()(0, m_book));
}

void BookDetailPage::_clear()
{
    // Checked on the tap and not while building, so the row can always be seen and the user is
    // told why it does not work.
    const QString refusal = BookRights::refusal(BookRights::Action::Clear, m_book, currentUserId());
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    gotoPage(this, new ClearBookPage(m_book));
}

void BookDetailPage::_delete()
{
    const QString refusal = BookRights::refusal(BookRights::Action::Delete, m_book, currentUserId());
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    // Nothing closes this page from here; a finished deletion reaches it as the event handled in
    // initEventBus.
    gotoPage(this, new DeleteBookPage(m_book));
}

// Flips the visibility on the device and then leaves the server to BookVisibleChange. For a shown
// book before is 1: 0 is stored, the manager is told, the lists refresh, and 1 travels along as
// the value to restore.
void BookDetailPage::_toggleVisible()
{
    const QString refusal = BookRights::refusal(BookRights::Action::Hide, m_book, currentUserId());
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    const qint64 bookId = m_book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    const int before = m_book.visible;
    // Anything other than 1 counts as hidden and turns into 1.
    m_book.visible = before == 1 ? 0 : 1;
    if (!BookDao().insertOrReplace(m_book)) {
        m_book.visible = before; // nothing changed on the device: nothing to tell the server
        return;
    }
    // Only after the write succeeded, so that the manager does not act on a hiding that was not
    // stored.
    if (m_book.visible != 1)
        BookManager::instance().hideBook(bookId);
    eventBus().sendEvent(QLatin1String(Events::bookRefreshLocal));
    // The task is not awaited, so the page stays usable meanwhile. It counts this change before
    // its first wait, which keeps quick toggles in order.
    BookVisibleChange::post(currentUserId(), bookId, before, QPointer<BookDetailPage>(this));
    rebuild();
}

// Called for a change that was undone in the database already, so it only brings the page's copy
// and rows in line and writes nothing.
void BookDetailPage::onVisibleRestored(qint64 bookId, int visible)
{
    if (bookId != m_book.bookid.value_or(Book::DEFAULT_BOOK_ID))
        return;
    m_book.visible = visible;
    rebuild();
}

// Asks for the rights again instead of relying on the button, since the book or the user may have
// changed after the row was built.
void BookDetailPage::_startQuitBook(const QString &memberId)
{
    const QString uid = currentUserId();
    QString message;
    if (BookRights::canRemoveMember(m_book, uid, memberId))
        message = S::book_member_remove_confirm();
    else if (BookRights::canQuit(m_book, uid, memberId))
        message = S::book_member_quit_confirm();
    else
        return;
    // The dialog may be confirmed after the page was deleted; then nothing is sent.
    QPointer<BookDetailPage> guard(this);
    showDialogReact(this, S::common_tips(), message,
                    {.confirmCallback =
                         [guard, memberId] {
                             if (guard)
                                 guard->_doQuitBook(memberId);
                         },
                     .themeColor = ThemeManager::current().scheme.error});
}

// Handles both removing a member and quitting, as the server call is the same; what follows
// depends on whether the user owns the book. A failed answer leaves members and device as they
// were.
QCoro::Task<> BookDetailPage::_doQuitBook(QString memberId)
{
    QPointer<BookDetailPage> guard(this);
    const QString uid = currentUserId();
    // The book and the user id are copied before the wait, because the quitting branch below needs
    // them even when the page no longer exists.
    const Book book = m_book;
    const qint64 bookId = book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    const RouteHandle loading = showLoadingDialog(this, false);
    const APIResult result = co_await BookAPI::removeMember(uid, bookId, memberId);
    if (result.isSuccess()) {
        if (book.isBookOwner(uid)) {
            // A member removed: that row goes.
            if (guard) {
                // Searched by id after the wait and not by a position kept from before, because a
                // refresh may have replaced the list meanwhile. An id that is no longer there
                // removes nothing.
                for (qsizetype i = 0; i < m_members.size(); ++i) {
                    if (m_members[i].id == memberId) {
                        m_members.removeAt(i);
                        break;
                    }
                }
                rebuild();
            }
        } else {
            // The user left the book: the device follows the server, also when the page
            // closed meanwhile.
            const qint64 current = BookManager::instance().currentBookId();
            if (!BookClear::removeFromDevice(bookId))
                qWarning().noquote() << "========= the left book could not be removed from the device";
            // Runs even when the removal above failed, because the server has already let the user
            // go.
            BookManager::instance().deleteBook(bookId); // its "book.delete" closes this page
            // Compares with the current book as read before the deletion, since afterwards the
            // manager could name another one. The main bill list is refreshed only if it was this
            // book that went.
            if (current == bookId)
                eventBus().sendEvent(QLatin1String(Events::billMainRefreshLocal));
        }
    }
    // Reached after success and failure alike; the handle is a local copy, so it does not need the
    // page.
    loading.close();
}

// The right to invite is checked before the sheet is made, so a refused user sees only the toast.
void BookDetailPage::getInvitedCode()
{
    const QString refusal = BookRights::refusal(BookRights::Action::Invite, m_book, currentUserId());
    if (!refusal.isNull()) {
        toast(refusal);
        return;
    }
    showSheet(this, new BookInviteCodeSheet(m_book.bookid.value_or(Book::DEFAULT_BOOK_ID), S::book_invite_code()));
}

void BookDetailPage::_showMemberPermissionSheet()
{
    const QList<TileItem> items{
        {S::book_member_role_owner(), S::book_member_permission_owner(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_book_owner.svg"))},
        {S::book_member_role_member(), S::book_member_permission_member(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_book_member.svg"))},
        {S::common_please_notice(), S::book_member_permission_more(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_book_notice.svg"))},
    };
    // The three entries explain the owner's role, the member's role and a general notice, each
    // with a title, a text and an icon address from ApiConfigs.
    auto *sheet = new TileTipsListSheet(S::book_member_permission(), items, {});
    sheet->setObjectName(QStringLiteral("bookPermissionSheet"));
    showSheet(this, sheet);
}
