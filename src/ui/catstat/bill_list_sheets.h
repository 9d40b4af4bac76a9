#pragma once

#include "core/bean/book_config.h"
#include "core/bean/category.h"
#include "core/network/api_result.h"
#include "ui/billlist/bill_list_by_filter_sheet.h"
#include "ui/chart/stat_colors.h"

#include <optional>

// What the three statistics sheets share: a title row with the count from 5 bills on, the
// sort switch from 5 bills on, the local rows first and, for a logged-in user whose 12-hour
// key has expired, the server's rows (stored through BillDao::saveAll, so bills waiting for
// upload stay as they are).
class StatBillListSheet : public AbsBillListByFilterState
{
    Q_OBJECT
public:
    bool sortByMoney() const { return m_sortByMoney; }
    // The sort switch's tap: the other order, applied to the rows shown.
    void toggleSort();
    // "账单列表（5）" from 5 bills on, else the title alone.
    static QString countedTitle(const QString &title, qsizetype count);
    // The throttle key of the sheet.
    virtual QString refreshKey() const = 0;

protected:
    StatBillListSheet(const AbsBillListByFilterSheet &fields, QWidget *parent);

    BillTimeListOptions localChoice() const override { return {}; }
    QCoro::Task<bool> needRefresh(QList<Bill> localRows) override;
    void onGetData(const std::optional<QList<Bill>> &rows) override;
    TextStyle getTitleStyle() const override;
    QWidget *buildTitle(const QString &title, const QString &subtitle) override;
    QList<ActionItem> buildActions() override;
    QWidget *buildEmptyPlaceHolder() override;

    // The sort button's label for each order, and its accessibility label (empty: the label).
    virtual QString sortLabel(bool byMoney) const;
    virtual QString sortSemantics(bool) const { return QString(); }
    virtual bool hasEmptyText() const { return true; }
    // Stores a server answer, records the key and orders the list as shown; none for a failure.
    std::optional<QList<Bill>> keepAnswer(const APIResult &result, const QString &key);

    bool m_sortByMoney = false;
};

// The bills of one category (and, when asked, of its sub-categories) in a period, under a
// book's period setting. With a category, "统计" in the title row opens its statistics.
class BillListByCategorySheet : public StatBillListSheet
{
    Q_OBJECT
public:
    BillListByCategorySheet(const QString &title, std::optional<BookConfig> bookConfig, Category category,
                            bool includeSub, const DateFilter &filter, const BookMemberFilter *members = nullptr,
                            QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const std::optional<BookConfig> &bookConfig() const { return m_bookConfig; }
    const Category &category() const { return m_category; }
    bool includeSub() const { return m_includeSub; }
    const DateFilter &filter() const { return m_date; }
    QString refreshKey() const override;
    // The palette positions the category was drawn with where this sheet was opened; "统计"
    // hands them to the category page.
    void setColorPositions(StatColorPositions positions) { m_colorPositions = std::move(positions); }
    const StatColorPositions &colorPositions() const { return m_colorPositions; }

protected:
    QCoro::Task<std::optional<QList<Bill>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QList<ActionItem> buildActions() override;
    QString sortSemantics(bool byMoney) const override;

private:
    qint64 categoryId() const { return m_category.id.value_or(-1); }

    QString m_title;
    std::optional<BookConfig> m_bookConfig;
    Category m_category;
    bool m_includeSub;
    StatColorPositions m_colorPositions;
};

// The bills of one day of the chosen books; the member filter narrows the server's rows too.
class BillListByDay : public StatBillListSheet
{
    Q_OBJECT
public:
    BillListByDay(const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);
    QString refreshKey() const override;

protected:
    QCoro::Task<std::optional<QList<Bill>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    QString sortLabel(bool byMoney) const override;
};

// The bills of one member of the chosen shared books in a period.
class BillListByMemberSheet : public StatBillListSheet
{
    Q_OBJECT
public:
    BillListByMemberSheet(const QString &memberId, std::optional<BookConfig> bookConfig,
                          const AbsBillListByFilterSheet &fields, QWidget *parent = nullptr);
    const QString &memberId() const { return m_memberId; }
    QString refreshKey() const override;

protected:
    QCoro::Task<std::optional<QList<Bill>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<Bill>>> loadFromAPI() override;
    bool hasEmptyText() const override { return false; }

private:
    QString m_memberId;
    std::optional<BookConfig> m_bookConfig;
};
