/*
 * Passes loads and throttle checks to the presenter unchanged; a refresh's pair becomes a
 * two-element list, which the chooser indexes by type: 0 for type 0, otherwise 1.
 */
#include "core/bill/category_presenter_source.h"

QCoro::Task<QList<Category>> PresenterCategorySource::loadList(qint64 bookId, int type)
{
    co_return m_presenter.loadList(bookId, type);
}

bool PresenterCategorySource::needRefresh(qint64 bookId, int type)
{
    return ManagePresenter::needRefresh(bookId, type);
}

QCoro::Task<QList<QList<Category>>> PresenterCategorySource::refresh(qint64 bookId, int type)
{
    const std::pair<QList<Category>, QList<Category>> lists = co_await m_presenter.refresh(bookId, type);
    co_return QList<QList<Category>>{lists.first, lists.second};
}
