#pragma once

#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"

#include <QObject>

#include <memory>

// The statistics page's filter values, shared by the page, its title and its filter controls:
// the period (initially all time), the chosen books (initially the current book), the chosen
// members (initially none: everyone) and the refresh counter that every change of the filters
// raises by 1. They live while a holder keeps them and start afresh afterwards.
class StatProviders : public QObject
{
    Q_OBJECT
public:
    // The live values, or new ones when nobody holds them.
    static std::shared_ptr<StatProviders> acquire();
    // The live values, or null.
    static std::shared_ptr<StatProviders> current();

    DateFilter statDateFilterProvider;
    BookFilter statBookFilterProvider;
    BookMemberFilter statMemberFilterProvider;

    int refreshCount() const { return m_refresh; }
    // Raises the counter; the page reloads.
    void raiseRefresh();

    // A complete range, several books or chosen members: what the server answers alone.
    bool narrowsToServer() const;

Q_SIGNALS:
    void refreshChanged(int count);

private:
    StatProviders();
    int m_refresh = 0;
};
