#pragma once

#include "core/bean/book.h"
#include "core/bean/book_member.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/book/book_list_presenter.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class BookItemWidget;
class BookMemberForChoose;
class FilterDatePeriodButton;
class PNGridView;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class StatProviders;

// The working values of one opening of the statistics filters: the time panel's period
// (initially the current month), the chosen books and the chosen members. They live with the
// filter list, so every opening starts afresh from the page's values.
struct StatFilterWorkingValues
{
    DateFilter mobileDateProvider;
    BookFilter selectBookProvider;
    BookMemberFilter selectMemberFilter;
    StatFilterWorkingValues();
};

// The period part of the filters. Side mode: the chips of this month, last month, this year,
// last year, the last two years and more months, applied at once; both modes: the custom
// range with its start and end chips (side mode: applied with "确定").
class StatFilterTimePanel : public QWidget
{
    Q_OBJECT
public:
    StatFilterTimePanel(bool applyImmediately, const DateFilter *initialFilter, StatFilterWorkingValues *values,
                        std::shared_ptr<StatProviders> providers, QWidget *parent = nullptr);

    FilterDatePeriodButton *chip(const QString &title) const;
    FilterDatePeriodButton *startChip() const { return m_start; }
    FilterDatePeriodButton *endChip() const { return m_end; }
    QWidget *confirmChip() const { return m_confirm; }

    void _onDateChanged(int year, int month);
    void _onDateRangeChanged(const QDate &start, const QDate &end, bool setPanel);
    void _chooseMonth();
    // A date picked for the start (isStart) or the end; only the panel's filter changes.
    void checkCustomFilter(const QDate &date, bool isStart);

private:
    void rebuild();

    bool m_apply;
    StatFilterWorkingValues *m_values;
    std::shared_ptr<StatProviders> m_providers;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_body;
    QList<FilterDatePeriodButton *> m_chips;
    FilterDatePeriodButton *m_start = nullptr;
    FilterDatePeriodButton *m_end = nullptr;
    QWidget *m_confirm = nullptr;
};

// The book part: all books as cards, at least one chosen; side mode applies a change with its
// "确定" chip.
class StatFilterBookList : public QWidget, public BookListView
{
    Q_OBJECT
public:
    StatFilterBookList(bool applyImmediately, StatFilterWorkingValues *values, std::shared_ptr<StatProviders> providers,
                       QWidget *parent = nullptr);
    ~StatFilterBookList() override;

    void onGetList(const QList<Book> &list, bool done) override;
    void _toggleBookList();

    bool isExpanded() const { return m_expanded; }
    bool isChanged() const { return m_changed; }
    QWidget *header() const { return m_header; }
    QWidget *confirmChip() const { return m_confirm; }
    PNGridView *grid() const { return m_grid; }
    QList<BookItemWidget *> cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void onTapBook(const Book &book);

    bool m_apply;
    StatFilterWorkingValues *m_values;
    std::shared_ptr<StatProviders> m_providers;
    std::unique_ptr<BookListPresenterImpl> m_presenter;
    bool m_started = false;
    bool m_expanded = true;
    bool m_changed = false;
    QList<Book> m_books;
    QWidget *m_header;
    QWidget *m_confirm;
    QWidget *m_arrowDown;
    QWidget *m_arrowRight;
    PNGridView *m_grid;
    QList<BookItemWidget *> m_cards;
};

// The member part (only with a login): the members of the chosen books, each once; a tap
// chooses or drops a member, in side mode at once.
class BookMemberFilterList : public QWidget
{
    Q_OBJECT
public:
    BookMemberFilterList(bool applyImmediately, StatFilterWorkingValues *values,
                         std::shared_ptr<StatProviders> providers, QWidget *parent = nullptr);

    const QList<BookMember> &members() const { return m_members; }
    QList<BookMemberForChoose *> cells() const { return m_cells; }

    void _loadMemberList();
    void _onChooseUser(const BookMember &member);

private:
    void rebuild();

    bool m_apply;
    StatFilterWorkingValues *m_values;
    std::shared_ptr<StatProviders> m_providers;
    QList<BookMember> m_members;
    PNGridView *m_grid;
    QList<BookMemberForChoose *> m_cells;
};

// The filters as one scrolling list: period, books, members, and the list's end spacer.
// Side mode (applyImmediately) beside the statistics, page mode inside the phone filter page.
class BillStatFilterList : public QWidget
{
    Q_OBJECT
public:
    BillStatFilterList(bool applyImmediately, std::shared_ptr<StatProviders> providers, QWidget *parent = nullptr);

    // The panel's period in page mode, the page's in side mode.
    const DateFilter *getDateFilter() const;
    const BookFilter *getBookFilter() const { return &m_values->selectBookProvider; }
    const BookMemberFilter *getMemberFilter() const { return &m_values->selectMemberFilter; }

    StatFilterTimePanel *timePanel() const { return m_time; }
    StatFilterBookList *bookList() const { return m_books; }
    BookMemberFilterList *memberList() const { return m_members; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    bool m_apply;
    std::shared_ptr<StatProviders> m_providers;
    std::unique_ptr<StatFilterWorkingValues> m_values;
    QScrollArea *m_scroll;
    StatFilterTimePanel *m_time;
    StatFilterBookList *m_books;
    BookMemberFilterList *m_members;
};

// The phone filter page "自定义筛选": the filter list in page mode and "确定", which hands the
// period, the books and the members to onConfirm and closes the page.
class StatFilterPageForMobile : public QWidget
{
    Q_OBJECT
public:
    using OnConfirm = std::function<void(const DateFilter *, const BookFilter *, const BookMemberFilter *)>;
    StatFilterPageForMobile(std::shared_ptr<StatProviders> providers, OnConfirm onConfirm, QWidget *parent = nullptr);

    BillStatFilterList *list() const { return m_list; }
    QWidget *confirmAction() const { return m_confirm; }
    void confirm();

private:
    OnConfirm m_onConfirm;
    BillStatFilterList *m_list;
    QWidget *m_confirm;
};

// The app-bar filter action of compact windows: tinted with the accent while a complete range,
// several books or chosen members narrow the statistics; a tap opens the phone filter page.
class StatFilterActionButtonForMobile : public QWidget
{
    Q_OBJECT
public:
    StatFilterActionButtonForMobile(std::shared_ptr<StatProviders> providers,
                                    StatFilterPageForMobile::OnConfirm onConfirm, QWidget *parent = nullptr);
    bool isHighlighted() const;
    QWidget *button() const { return m_button; }
    void open();

private:
    void rebuild();

    std::shared_ptr<StatProviders> m_providers;
    StatFilterPageForMobile::OnConfirm m_onConfirm;
    QWidget *m_button = nullptr;
};
