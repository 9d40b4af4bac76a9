#include "core/db/bill_dao.h"

#include "core/bean/asset.h"
#include "core/bean/book.h"
#include "core/bean/current_book.h"
#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/book_member_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "core/db/category_dao.h"
#include "core/db/db_provider.h"
#include "core/db/id_chunks.h"
#include "core/db/read_lane.h"
#include "core/db/replaced_bill_dao.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

// Ids written out in one log line; the rest are counted.
constexpr qsizetype kLoggedIds = 20;

// A condition written out part by part ("time>=?", "(userid=? OR userid='')"), joined by
// AND, its values bound in the same order.
struct Condition
{
    QStringList parts;
    QVariantList args;

    // A part without values: its text holds only code's own constants.
    Condition &add(const QString &part)
    {
        parts << part;
        return *this;
    }
    Condition &add(const QString &part, const QVariant &value)
    {
        parts << part;
        args << value;
        return *this;
    }
    Condition &add(const QString &part, const QVariantList &values)
    {
        parts << part;
        args << values;
        return *this;
    }
    // The rows of one book: the default book's by user and book, another book's by book.
    // `byIds`: the rows are looked up by their ids, not walked by the book's index.
    Condition &book(const QString &userId, qint64 bookId, bool byIds = false)
    {
        if (bookId == Book::DEFAULT_BOOK_ID)
            user(userId);
        return add(byIds ? QStringLiteral("+bookid=?") : QStringLiteral("bookid=?"), bookId);
    }
    // The user's rows; without a login the bills recorded without one: no user id, stored empty or null.
    Condition &user(const QString &userId)
    {
        if (userId.isEmpty())
            return add(QStringLiteral("(userid IS NULL OR userid='')"));
        return add(QStringLiteral("userid=?"), userId);
    }
    // From start to end, both seconds included.
    Condition &period(qint64 start, qint64 end)
    {
        return add(QStringLiteral("time>=?"), start).add(QStringLiteral("time<?"), end + 1);
    }
    Condition &period(const TimeRangeInSec &range) { return period(range.start, range.end); }
};

void failFold(const QSqlQuery &q, DbError *error)
{
    const QString message = q.lastError().text() + QStringLiteral(" [") + q.lastQuery() + u']';
    qWarning().noquote() << QStringLiteral("======= 数据库错误 ") + message;
    if (error)
        error->set(message);
}

using IdChunks::placeholders;

// The ids of the chosen books; a book without id counts as the default book.
QList<qint64> bookIdsOf(const BookFilter &books)
{
    QList<qint64> ids;
    for (const Book &book : books.books())
        ids << book.bookid.value_or(Book::DEFAULT_BOOK_ID);
    return ids;
}

// The keyword as a part of a LIKE pattern with "/" as its escape character: each of the
// characters that the pattern or the statement could read otherwise is preceded by "/".
QString escapeLike(const QString &keyword)
{
    static const QString special = QStringLiteral("/'%&_()[]");
    QString out;
    out.reserve(keyword.size() * 2);
    for (const QChar c : keyword) {
        if (special.contains(c))
            out += u'/';
        out += c;
    }
    return out;
}

// SQLite refuses a LIKE pattern longer than this many bytes (of UTF-8).
constexpr qsizetype kLikePatternLimit = 50000;

// "The column holds the keyword", letters A to Z of either case alike, as a condition and its
// argument. A LIKE pattern ends at its first null character and has a length limit, so a
// keyword holding a null, or one too long for a pattern, is looked for with instr() in the
// lower-cased texts instead: lower() folds the same letters as LIKE, and instr() reads the
// whole of both texts.
class KeywordMatch
{
public:
    explicit KeywordMatch(const QString &keyword)
    {
        const QString pattern = u'%' + escapeLike(keyword) + u'%';
        m_whole = keyword.contains(QChar(u'\0')) || pattern.toUtf8().size() > kLikePatternLimit;
        m_arg = m_whole ? keyword : pattern;
    }

    QString on(const QString &column) const
    {
        return m_whole ? QStringLiteral("instr(lower(%1), lower(?)) > 0").arg(column)
                       : column + QStringLiteral(" LIKE ? ESCAPE '/'");
    }
    const QString &arg() const { return m_arg; }

private:
    bool m_whole = false;
    QString m_arg;
};

// The query of the remark index that every remark holding the keyword matches (the trigram
// tokens of the index, letters of either case alike, all present), or empty when the index
// cannot narrow the search: a keyword of fewer than three characters (no whole token), or one
// holding a character the index would read otherwise (a null or half of a surrogate pair).
// Each token is a quoted string of the index's query language, quotes doubled, so nothing of
// the keyword is read as an operator.
// How many bills the remark index names for its query, with those noted and not yet in it
// (0 when it cannot tell).
qint64 remarkIndexNamed(const QString &indexQuery)
{
    QSqlQuery q(DBProvider::database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM bill_remark_fts WHERE bill_remark_fts MATCH ?) + "
                             "(SELECT COUNT(*) FROM bill_remark_pending)"));
    q.addBindValue(indexQuery);
    return q.exec() && q.next() ? q.value(0).toLongLong() : 0;
}

QString remarkIndexQuery(const QString &keyword)
{
    QList<QStringView> chars;
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const QChar c = keyword.at(i);
        if (c.isNull() || c.isLowSurrogate())
            return {};
        if (c.isHighSurrogate()) {
            if (i + 1 >= keyword.size() || !keyword.at(i + 1).isLowSurrogate())
                return {};
            chars << QStringView(keyword).mid(i, 2);
            ++i;
            continue;
        }
        chars << QStringView(keyword).mid(i, 1);
    }
    const qsizetype n = chars.size();
    if (n < 3)
        return {};
    // Runs of three side by side cover the keyword; the last one ends with it.
    QList<qsizetype> starts;
    for (qsizetype start = 0; start + 3 <= n; start += 3)
        starts << start;
    if (starts.last() != n - 3)
        starts << n - 3;
    QStringList tokens;
    for (const qsizetype start : starts) {
        QString token;
        for (qsizetype k = start; k < start + 3; ++k)
            token += chars.at(k).toString();
        token.replace(u'"', QStringLiteral("\"\""));
        tokens << u'"' + token + u'"';
    }
    return tokens.join(QStringLiteral(" AND "));
}

// The listing options of written-out conditions, ordered by time.
ListOptions byTime(bool newestFirst = true, int limit = -1)
{
    ListOptions options;
    options.whereEquals = false;
    options.orderCols = {{QStringLiteral("time"), !newestFirst}};
    options.limit = limit;
    return options;
}

// The bills of one category of a book within the range, not deleted. The default book's
// category bills are the user's of any book.
Condition oneCategory(const QString &userId, qint64 bookId, qint64 categoryId, const TimeRangeInSec &range)
{
    Condition c;
    if (bookId == Book::DEFAULT_BOOK_ID)
        c.user(userId);
    else
        c.add(QStringLiteral("bookid=?"), bookId);
    c.add(QStringLiteral("cateid=?"), categoryId).period(range).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    return c;
}

} // namespace

// ---- reading ------------------------------------------------------------------------------------

BillDao::RowRead BillDao::readRow(const QVariantList &row, Bill &bill, DbError *error) const
{
    // An amount or a type kept as a text (or bytes) is no figure to show or add up: the bill
    // is left out, and named in the log, rather than failing everything read with it.
    static const struct
    {
        qsizetype id, money, type;
    } at{Bill::dbColumns().indexOf(QLatin1String("id")), Bill::dbColumns().indexOf(QLatin1String("money")),
         Bill::dbColumns().indexOf(QLatin1String("type"))};
    const auto notANumber = [](const QVariant &v) {
        const int kind = v.typeId();
        return kind == QMetaType::QString || kind == QMetaType::QByteArray;
    };
    if (row.size() == Bill::dbColumns().size() && (notANumber(row.at(at.money)) || notANumber(row.at(at.type)))) {
        qWarning().noquote() << getTableName() + QStringLiteral(": bill %1 left out, its amount or type is not a number")
                                                     .arg(row.at(at.id).toString());
        return RowRead::Empty;
    }
    ReadError readError;
    const bool read = Bill::fromDbRow(row, bill, &readError);
    if (readError) {
        const QString message = getTableName() + QStringLiteral(": ") + readError.message();
        qWarning().noquote() << QStringLiteral("======= 读取数据失败 ") + message;
        if (error)
            error->set(message);
        return RowRead::Failed;
    }
    return read ? RowRead::Read : RowRead::Empty;
}

bool BillDao::attachCategories(QList<Bill> &bills, DbError *error, QSet<qint64> moreIds,
                               QHash<qint64, Category> *read) const
{
    for (const Bill &bill : std::as_const(bills)) {
        if (bill.cateid.value_or(0) != 0)
            moreIds.insert(*bill.cateid);
    }
    if (moreIds.isEmpty()) {
        if (read)
            read->clear();
        return true;
    }
    // Every category in one query per batch of ids, each read once.
    DbError local;
    QHash<qint64, Category> categories =
        CategoryDao().mapByIds(QList<qint64>(moreIds.cbegin(), moreIds.cend()), &local);
    if (local.passTo(error))
        return false;
    for (Bill &bill : bills) {
        if (!bill.cateid)
            continue;
        const auto it = categories.constFind(*bill.cateid);
        if (it != categories.constEnd())
            bill.category = *it;
    }
    if (read)
        *read = std::move(categories);
    return true;
}

QList<Bill> BillDao::_listFromDB(const QStringList &wheres, const QVariantList &args, const ListOptions &options,
                                 bool loadCategory, const std::function<bool(const Bill &)> &filter, DbError *error,
                                 const ReadStop *stop, Columns columns) const
{
    // Where each column of a row's read goes in a whole row; the columns not read stay null.
    static const QList<qsizetype> rowPlaces = [] {
        QList<qsizetype> places;
        for (const QString &column : Bill::rowColumns())
            places << Bill::dbColumns().indexOf(column);
        return places;
    }();
    const bool lean = columns == Columns::Row;
    const QStringList &selected = lean ? Bill::rowColumns() : Bill::dbColumns();
    QList<Bill> bills;
    QVariantList values(Bill::dbColumns().size());
    const bool ok = forEachRow(
        selected, wheres, args, options,
        [&](const QSqlQuery &query) {
            if (stop && stop->stopped())
                return false;
            for (int i = 0; i < selected.size(); ++i)
                values[lean ? rowPlaces.at(i) : i] = query.value(i);
            // Read in place as the list's last bill: a bill is as large as a kilobyte, and
            // a listing may hold a hundred thousand of them.
            Bill &bill = bills.emplaceBack();
            const RowRead read = readRow(values, bill, error);
            if (read == RowRead::Failed)
                return false;
            bill.lean = lean;
            if (read == RowRead::Empty || (filter && !filter(bill)))
                bills.removeLast();
            return true;
        },
        error);
    if (!ok || (stop && stop->stopped()) || (loadCategory && !attachCategories(bills, error)))
        return {};
    return bills;
}

QList<Bill> BillDao::listByTimeRange(const QString &userId, const QList<qint64> &bookIds, const TimeRangeInSec &range,
                                     const BillTimeListOptions &options, DbError *error) const
{
    QList<Bill> all;
    for (const qint64 bookId : bookIds) {
        Condition c;
        c.book(userId, bookId).period(range).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
        if (bookId != Book::DEFAULT_BOOK_ID && !options.memberId.isEmpty())
            c.add(QStringLiteral("userid=?"), options.memberId);
        if (options.type)
            c.add(QStringLiteral("type=?"), *options.type);
        // The book-and-time index holds the extra: the rows left out are never fetched.
        if (options.withExtraOnly)
            c.add(QStringLiteral("extra IS NOT NULL AND extra!='null'"));
        DbError local;
        QList<Bill> bills = _listFromDB(c.parts, c.args, byTime(!options.oldestFirst), options.loadCategory,
                                        options.filter, &local, nullptr, options.columns);
        if (local.passTo(error))
            return {};
        if (bookIds.size() == 1)
            return bills;
        all.append(std::move(bills));
    }
    return all;
}

QList<Bill> BillDao::listByTime(const QString &userId, const BookFilter &books, const DateFilter &date,
                                const std::optional<BookConfig> &config, const BillTimeListOptions &options,
                                DbError *error) const
{
    return listByTimeRange(userId, bookIdsOf(books), BookConfig::getTimeRangeByDateFilter(date, config), options,
                           error);
}

QList<Bill> BillDao::listByPeriod(const QString &userId, const BookFilter &books, const TimeRangeInSec &range,
                                  const BillTimeListOptions &options, DbError *error) const
{
    return listByTimeRange(userId, bookIdsOf(books), range, options, error);
}

std::optional<TimeRangeInSec> BillDao::timeBounds(const QString &userId, const BookFilter &books,
                                                  const TimeRangeInSec &range, DbError *error) const
{
    QList<std::pair<QStringList, QVariantList>> conditions;
    for (const qint64 bookId : bookIdsOf(books)) {
        Condition c;
        c.book(userId, bookId).period(range).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
        conditions.append({c.parts, c.args});
    }
    return timeBoundsOf(conditions, error);
}

std::optional<TimeRangeInSec> BillDao::timeBoundsOf(const QList<std::pair<QStringList, QVariantList>> &conditions,
                                                    DbError *error) const
{
    std::optional<TimeRangeInSec> bounds;
    for (const auto &[parts, args] : conditions) {
        for (const bool newestFirst : {false, true}) {
            DbError local;
            const QList<Bill> one = _listFromDB(parts, args, byTime(newestFirst, 1), false, {}, &local);
            if (local.passTo(error))
                return std::nullopt;
            if (one.isEmpty())
                break;
            const qint64 time = one.first().time.value_or(0);
            if (!bounds)
                bounds = TimeRangeInSec{time, time};
            bounds->start = std::min(bounds->start, time);
            bounds->end = std::max(bounds->end, time);
        }
    }
    return bounds;
}

QList<Bill> BillDao::listByDay(const QString &userId, const DateFilter &date, const BookFilter &books,
                               bool loadCategory, DbError *error) const
{
    BillTimeListOptions options;
    options.loadCategory = loadCategory;
    return listByTime(userId, books, date, std::nullopt, options, error);
}

QList<Bill> BillDao::listByMember(const QString &userId, const QString &memberUserId, const DateFilter &date,
                                  const BookFilter &books, DbError *error) const
{
    BillTimeListOptions options;
    options.memberId = memberUserId;
    return listByTime(userId, books, date, std::nullopt, options, error);
}

QList<Bill> BillDao::listByCategory(const QString &userId, qint64 bookId, qint64 categoryId, const DateFilter &date,
                                    const std::optional<BookConfig> &config, bool includeSub, DbError *error) const
{
    DbError local;
    const QList<qint64> family = categoryFamily(userId, categoryId, includeSub, &local);
    if (local.passTo(error))
        return {};
    return listByCategories(userId, bookId, family, BookConfig::getTimeRangeByDateFilter(date, config), error);
}

QList<qint64> BillDao::categoryFamily(const QString &userId, qint64 categoryId, bool includeSub, DbError *error) const
{
    QList<qint64> family{categoryId};
    // Without a login the bills have no user id, their categories are kept under the logout user.
    if (includeSub)
        family.append(
            CategoryDao().getSubListIds(userId.isEmpty() ? CategoryDao::kLogoutUserId : userId, categoryId, error));
    return family;
}

QList<Bill> BillDao::listByCategories(const QString &userId, qint64 bookId, const QList<qint64> &categoryIds,
                                      const TimeRangeInSec &range, DbError *error) const
{
    QList<Bill> bills;
    for (const qint64 categoryId : categoryIds) {
        DbError local;
        bills.append(listByOneCategory(userId, bookId, categoryId, range, &local));
        if (local.passTo(error))
            return {};
    }
    return bills;
}

qsizetype BillDao::categoryRowsAtMost(const QList<qint64> &categoryIds, const TimeRangeInSec &range,
                                     DbError *error) const
{
    if (categoryIds.isEmpty())
        return 0;
    QVariantList ids;
    for (const qint64 id : categoryIds)
        ids << id;
    Condition c;
    c.add(QStringLiteral("cateid IN (") + placeholders(ids.size()) + u')', ids).period(range);
    return count(c.parts, c.args, false, error);
}

std::optional<TimeRangeInSec> BillDao::categoryTimeBounds(const QString &userId, qint64 bookId,
                                                          const QList<qint64> &categoryIds,
                                                          const TimeRangeInSec &range, DbError *error) const
{
    QList<std::pair<QStringList, QVariantList>> conditions;
    for (const qint64 categoryId : categoryIds) {
        const Condition c = oneCategory(userId, bookId, categoryId, range);
        conditions.append({c.parts, c.args});
    }
    return timeBoundsOf(conditions, error);
}

QList<Bill> BillDao::listByOneCategory(const QString &userId, qint64 bookId, qint64 categoryId,
                                       const TimeRangeInSec &range, DbError *error) const
{
    const Condition c = oneCategory(userId, bookId, categoryId, range);
    return _listFromDB(c.parts, c.args, byTime(), true, {}, error);
}

std::optional<BillDao::SearchTerms> BillDao::SearchTerms::of(const QString &userId, const QString &keyword,
                                                             const DateFilter &date, const MoneyFilter &money,
                                                             const TypesFilter &types, const BookFilter &books)
{
    if (keyword.isEmpty() || books.books().isEmpty())
        return std::nullopt;
    SearchTerms terms;
    terms.userId = userId;
    terms.keyword = keyword;
    terms.bookId = books.books().first().bookid.value_or(Book::DEFAULT_BOOK_ID);
    if (!date.isAll())
        terms.period = TimeRangeInSec{date.getStartDayInSec(), date.getEndDayInSec()};
    if (types.single && !types.isAll() && !types.types().isEmpty())
        terms.type = types.types().first();
    if (money.max >= 0 && money.max >= money.min)
        terms.money = std::pair{money.min, money.max};
    return terms;
}

QList<Bill> BillDao::search(const QString &userId, const QString &keyword, const DateFilter &date,
                            const MoneyFilter &money, const TypesFilter &types, const BookFilter &books, DbError *error,
                            RemarkLookup lookup) const
{
    const std::optional<SearchTerms> terms = SearchTerms::of(userId, keyword, date, money, types, books);
    return terms ? search(*terms, error, lookup) : QList<Bill>();
}

QList<Bill> BillDao::search(const SearchTerms &terms, DbError *error, RemarkLookup lookup, int limit,
                            const ReadStop *stop, Columns columns) const
{
    const QString &keyword = terms.keyword;
    if (keyword.isEmpty())
        return {};
    const KeywordMatch holdsKeyword(keyword);
    const qint64 bookId = terms.bookId;
    const double amount = PNMoneyFormatter::string2Double(keyword, -1.0);

    // The book's categories whose names hold the keyword.
    QString categories = QStringLiteral("cateid IN (SELECT id FROM category WHERE ") +
                         holdsKeyword.on(QStringLiteral("name")) + QStringLiteral(" AND ");
    QVariantList categoryArgs{holdsKeyword.arg()};
    if (bookId == Book::DEFAULT_BOOK_ID) {
        categories += QStringLiteral("userid=? AND ");
        categoryArgs << terms.userId;
    }
    categories += QStringLiteral("bookid=?)");
    categoryArgs << bookId;

    Condition c;
    // The bills whose remarks may hold the keyword, by the remark index, and those of the
    // categories: only these are compared below. An amount is looked up in every bill.
    const QString indexQuery = lookup == RemarkLookup::Indexed && amount <= 0 ? remarkIndexQuery(keyword) : QString();
    // Over all dates the bills the index names are fewer than the book's: each is looked up
    // among the book's ids and only the book's are read. Within a period the period's bills
    // are walked by time instead, each checked against the named ones; so are all the book's
    // bills for the newest few of a keyword that many bills hold, which the walk meets early
    // (looking all of them up and ordering them by time took several times as long).
    const bool byIds =
        !indexQuery.isEmpty() && !terms.period && !(limit > 0 && remarkIndexNamed(indexQuery) >= kWalkForNewestFrom);
    if (!indexQuery.isEmpty()) {
        // First among the conditions: it needs only the id, so the other bills of the book
        // are passed over without reading them.
        // The bills noted for the index and not yet in it are looked at too.
        const QString named =
            QStringLiteral("SELECT rowid FROM bill_remark_fts WHERE bill_remark_fts MATCH ? "
                           "UNION ALL SELECT id FROM bill_remark_pending UNION ALL SELECT id FROM user_bill WHERE ") +
            categories;
        if (byIds)
            c.add(QStringLiteral("id IN (SELECT id FROM user_bill WHERE bookid=? AND id IN (") + named + QStringLiteral("))"),
                  QVariantList{bookId, indexQuery} + categoryArgs);
        else
            c.add(QStringLiteral("id IN (") + named + u')', QVariantList{indexQuery} + categoryArgs);
    }
    c.book(terms.userId, bookId, byIds).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    if (terms.period)
        c.period(*terms.period);
    if (terms.type)
        c.add(QStringLiteral("type=?"), *terms.type);
    if (terms.money)
        c.add(QStringLiteral("money>=?"), terms.money->first).add(QStringLiteral("money<=?"), terms.money->second);

    // The remark, the amount or the category's name.
    QString match = u'(' + holdsKeyword.on(QStringLiteral("remark"));
    QVariantList matchArgs{holdsKeyword.arg()};
    if (amount > 0) {
        match += QStringLiteral(" OR money=?");
        matchArgs << amount;
    }
    match += QStringLiteral(" OR ") + categories + u')';
    matchArgs << categoryArgs;
    c.add(match, matchArgs);
    ListOptions options = byTime(true, limit);
    options.orderCols << OrderByCol{QStringLiteral("id"), false};
    return _listFromDB(c.parts, c.args, options, true, {}, error, stop, columns);
}

bool BillDao::foldRemarkIndex(DbError *error) const
{
    return foldRemarkIndex(-1, nullptr, error);
}

bool BillDao::foldRemarkIndex(int most, bool *more, DbError *error) const
{
    if (more)
        *more = false;
    return runInTransaction(
        [&] {
            QSqlQuery q(DBProvider::database());
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM bill_remark_pending)")) || !q.next()) {
                failFold(q, error);
                return false;
            }
            if (!q.value(0).toBool())
                return true;
            q.finish();
            // The noted ids of this run: all of them, or the lowest ones.
            const QString noted = most < 0 ? QStringLiteral("SELECT id FROM bill_remark_pending")
                                           : QStringLiteral("SELECT id FROM bill_remark_pending ORDER BY id LIMIT ") +
                                                 QString::number(most);
            // Out of the index first, then back in by id, then forgotten.
            const QStringList steps{
                QStringLiteral("DELETE FROM bill_remark_fts WHERE rowid IN (") + noted + u')',
                QStringLiteral("INSERT INTO bill_remark_fts (rowid, remark) SELECT id, remark FROM user_bill "
                               "WHERE id IN (") +
                    noted + QStringLiteral(") AND length(remark) >= 3 ORDER BY id"),
                QStringLiteral("DELETE FROM bill_remark_pending WHERE id IN (") + noted + u')'};
            for (const QString &sql : steps) {
                if (!q.exec(sql)) {
                    failFold(q, error);
                    return false;
                }
            }
            if (more && most >= 0) {
                if (!q.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM bill_remark_pending)")) || !q.next()) {
                    failFold(q, error);
                    return false;
                }
                *more = q.value(0).toBool();
            }
            return true;
        },
        error);
}

QList<Bill> BillDao::listByIds(const QList<qint64> &ids, DbError *error) const
{
    if (ids.isEmpty())
        return {};
    QStringList marks;
    QVariantList args;
    for (qint64 id : ids) {
        marks << QStringLiteral("?");
        args << id;
    }
    Condition c;
    c.add(QStringLiteral("id IN (") + marks.join(u',') + u')', args).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    return _listFromDB(c.parts, c.args, byTime(), true, {}, error);
}

QList<BillDao::SumGroup> BillDao::sumGroups(const QString &userId, qint64 bookId, const TimeRangeInSec &range,
                                           const QStringList &memberIds, DbError *error,
                                           QList<Bill> *wholeBills) const
{
    // A bill reads plainly when it has no extra and its amount and type are numbers: its split
    // is then its amount under its type. (The columns' types keep the other values in their
    // kinds: text stays text, a whole number an integer.) A bill that stands alone is a group
    // of its own, whose amount, time and extra are that bill's own values as stored.
    static const QString plain = QStringLiteral(
        "(extra IS NULL OR extra='null') AND typeof(money) IN ('integer','real') AND typeof(type) IN ('integer','null')");
    static const QString expressions = QStringLiteral("CASE WHEN ") + plain +
                                       QStringLiteral(" THEN 0 ELSE id END AS whole, type, cateid, userid, username, "
                                                      "money>0 AS positive, SUM(money), COUNT(*), MAX(time), MIN(time), "
                                                      "money, extra");
    static const QString grouping = QStringLiteral(" GROUP BY whole, type, cateid, userid, username, positive");
    Condition c;
    c.book(userId, bookId).period(range).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    if (!memberIds.isEmpty()) {
        QVariantList members;
        for (const QString &id : memberIds)
            members << id;
        c.add(QStringLiteral("userid IN (") + placeholders(members.size()) + u')', members);
    }
    // The row of a bill that stands alone, its other columns null, read as a listing reads it.
    static const QStringList &columns = Bill::dbColumns();
    static const struct
    {
        qsizetype id, userid, bookid, type, money, cateid, time, extra, username;
    } at{columns.indexOf(QLatin1String("id")),     columns.indexOf(QLatin1String("userid")),
         columns.indexOf(QLatin1String("bookid")), columns.indexOf(QLatin1String("type")),
         columns.indexOf(QLatin1String("money")),  columns.indexOf(QLatin1String("cateid")),
         columns.indexOf(QLatin1String("time")),   columns.indexOf(QLatin1String("extra")),
         columns.indexOf(QLatin1String("username"))};
    QVariantList row;
    const qsizetype firstWhole = wholeBills ? wholeBills->size() : 0;
    QList<SumGroup> groups;
    const auto optionalText = [](const QVariant &v) { return v.isNull() ? std::nullopt : std::optional(v.toString()); };
    const bool ok = forEachSelected(
        expressions, c.parts, c.args, grouping,
        [&](const QSqlQuery &q) {
            SumGroup &g = groups.emplaceBack();
            g.wholeBillId = q.value(0).toLongLong();
            if (!q.isNull(1))
                g.type = q.value(1).toInt();
            if (!q.isNull(2))
                g.cateid = q.value(2).toLongLong();
            g.userid = optionalText(q.value(3));
            g.userName = optionalText(q.value(4));
            g.positive = q.value(5).toInt() == 1;
            g.money = q.value(6).toDouble();
            g.count = q.value(7).toInt();
            g.newest = q.value(8).toLongLong();
            g.oldest = q.value(9).toLongLong();
            if (!wholeBills || g.wholeBillId <= 0)
                return true;
            row.fill(QVariant(), columns.size());
            row[at.id] = q.value(0);
            row[at.userid] = q.value(3);
            row[at.bookid] = bookId;
            row[at.type] = q.value(1);
            row[at.money] = q.value(10);
            row[at.cateid] = q.value(2);
            row[at.time] = q.value(8);
            row[at.extra] = q.value(11);
            row[at.username] = q.value(4);
            Bill &bill = wholeBills->emplaceBack();
            const RowRead read = readRow(row, bill, error);
            if (read == RowRead::Failed)
                return false;
            if (read == RowRead::Empty)
                wholeBills->removeLast();
            return true;
        },
        error);
    if (!ok) {
        if (wholeBills)
            wholeBills->resize(firstWhole);
        return {};
    }
    return groups;
}

QList<Bill> BillDao::readWhole(const QList<qint64> &ids, DbError *error) const
{
    return readByIds(ids, Columns::Whole, error);
}

QList<Bill> BillDao::readByIds(const QList<qint64> &ids, Columns columns, DbError *error) const
{
    QList<Bill> bills;
    ListOptions options;
    options.whereEquals = false;
    DbError local;
    IdChunks::forEach(ids, [&](const QString &condition, const QVariantList &values) {
        bills.append(_listFromDB({condition}, values, options, true, {}, &local, nullptr, columns));
        return !local;
    });
    if (local.passTo(error))
        return {};
    return bills;
}

QList<Bill> BillDao::listByMonth(const QString &userId, const Book &book, const DateFilter &date, bool loadCategory,
                                 DbError *error, Columns columns) const
{
    BillTimeListOptions options;
    options.loadCategory = loadCategory;
    options.columns = columns;
    return listByTimeRange(userId, {book.bookid.value_or(Book::DEFAULT_BOOK_ID)},
                           BookConfig::getTimeRangeByDateFilter(date, book.config), options, error);
}

QList<Bill> BillDao::listByAsset(const QString &userId, qint64 assetId, DbError *error) const
{
    Condition c;
    c.add(QStringLiteral("userid=?"), userId);
    // The indexes of source and target accounts hold only positive ids.
    if (assetId > 0)
        c.add(QStringLiteral("(assetid=? OR (fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?))"),
              QVariantList{assetId, assetId, assetId});
    else
        c.add(QStringLiteral("(assetid=? OR fromid=? OR targetid=?)"), QVariantList{assetId, assetId, assetId});
    c.add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    return _listFromDB(c.parts, c.args, byTime(), true, {}, error);
}

QList<Bill> BillDao::listByAssetPage(const QString &userId, qint64 assetId, int limit,
                                     const std::optional<AssetPageMark> &after, DbError *error, Columns columns) const
{
    ListOptions byTimeAndId = byTime(true, limit);
    byTimeAndId.orderCols.append({QStringLiteral("id"), false});
    // After the mark: older, or of the same second and a lower id. The time alone bounds the
    // walk of an index by account and time.
    const auto afterMark = [&after](Condition &c) {
        if (after)
            c.add(QStringLiteral("time<=? AND (time<? OR id<?)"), QVariantList{after->time, after->time, after->id});
    };
    if (assetId <= 0) {
        // No index holds these: one query over the three columns.
        Condition c;
        c.add(QStringLiteral("userid=?"), userId)
            .add(QStringLiteral("(assetid=? OR fromid=? OR targetid=?)"), QVariantList{assetId, assetId, assetId})
            .add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
        afterMark(c);
        return _listFromDB(c.parts, c.args, byTimeAndId, true, {}, error, nullptr, columns);
    }
    // One walk per column on its index by account and time, newest first, each of at most a
    // page: the page is the newest of the three together (a bill naming the account twice
    // counts once), so that a page never reads the account's older bills. Only the ids and
    // times are read until the page is known.
    struct Mark
    {
        qint64 time;
        qint64 id;
    };
    QList<Mark> marks;
    for (const QString &side : {QStringLiteral("assetid=?"), QStringLiteral("fromid>0 AND fromid=?"),
                                QStringLiteral("targetid>0 AND targetid=?")}) {
        Condition c;
        c.add(QStringLiteral("userid=?"), userId).add(side, assetId).add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
        afterMark(c);
        QString tail = QStringLiteral(" ORDER BY time DESC, id DESC");
        if (limit >= 0)
            tail += QStringLiteral(" LIMIT ") + QString::number(limit);
        const bool ok = forEachSelected(
            QStringLiteral("id, time"), c.parts, c.args, tail,
            [&marks](const QSqlQuery &q) {
                marks.append({q.value(1).toLongLong(), q.value(0).toLongLong()});
                return true;
            },
            error);
        if (!ok)
            return {};
    }
    std::sort(marks.begin(), marks.end(),
              [](const Mark &a, const Mark &b) { return a.time != b.time ? a.time > b.time : a.id > b.id; });
    marks.erase(std::unique(marks.begin(), marks.end(), [](const Mark &a, const Mark &b) { return a.id == b.id; }),
                marks.end());
    if (limit >= 0 && marks.size() > limit)
        marks.resize(limit);
    QList<qint64> ids;
    ids.reserve(marks.size());
    for (const Mark &mark : std::as_const(marks))
        ids << mark.id;
    DbError local;
    QList<Bill> bills = readByIds(ids, columns, &local);
    if (local.passTo(error))
        return {};
    std::sort(bills.begin(), bills.end(), [](const Bill &a, const Bill &b) {
        const qint64 ta = a.time.value_or(0), tb = b.time.value_or(0);
        return ta != tb ? ta > tb : a.id.value_or(0) > b.id.value_or(0);
    });
    return bills;
}

QList<Bill> BillDao::listByPackId(const QString &userId, qint64 packId, DbError *error) const
{
    Condition c;
    c.add(QStringLiteral("userid=?"), userId)
        .add(packId > 0 ? QStringLiteral("packid>0 AND packid=?") : QStringLiteral("packid=?"), packId)
        .add(QStringLiteral("status!=?"), Bill::STATUS_DELETED);
    return _listFromDB(c.parts, c.args, byTime(), true, {}, error);
}

QList<Bill> BillDao::loadBaoxiao(const QString &userId, qint64 bookId, bool baoxiaoed, DbError *error) const
{
    Condition c;
    // The type as a literal: the index of the reimbursement bills is chosen only for the same condition.
    static_assert(Bill::BAOXIAO == 5);
    c.add(QStringLiteral("(userid=? OR userid='')"), userId)
        .add(QStringLiteral("bookid=?"), bookId)
        .add(QStringLiteral("type=5"))
        .add(QStringLiteral("status=?"), Bill::STATUS_SYNCED);
    return _listFromDB(
        c.parts, c.args, byTime(), true, [baoxiaoed](const Bill &bill) { return bill.hasBaoxiaoed() == baoxiaoed; },
        error);
}

QList<Bill> BillDao::listUnSync(const QString &userId, DbError *error) const
{
    Condition c;
    // The status as a literal: the index of the pending rows is chosen only for the same condition.
    static_assert(Bill::STATUS_SYNCED == 1);
    c.add(QStringLiteral("(userid=? OR userid='')"), userId).add(QStringLiteral("status!=1"));
    return _listFromDB(c.parts, c.args, byTime(), false, {}, error);
}

QList<Bill> BillDao::listUnSyncPage(const QString &userId, int limit, std::optional<qint64> beforeId,
                                    DbError *error) const
{
    limit = qMax(1, limit);
    // The user's page and that of no user, each walked in the index of the pending rows from
    // the mark, then merged.
    QStringList owners{QStringLiteral("")};
    if (!userId.isEmpty())
        owners.prepend(userId);
    QList<Bill> out;
    for (const QString &owner : owners) {
        Condition c;
        c.add(QStringLiteral("userid=?"), owner).add(QStringLiteral("status!=1"));
        if (beforeId)
            c.add(QStringLiteral("id<?"), *beforeId);
        ListOptions options;
        options.whereEquals = false;
        options.orderCols = {{QStringLiteral("id"), false}};
        options.limit = limit;
        DbError local;
        out += _listFromDB(c.parts, c.args, options, false, {}, &local);
        if (local.passTo(error))
            return {};
    }
    if (owners.size() > 1) {
        std::sort(out.begin(), out.end(),
                  [](const Bill &a, const Bill &b) { return a.id.value_or(0) > b.id.value_or(0); });
        if (out.size() > limit)
            out.resize(limit);
    }
    return out;
}

bool BillDao::hasUnSync(const QString &userId, DbError *error) const
{
    return !listUnSyncPage(userId, 1, std::nullopt, error).isEmpty();
}

bool BillDao::setDeleteTime(qint64 id, qint64 seconds, DbError *error) const
{
    DbError local;
    updateFields(id, {{QStringLiteral("deletetime"), seconds}}, &local);
    return !local.passTo(error);
}

QHash<qint64, qint64> BillDao::deleteTimes(const QList<Bill> &deletions, DbError *error) const
{
    QList<qint64> ids;
    for (const Bill &bill : deletions) {
        if (bill.id)
            ids << *bill.id;
    }
    QHash<qint64, qint64> out;
    const bool read = IdChunks::forEach(ids, [&](const QString &in, const QVariantList &values) {
        return forEachSelected(
            QStringLiteral("id, deletetime"),
            {in, QStringLiteral("status=") + QString::number(Bill::STATUS_DELETED),
             QStringLiteral("deletetime IS NOT NULL")},
            values, QString(),
            [&](const QSqlQuery &row) {
                out.insert(row.value(0).toLongLong(), row.value(1).toLongLong());
                return true;
            },
            error);
    });
    return read ? out : QHash<qint64, qint64>();
}

int BillDao::countUnSync(const QString &userId, DbError *error) const
{
    Condition c;
    c.add(QStringLiteral("(userid=? OR userid='')"), userId).add(QStringLiteral("status!=1"));
    return count(c.parts, c.args, false, error);
}

std::optional<Bill> BillDao::findById(const QVariant &key, bool withCategory, DbError *error) const
{
    auto bill = findById(key, error);
    if (!bill || !withCategory || bill->cateid.value_or(0) <= 0)
        return bill;
    DbError local;
    auto category = CategoryDao().findById(*bill->cateid, &local);
    if (local.passTo(error))
        return std::nullopt;
    bill->category = std::move(category);
    return bill;
}

qint64 BillDao::findLastBillByCategory(const QString &userId, const Category &category, DbError *error) const
{
    if (!category.id)
        return -1;
    Condition c;
    c.add(QStringLiteral("(userid=? OR userid='')"), userId)
        .add(QStringLiteral("bookid=?"), category.bookId.value_or(Book::DEFAULT_BOOK_ID))
        .add(QStringLiteral("cateid=?"), *category.id)
        .add(QStringLiteral("status=?"), Bill::STATUS_SYNCED)
        .add(QStringLiteral("time<=?"), Clock::nowSeconds());
    const QList<Bill> found = _listFromDB(c.parts, c.args, byTime(true, 1), false, {}, error);
    return found.isEmpty() ? -1 : found.first().assetid.value_or(-1);
}

std::optional<Bill> BillDao::findLastBillOfDay(const QString &userId, qint64 dayStartSec, DbError *error) const
{
    Condition c;
    c.add(QStringLiteral("(userid=? OR userid='')"), userId)
        .add(QStringLiteral("bookid=?"), CurrentBook::id())
        .add(QStringLiteral("time>=?"), dayStartSec)
        .add(QStringLiteral("time<?"), Clock::fromSeconds(dayStartSec).addDays(1).toSecsSinceEpoch())
        .add(QStringLiteral("status=?"), Bill::STATUS_SYNCED);
    const QList<Bill> found = _listFromDB(c.parts, c.args, byTime(true, 1), false, {}, error);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// ---- writing ------------------------------------------------------------------------------------

QString BillDao::overwriteStoredRowWhen() const
{
    return QStringLiteral("status IS NOT %1 AND status IS NOT %2").arg(Bill::STATUS_DELETED).arg(Bill::STATUS_PENDING);
}

bool BillDao::refusesToStore(const Bill &bill, DbError *error) const
{
    if (!bill.lean)
        return false;
    const QString message =
        getTableName() + QStringLiteral(": bill %1 was read for a list's row only, not stored")
                             .arg(bill.id ? QString::number(*bill.id) : QStringLiteral("without id"));
    qWarning().noquote() << QStringLiteral("======= ") + message;
    if (error)
        error->set(message);
    return true;
}

Bill BillDao::whole(const Bill &bill, DbError *error) const
{
    if (!bill.lean || !bill.id)
        return bill;
    DbError local;
    std::optional<Bill> stored = findById(*bill.id, true, &local);
    if (local.passTo(error) || !stored)
        return bill;
    stored->isGroupLast = bill.isGroupLast;
    return std::move(*stored);
}

bool BillDao::saveAll(const QList<Bill> &bills, DbError *error) const
{
    if (bills.isEmpty())
        return true;
    for (const Bill &bill : bills) {
        if (refusesToStore(bill, error))
            return false;
    }
    QList<Category> categories;
    QSet<qint64> categoryIds;
    // The positions of the bills that a row can hold.
    QList<qsizetype> kept;
    kept.reserve(bills.size());
    for (qsizetype i = 0; i < bills.size(); ++i) {
        const Bill &bill = bills.at(i);
        if (!bill.id || !bill.time) {
            qWarning().noquote() << QStringLiteral("======= bill of a list left out, it has no %1 (id %2)")
                                        .arg(bill.id ? QStringLiteral("time") : QStringLiteral("id"))
                                        .arg(bill.id ? QString::number(*bill.id) : QStringLiteral("none"));
            continue;
        }
        kept << i;
        if (bill.category && bill.category->id && !categoryIds.contains(*bill.category->id)) {
            categoryIds.insert(*bill.category->id);
            categories.append(*bill.category);
        }
    }
    const QStringList &columns = Bill::dbColumns();
    static const qsizetype statusColumn = columns.indexOf(QStringLiteral("status"));
    return runInTransaction(
        [&] {
            return saveRowValues(
                       columns, kept.size(),
                       [&](qsizetype i) {
                           QVariantList row = bills.at(kept.at(i)).toDbRow();
                           row[statusColumn] = Bill::STATUS_SYNCED;
                           return row;
                       },
                       error) &&
                   CategoryDao().saveAll(categories, error);
        },
        error);
}

bool BillDao::saveMonthBillList(const QString &userId, qint64 bookId, const QList<Bill> &bills, const DateFilter &date,
                                const std::optional<BookConfig> &config, DbError *error) const
{
    return runInTransaction(
        [&] { return clearMonthBillList(userId, bookId, date, config, error) && saveAll(bills, error); }, error);
}

bool BillDao::clearMonthBillList(const QString &userId, qint64 bookId, const DateFilter &date,
                                 const std::optional<BookConfig> &config, DbError *error) const
{
    Condition c;
    c.book(userId, bookId)
        .period(BookConfig::getTimeRangeByDateFilter(date, config))
        .add(QStringLiteral("status=?"), Bill::STATUS_SYNCED);
    DbError local;
    const int deleted = deleteAll(c.parts, c.args, false, &local);
    qDebug().noquote() << QStringLiteral("====== 清除月账单 %1").arg(deleted);
    return !local.passTo(error);
}

bool BillDao::replaceStatBills(const QString &userId, const DateFilter &date, const BookFilter &books,
                               const BookMemberFilter &members, const std::optional<BookConfig> &config,
                               const QList<Bill> &bills, DbError *error) const
{
    return runInTransaction([&] { return clear(userId, date, books, members, error, config) && saveAll(bills, error); },
                            error);
}

bool BillDao::clear(const QString &userId, const DateFilter &date, const BookFilter &books,
                    const BookMemberFilter &members, DbError *error, const std::optional<BookConfig> &config) const
{
    const TimeRangeInSec range = BookConfig::getTimeRangeByDateFilter(date, config);
    const QStringList memberIds = members.asSet();
    QVariantList memberArgs;
    for (const QString &id : memberIds)
        memberArgs << id;
    bool ok = true;
    for (const qint64 bookId : bookIdsOf(books)) {
        Condition c;
        c.book(userId, bookId)
            .period(range)
            .add(QStringLiteral("status=?"), Bill::STATUS_SYNCED);
        if (!memberIds.isEmpty())
            c.add(QStringLiteral("userid IN (") + placeholders(memberIds.size()) + u')', memberArgs);
        DbError local;
        deleteAll(c.parts, c.args, false, &local);
        if (local) {
            qWarning().noquote() << QStringLiteral("======= 清除账单失败 book=%1 %2").arg(bookId).arg(local.message());
            local.passTo(error);
            ok = false;
        }
    }
    return ok;
}

bool BillDao::saveSyncResult(const std::optional<SyncDataSet> &result, const SyncSet<Bill> &sent, DbError *error,
                             QList<ReplacedBill> *replaced) const
{
    if (replaced)
        replaced->clear();
    if (!result)
        return true;
    // What each sent bill looked like when it went up, as the table row it was read from:
    // changes and deletions apart, since an answer confirms each only in its own list.
    QHash<qint64, QVariantList> sentChanges;
    QHash<qint64, QVariantList> sentDeletions;
    QHash<qint64, const Bill *> sentChangeBills;
    QHash<qint64, const Bill *> sentDeletionBills;
    for (const Bill &bill : sent.changes) {
        if (bill.id) {
            sentChanges.insert(*bill.id, bill.toDbRow());
            sentChangeBills.insert(*bill.id, &bill);
        }
    }
    for (const Bill &bill : sent.deletions) {
        if (bill.id) {
            sentDeletions.insert(*bill.id, bill.toDbRow());
            sentDeletionBills.insert(*bill.id, &bill);
        }
    }
    return runInTransaction(
        [&] {
            QSqlDatabase db = DBProvider::database();
            QSqlQuery read(db);
            QSqlQuery mark(db);
            QSqlQuery remove(db);
            const QString table = getTableName();
            const QStringList &columns = Bill::dbColumns();
            auto fail = [&](const QString &message) {
                qWarning().noquote() << QStringLiteral("======= 数据库错误 ") + message;
                if (error)
                    error->set(message);
                return false;
            };
            auto prepare = [&](QSqlQuery &query, const QString &sql) {
                return query.prepare(sql) || fail(query.lastError().text());
            };
            auto run = [&](QSqlQuery &query) {
                return query.exec() || fail(query.lastError().text() + QStringLiteral(" [") + query.lastQuery() + u']');
            };
            if (!prepare(read, QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") + table +
                                   QStringLiteral(" WHERE id=?")) ||
                !prepare(mark, QStringLiteral("UPDATE ") + table + QStringLiteral(" SET status=? WHERE id=?")) ||
                !prepare(remove, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id=?")))
                return false;
            read.setForwardOnly(true);
            // Whether the stored row is still the version that was sent. Both sides go through
            // the same reader and writer, so only a real change (an edit in the same second as
            // the sent version included) tells them apart.
            QVariantList values(columns.size());
            // The stored row with the id; none without one (or on an error, then ok is false).
            auto stored = [&](qint64 id, bool *ok) -> std::optional<Bill> {
                read.bindValue(0, id);
                if (!run(read)) {
                    *ok = false;
                    return std::nullopt;
                }
                if (!read.next())
                    return std::nullopt;
                for (int i = 0; i < values.size(); ++i)
                    values[i] = read.value(i);
                read.finish();
                return Bill::fromDbRow(values);
            };
            auto unchanged = [&](qint64 id, const QVariantList &sentRow, bool *ok) {
                const std::optional<Bill> row = stored(id, ok);
                return row && row->toDbRow() == sentRow;
            };
            // Changes that the server took as done while another device's version stands, and
            // deletions that a later edit elsewhere overruled: while the row is still the
            // version sent, that version is kept aside for the user and the row takes the
            // standing one (or goes, when the bill was deleted elsewhere). A row edited since
            // stays pending: the newer edit goes up next time.
            QSet<qint64> keptIds;
            QList<ReplacedBill> versions;
            const qint64 now = Clock::nowSeconds();
            auto keepSent = [&](qint64 id, ReplacedBill::Reason reason, bool *ok) {
                auto sentRow = sentChanges.constFind(id);
                const Bill *mineSent = sentChangeBills.value(id);
                // A deletion is overruled only by a standing bill (reason: edited elsewhere).
                if (sentRow == sentChanges.constEnd() && reason == ReplacedBill::EditedElsewhere) {
                    sentRow = sentDeletions.constFind(id);
                    mineSent = sentDeletionBills.value(id);
                    if (sentRow == sentDeletions.constEnd())
                        return false;
                } else if (sentRow == sentChanges.constEnd()) {
                    return false; // not sent as a change: the answer's lists decide
                }
                keptIds.insert(id);
                if (!unchanged(id, *sentRow, ok))
                    return false;
                const Bill &mine = *mineSent;
                ReplacedBill version;
                version.billId = id;
                version.userId = mine.userid.value_or(QString());
                version.bookId = mine.bookId;
                version.reason = reason;
                version.replacedAt = now;
                version.bill = mine;
                versions << version;
                return true;
            };
            for (const Bill &standing : result->keptBills) {
                bool ok = true;
                if (!keepSent(*standing.id, ReplacedBill::EditedElsewhere, &ok)) {
                    if (!ok)
                        return false;
                    continue;
                }
                // Marked synced first, so that the bulk save of server bills overwrites it.
                mark.bindValue(0, Bill::STATUS_SYNCED);
                mark.bindValue(1, *standing.id);
                if (!run(mark) || !saveAll({standing}, error))
                    return false;
            }
            for (const qint64 id : result->keptDelIds) {
                bool ok = true;
                if (!keepSent(id, ReplacedBill::DeletedElsewhere, &ok)) {
                    if (!ok)
                        return false;
                    continue;
                }
                remove.bindValue(0, id);
                if (!run(remove))
                    return false;
            }
            // What this device lost to changes that did not come with this upload (those of bills
            // it carried are its own answer's to tell): its version is kept aside. A bill
            // deleted elsewhere leaves the table while its row is in step with the server and no
            // newer than the version lost; a row changed here since stays pending, and its
            // change meets the deletion on the server instead.
            for (const ReplacedBill &notice : result->replacedElsewhere) {
                const qint64 id = notice.billId;
                if (sentChanges.contains(id) || sentDeletions.contains(id) || keptIds.contains(id))
                    continue;
                if (notice.reason == ReplacedBill::DeletedElsewhere) {
                    bool ok = true;
                    const std::optional<Bill> row = stored(id, &ok);
                    if (!ok)
                        return false;
                    if (row && (row->status != Bill::STATUS_SYNCED ||
                                row->updatetime.value_or(0) > notice.bill.updatetime.value_or(0)))
                        continue;
                    if (row) {
                        remove.bindValue(0, id);
                        if (!run(remove))
                            return false;
                    }
                }
                keptIds.insert(id);
                ReplacedBill version = notice;
                version.replacedAt = now;
                versions << version;
            }
            if (!versions.isEmpty()) {
                qDebug().noquote() << QStringLiteral("====== 其他设备的修改替换了 %1 笔账单").arg(versions.size());
                if (!ReplacedBillDao().keep(versions, now, error))
                    return false;
            }
            // Ids of the answer that this upload did not carry in that list (another user's
            // bill, one recorded while the upload was on its way, a deletion named as an
            // update), and ids whose row has changed since it was sent: their rows stay as
            // they are; the changed ones go up with the next sync.
            QList<qint64> notSent;
            int changedSince = 0;
            // Runs query on each id of the list that went up as one of sentRows and whose row
            // is unchanged since.
            auto apply = [&](const std::optional<QList<qint64>> &ids, const QHash<qint64, QVariantList> &sentRows,
                             QSqlQuery &query, bool withStatus) {
                if (!ids)
                    return true;
                for (const qint64 id : *ids) {
                    if (keptIds.contains(id))
                        continue;
                    const auto sentRow = sentRows.constFind(id);
                    if (sentRow == sentRows.constEnd()) {
                        notSent << id;
                        continue;
                    }
                    bool ok = true;
                    if (!unchanged(id, *sentRow, &ok)) {
                        if (!ok)
                            return false;
                        ++changedSince;
                        continue;
                    }
                    int i = 0;
                    if (withStatus)
                        query.bindValue(i++, Bill::STATUS_SYNCED);
                    query.bindValue(i, id);
                    if (!run(query))
                        return false;
                }
                return true;
            };
            // A change is confirmed as new or as updated, a deletion only as deleted: a deletion
            // named as an update stays pending, so the deleted bill does not show again.
            if (!apply(result->newIds, sentChanges, mark, true) || !apply(result->updateIds, sentChanges, mark, true) ||
                !apply(result->delIds, sentDeletions, remove, false))
                return false;
            if (changedSince > 0)
                qDebug().noquote() << QStringLiteral("====== 同步结果未标记 %1").arg(changedSince);
            if (!notSent.isEmpty()) {
                QStringList ids;
                for (qsizetype i = 0; i < notSent.size() && i < kLoggedIds; ++i)
                    ids << QString::number(notSent.at(i));
                if (notSent.size() > kLoggedIds)
                    ids << QStringLiteral("…");
                qWarning().noquote() << QStringLiteral("======= sync result names %1 ids this upload did not carry "
                                                       "in that list, left alone: %2")
                                            .arg(notSent.size())
                                            .arg(ids.join(u','));
            }
            if (replaced)
                *replaced = std::move(versions);
            return true;
        },
        error);
}

bool BillDao::markBaoxiao(bool mark, const Asset *asset, QList<Bill> &bills, const QHash<QString, double> &amounts,
                          const std::optional<QDateTime> &bxDate, DbError *error) const
{
    for (const Bill &bill : std::as_const(bills)) {
        if (refusesToStore(bill, error))
            return false;
    }
    for (Bill &bill : bills) {
        if (!mark) {
            bill.markUnBaoxiao();
            continue;
        }
        std::optional<double> amount;
        if (bill.id) {
            const auto it = amounts.constFind(QString::number(*bill.id));
            if (it != amounts.constEnd())
                amount = *it;
        }
        bill.markBaoxiao(asset, bxDate, amount);
    }
    return saveAll(bills, error);
}

bool BillDao::refreshBxList(const QString &userId, qint64 bookId, const QList<Bill> &bills, bool baoxiaoed,
                            DbError *error) const
{
    return runInTransaction(
        [&] {
            DbError local;
            const QList<Bill> stored =
                listAll({QStringLiteral("userid"), QStringLiteral("bookid"), QStringLiteral("type")},
                        {userId, bookId, Bill::BAOXIAO}, {}, &local);
            if (local.passTo(error))
                return false;
            for (const Bill &bill : stored) {
                if (bill.status != Bill::STATUS_SYNCED || bill.hasBaoxiaoed() != baoxiaoed)
                    continue;
                deleteById(bill.getId(), &local);
                if (local.passTo(error))
                    return false;
            }
            return saveAll(bills, error);
        },
        error);
}

int BillDao::clearBook(const QString &userId, qint64 bookId, qint64 start, qint64 end, DbError *error) const
{
    Condition c;
    c.add(QStringLiteral("userid=?"), userId).add(QStringLiteral("bookid=?"), bookId).period(start, end);
    return deleteAll(c.parts, c.args, false, error);
}

bool BillDao::deleteImportList(const QString &userId, qint64 packId, DbError *error) const
{
    if (packId <= 0)
        return true;
    Condition c;
    c.add(QStringLiteral("userid=?"), userId).add(QStringLiteral("packid>0 AND packid=?"), packId);
    DbError local;
    deleteAll(c.parts, c.args, false, &local);
    return !local.passTo(error);
}

bool BillDao::removeAsset(const QString &userId, qint64 assetId, DbError *error) const
{
    if (assetId <= 0)
        return true;
    return runInTransaction(
        [&] {
            // The bills that exist only through the account.
            Condition gone;
            gone.add(QStringLiteral("userid=?"), userId)
                .add(QStringLiteral("status!=?"), Bill::STATUS_DELETED)
                .add(QStringLiteral("((type IN (4, 6, 7, 9) AND assetid=?) OR "
                                    "(type IN (10, 11) AND fromid>0 AND fromid=?) OR "
                                    "(type IN (2, 3) AND ((fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?))))"),
                     QVariantList{assetId, assetId, assetId, assetId});
            DbError local;
            const int deleted = deleteAll(gone.parts, gone.args, false, &local);
            if (local.passTo(error))
                return false;

            // The others forget it.
            QSqlQuery unlink(DBProvider::database());
            const QString sql = QStringLiteral("UPDATE ") + getTableName() +
                                QStringLiteral(" SET assetid=CASE WHEN assetid=? THEN -1 ELSE assetid END, "
                                               "fromid=CASE WHEN fromid=? THEN -1 ELSE fromid END, "
                                               "targetid=CASE WHEN targetid=? THEN -1 ELSE targetid END "
                                               "WHERE userid=? AND status!=? AND "
                                               "(assetid=? OR (fromid>0 AND fromid=?) OR (targetid>0 AND targetid=?))");
            const QVariantList args{assetId, assetId, assetId, userId, int(Bill::STATUS_DELETED),
                                    assetId, assetId, assetId};
            bool ok = unlink.prepare(sql);
            for (int i = 0; ok && i < args.size(); ++i)
                unlink.bindValue(i, args.at(i));
            if (!ok || !unlink.exec()) {
                const QString message = unlink.lastError().text() + QStringLiteral(" [") + sql + u']';
                qWarning().noquote() << QStringLiteral("======= 数据库错误 ") + message;
                if (error)
                    error->set(message);
                return false;
            }
            qDebug().noquote() << QStringLiteral("======= 删除资产 %1: 删除账单 %2, 解除关联 %3")
                                      .arg(assetId)
                                      .arg(deleted)
                                      .arg(unlink.numRowsAffected());
            return true;
        },
        error);
}

int BillDao::moveCategoryBills(const QString &userId, qint64 fromBookId, qint64 fromCategoryId, qint64 toCategoryId,
                               qint64 toBookId, DbError *error) const
{
    if (toCategoryId <= 0 || fromCategoryId == toCategoryId)
        return 0;
    QStringList wheres{QStringLiteral("cateid"), QStringLiteral("bookid")};
    QVariantList args{fromCategoryId, fromBookId};
    JsonMap values;
    values.insert(QStringLiteral("cateid"), toCategoryId);
    if (toBookId != fromBookId || fromBookId == Book::DEFAULT_BOOK_ID) {
        wheres << QStringLiteral("userid");
        args << userId;
    }
    if (toBookId != fromBookId)
        values.insert(QStringLiteral("bookid"), toBookId);
    return updateFieldsBy(wheres, args, values, error);
}
