#pragma once

#include "core/bill/choose_category_state.h"
#include "core/category/category_presenter.h"

// The category chooser's tree read through the category presenter of the books: the local
// table, the daily throttle and the server's list.
class PresenterCategorySource : public CategorySource
{
public:
    QCoro::Task<QList<Category>> loadList(qint64 bookId, int type) override;
    bool needRefresh(qint64 bookId, int type) override;
    QCoro::Task<QList<QList<Category>>> refresh(qint64 bookId, int type) override;

private:
    ManagePresenter m_presenter{CategoryDao()};
};
