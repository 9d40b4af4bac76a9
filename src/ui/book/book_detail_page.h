#pragma once

#include "core/bean/book.h"
#include "core/bean/book_member.h"
#include "core/book/book_member_presenter.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class PNRefreshAppBarButton;
class PNRefreshIndicator;
class PNSwitchWidget;
class QVBoxLayout;

// The settings of one book and its members. Settings: edit (the owner's book form), the
// categories, hiding (the owner's switch), the type and the creation time; operations:
// clearing bills and deleting the book; then the members, each with "移除" for the owner or
// "退出" on the user's own row, and the invitation. Who may do what follows BookRights; a
// refused action shows its toast. The members load from the server right after the page
// opened and on every refresh. The page closes when its book is deleted ("book.delete").
class BookDetailPage : public QWidget, public BaseState, public BookMemberView
{
    Q_OBJECT
public:
    // Makes the categories row's page: the category management of the book on a tab (0 the
    // spending tab). The page lives on a higher layer, which registers it at the start.
    using CategoryPageFactory = std::function<QWidget *(int initialTab, const Book &book)>;
    static void setCategoryManagePage(CategoryPageFactory factory);

    explicit BookDetailPage(Book book, QWidget *parent = nullptr);
    ~BookDetailPage() override;

    const Book &book() const { return m_book; }
    const QList<BookMember> &members() const { return m_members; }

    // The rows, as shown now (null when not shown).
    QWidget *editRow() const { return m_editRow; }
    QWidget *categoryRow() const { return m_categoryRow; }
    QWidget *hideRow() const { return m_hideRow; }
    PNSwitchWidget *hideSwitch() const { return m_hideSwitch; }
    QWidget *typeRow() const { return m_typeRow; }
    QWidget *createTimeRow() const { return m_createTimeRow; }
    QWidget *clearRow() const { return m_clearRow; }
    QWidget *deleteRow() const { return m_deleteRow; }
    QWidget *permissionButton() const { return m_permission; }
    QList<QWidget *> memberRows() const { return m_memberRows; }
    // The "移除" or "退出" button of a member row; null when the row has none.
    static QWidget *memberButton(const QWidget *memberRow);
    QWidget *inviteRow() const { return m_inviteRow; }
    PNRefreshIndicator *refreshIndicator() const { return m_indicator; }
    // Every row of the list in order, the group heads and the closing space included.
    QList<QWidget *> listRows() const { return m_rows; }

    void onGetMembers(const QList<BookMember> &list) override;

    // Loads the members.
    QCoro::Task<> _refresh();
    void _toggleVisible();
    // Asks before removing the member or quitting; nothing for a member the user may not
    // remove and is not the user.
    void _startQuitBook(const QString &memberId);
    QCoro::Task<> _doQuitBook(QString memberId);
    void getInvitedCode();
    void _showMemberPermissionSheet();
    void _edit();
    void _openCategories();
    void _clear();
    void _delete();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;

private:
    friend struct BookVisibleChange;
    void rebuild();
    void addRow(QWidget *row);
    QWidget *buildMemberRow(const BookMember &member);
    QWidget *buildInviteRow();
    // A refused hiding or showing was undone on the device.
    void onVisibleRestored(qint64 bookId, int visible);

    Book m_book;
    BookMemberPresenterImpl m_presenter;
    QList<BookMember> m_members;

    QVBoxLayout *m_list = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QPointer<PNRefreshAppBarButton> m_refreshButton;
    QList<QWidget *> m_rows;
    QWidget *m_editRow = nullptr;
    QWidget *m_categoryRow = nullptr;
    QWidget *m_hideRow = nullptr;
    PNSwitchWidget *m_hideSwitch = nullptr;
    QWidget *m_typeRow = nullptr;
    QWidget *m_createTimeRow = nullptr;
    QWidget *m_clearRow = nullptr;
    QWidget *m_deleteRow = nullptr;
    QWidget *m_permission = nullptr;
    QList<QWidget *> m_memberRows;
    QWidget *m_inviteRow = nullptr;
};
