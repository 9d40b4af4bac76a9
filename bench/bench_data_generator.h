#pragma once

#include "core/bean/bill.h"
#include "core/bean/book.h"
#include "core/bean/category.h"
#include "core/bean/filter/date_filter.h"

#include <QList>
#include <QString>

// The tables of a long-time user, filled through the table access as the program fills them:
// five books (the default book and four shared ones) over five years, 150 categories on two
// levels, bills of every type in the shares people record them, remarks in Chinese and Latin
// text, a few bills with fees, reimbursements, images and a currency, some waiting for upload,
// and the month and category budgets of every book and month.
//
// Every value follows from the bill's number and the seed alone, so a data set can be rebuilt
// bill for bill and a benchmark can make more bills of the same kind.
class BenchDataGenerator
{
public:
    static constexpr int kBooks = 5;
    static constexpr int kYears = 5;
    static constexpr int kFirstYear = 2021;
    static constexpr int kCategories = 150;
    // Bills of the data set have ids from here on, in the order of their number.
    static constexpr qint64 kFirstBillId = 100000000000000000LL;
    // Changes whenever the data change: a kept database of another version is built anew.
    static constexpr int kVersion = 1;

    static const QString &userId();
    // The default book first, then the shared books.
    static QList<Book> books();
    static const Book &defaultBook();
    static QList<Category> categories();
    // The month in the middle of the five years.
    static DateFilter middleMonth();

    explicit BenchDataGenerator(qint64 billCount, quint64 seed = 20210101);

    // Puts the data set of billCount bills into the database file of dataDir: a copy of the one
    // kept in cacheDir when there is one (none kept when cacheDir is empty), else filled anew
    // (and kept there). False, with the reason, when neither works.
    static bool prepareDatabase(qint64 billCount, const QString &cacheDir, const QString &dataDir, QString *error);

    qint64 billCount() const { return m_count; }

    // Fills the open database (which must hold no bills): books, categories, budgets, then
    // the bills in batches. False, with the reason, on the first error.
    bool fill(QString *error);

    // The n-th bill of the data set, in the position of the five years its number gives.
    Bill bill(qint64 n) const;
    // count bills that are not in the data set, spread over the month of the filter in the
    // default book, already in step with the server and carrying their categories (as a
    // server list brings them); their ids start at firstId.
    QList<Bill> newMonthBills(const DateFilter &month, int count, qint64 firstId) const;

private:
    // The parts of a bill that do not depend on its place in time.
    void fillBill(Bill &b, quint64 random, qint64 time) const;

    qint64 m_count;
    quint64 m_seed;
    qint64 m_start; // first second of the five years
    qint64 m_span;  // seconds of the five years
};
