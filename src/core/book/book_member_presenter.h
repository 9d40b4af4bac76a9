#pragma once

#include "core/bean/book_member.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>

// A page that shows a book's members.
class BookMemberView
{
public:
    virtual ~BookMemberView() = default;
    virtual void onGetMembers(const QList<BookMember> &list) = 0;
};

class BookMemberPresenter
{
public:
    virtual ~BookMemberPresenter() = default;
    // Loads the book's members from the server; true when the view was given a list.
    virtual QCoro::Task<bool> getMembers(QString userid, qint64 bookid) = 0;
};

// Loads the members of a book from the server, hands them to the view and then stores them in
// place of the book's stored members. A refused or failed load changes nothing. So does an
// answer that arrives after a newer load of this presenter started, or after the presenter
// (with its page) is gone.
class BookMemberPresenterImpl : public BookMemberPresenter
{
public:
    // The view must outlive the presenter.
    explicit BookMemberPresenterImpl(BookMemberView *view);
    ~BookMemberPresenterImpl() override;
    BookMemberPresenterImpl(const BookMemberPresenterImpl &) = delete;
    BookMemberPresenterImpl &operator=(const BookMemberPresenterImpl &) = delete;

    QCoro::Task<bool> getMembers(QString userid, qint64 bookid) override;

private:
    struct Shared
    {
        BookMemberView *view = nullptr; // null once the presenter is gone
        int generation = 0;
    };
    std::shared_ptr<Shared> m_shared;
};
