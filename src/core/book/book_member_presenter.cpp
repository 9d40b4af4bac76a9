/*
 * Fetches a book's members, shows them and then stores them, in that order, so a failed store is
 * only logged and the result stays true. The view pointer and the load counter live in a shared
 * block that a waiting load keeps alive, which lets it notice a closed page.
 */
#include "core/book/book_member_presenter.h"

#include "core/db/book_member_dao.h"
#include "core/network/api/book_api.h"

#include <QDebug>

BookMemberPresenterImpl::BookMemberPresenterImpl(BookMemberView *view) : m_shared(std::make_shared<Shared>())
{
    m_shared->view = view;
}

BookMemberPresenterImpl::~BookMemberPresenterImpl()
{
    m_shared->view = nullptr;
}

QCoro::Task<bool> BookMemberPresenterImpl::getMembers(QString userid, qint64 bookid)
{
    const std::shared_ptr<Shared> shared = m_shared;
    const int generation = ++shared->generation;
    const APIResult result = co_await BookAPI::members(userid, bookid);
    if (!shared->view || generation != shared->generation)
        co_return false; // the page closed, or a newer load runs
    if (!result.isSuccess())
        co_return false;
    const auto *list = result.dataAs<QList<BookMember>>();
    if (!list)
        co_return false;
    QList<BookMember> members = *list;
    // Overwrites whatever id the server sent, so shown and stored rows agree on the book.
    for (BookMember &member : members)
        member.bookid = bookid; // stored as members of this book
    shared->view->onGetMembers(members);
    if (!BookMemberDao().saveAll(members, bookid))
        qWarning().noquote() << "========= the members of a book could not be stored";
    co_return true;
}
