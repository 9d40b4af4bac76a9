// import/*: bill files read into import packs. The device uploads the file to the object store
// (kind 3), "submitfile" reads it into a pending pack (nothing stored but the pack), and
// "confirmresult" keeps the pack's bills (creating the categories and accounts they name, with
// no balance change) or drops the pack. A kept pack is listed by "packs" and deleted with its
// bills by "deletepack"; while it is kept, the same file cannot be imported again.
//
// Statement files (QIF, OFX) go further: a bill that looks stored already (the same account,
// or none for a bill without one, day, amount and remark, or a bank transaction id imported
// before) is marked in the preview and left out unless the decision names it; what the file
// holds that makes no bill (opening balances, investment records, lines of no amount) is
// counted in the preview; a QIF file whose dates read both as month/day and as day/month is
// answered with the first bills of each reading for the user to choose, and no pack, until
// "dateorder" names the order.

#include "base/ids.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/categories.h"
#include "controllers/controllers.h"
#include "controllers/import_statements.h"
#include "controllers/import_tables.h"
#include "controllers/objects.h"
#include "controllers/repeat_tasks.h"
#include "controllers/static_urls.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {
// The users whose import file is being read, per server: one file at a time each, so that one
// user cannot take the memory of several files (and as many workers) at once.
class ImportsUnderWay
{
public:
    ImportsUnderWay(const ServerContext &context, const QString &userId) : m_key(keyOf(context, userId))
    {
        const QMutexLocker lock(&mutex());
        if (users().contains(m_key))
            throw ApiError{ErrorCode::kTooMany, QStringLiteral("上一个文件还在导入，请等它完成后再导入下一个")};
        users().insert(m_key);
    }
    ~ImportsUnderWay()
    {
        const QMutexLocker lock(&mutex());
        users().remove(m_key);
    }
    ImportsUnderWay(const ImportsUnderWay &) = delete;
    ImportsUnderWay &operator=(const ImportsUnderWay &) = delete;

    static bool contains(const ServerContext &context, const QString &userId)
    {
        const QMutexLocker lock(&mutex());
        return users().contains(keyOf(context, userId));
    }

private:
    static QString keyOf(const ServerContext &context, const QString &userId)
    {
        return QString::number(quintptr(&context), 16) + u'/' + userId;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QSet<QString> &users()
    {
        static QSet<QString> s;
        return s;
    }
    QString m_key;
};

// The sources this server reads: the program's own CSV export and a plain table.
constexpr qint64 kOwnExport = 1;
constexpr qint64 kPlainTable = 2;
constexpr qint64 kQif = 3;
constexpr qint64 kOfx = 4;
constexpr int kImportedBefore = 8001;
// The preview carries at most this many bills.
constexpr int kPreviewBills = 100;
constexpr int kMaxBills = 20000;

struct Source
{
    qint64 id;
    const char16_t *name;
    const char *icon;
    // The file kinds read for the source, by extension, separated by spaces.
    const char *extensions;
};
const Source kSources[] = {
    {kOwnExport, u"Pennora 导出的账单（CSV）", "daily", "csv xlsx"},
    {kPlainTable, u"通用表格（日期、金额、类型、分类、账户、备注）", "tools", "csv xlsx"},
    {kQif, u"QIF 文件（其他记账软件导出的银行、现金、信用卡账户）", "digital", "qif"},
    {kOfx, u"OFX / QFX 文件（银行、信用卡对账单）", "bank", "ofx qfx"},
};
// A QIF file whose dates read both ways is answered with this many bills of each reading.
constexpr int kDateOrderSample = 3;


const Source *sourceOf(qint64 id)
{
    for (const Source &source : kSources)
        if (source.id == id)
            return &source;
    return nullptr;
}

enum Column { Time, Amount, Type, Category, Account1, Account2, Remark, Fee, Coupon, Flag, ColumnCount };

// Header texts of each column (compared trimmed and in lower case).
const QHash<QString, Column> &plainHeaders()
{
    static const QHash<QString, Column> headers = {
        {QStringLiteral("日期"), Time},       {QStringLiteral("时间"), Time},       {QStringLiteral("交易时间"), Time},
        {QStringLiteral("记账时间"), Time},   {QStringLiteral("date"), Time},       {QStringLiteral("time"), Time},
        {QStringLiteral("金额"), Amount},     {QStringLiteral("amount"), Amount},   {QStringLiteral("money"), Amount},
        {QStringLiteral("类型"), Type},       {QStringLiteral("收支类型"), Type},   {QStringLiteral("type"), Type},
        {QStringLiteral("分类"), Category},   {QStringLiteral("类别"), Category},   {QStringLiteral("category"), Category},
        {QStringLiteral("账户"), Account1},   {QStringLiteral("帐户"), Account1},   {QStringLiteral("account"), Account1},
        {QStringLiteral("备注"), Remark},     {QStringLiteral("说明"), Remark},     {QStringLiteral("remark"), Remark},
        {QStringLiteral("note"), Remark},     {QStringLiteral("notes"), Remark},    {QStringLiteral("memo"), Remark},
    };
    return headers;
}

const QHash<QString, Column> &exportHeaders()
{
    static const QHash<QString, Column> headers = {
        {QStringLiteral("时间"), Time},        {QStringLiteral("金额"), Amount},    {QStringLiteral("类型"), Type},
        {QStringLiteral("分类"), Category},    {QStringLiteral("账户1"), Account1}, {QStringLiteral("账户2"), Account2},
        {QStringLiteral("备注"), Remark},      {QStringLiteral("手续费"), Fee},     {QStringLiteral("优惠券"), Coupon},
        {QStringLiteral("账单标记"), Flag},
    };
    return headers;
}

constexpr int kRefund = 20;

// Bill types by the texts of the export's type column and of plain tables. The program's own
// export names every type but refunds, which it writes as "其它": there that text is a refund.
std::optional<int> typeOf(const QString &text, qint64 source)
{
    if (source == kOwnExport && text.trimmed() == u"其它")
        return kRefund;
    static const QHash<QString, int> types = {
        {QStringLiteral("支出"), 0},          {QStringLiteral("收入"), 1},          {QStringLiteral("转账"), 2},
        {QStringLiteral("还款"), 3},          {QStringLiteral("债务-收款"), 4},     {QStringLiteral("报销"), 5},
        {QStringLiteral("债务-借入"), 6},     {QStringLiteral("债务-借出"), 7},     {QStringLiteral("债务-还款"), 9},
        {QStringLiteral("债务-利息支出"), 10}, {QStringLiteral("债务-利息收入"), 11},
        // In other tables: money that came back.
        {QStringLiteral("其它"), 1},
        {QStringLiteral("expense"), 0},       {QStringLiteral("expenses"), 0},      {QStringLiteral("spending"), 0},
        {QStringLiteral("income"), 1},        {QStringLiteral("transfer"), 2},
    };
    const auto it = types.constFind(text.trimmed().toLower());
    return it == types.cend() ? std::nullopt : std::optional<int>(*it);
}

bool isTransfer(int type)
{
    return type == 2 || type == 3;
}

// The category type a bill type files under; none for bills without a category. A refund
// keeps the category of the spending it gives back.
std::optional<int> categoryType(int type)
{
    if (type == 0 || type == 5 || type == 10 || type == kRefund)
        return 0;
    if (type == 1 || type == 11)
        return 1;
    return std::nullopt;
}

int flagOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t == u"不计收支&预算")
        return 3;
    if (t == u"不计收支")
        return 1;
    if (t == u"不计预算")
        return 2;
    return 0;
}

std::optional<double> amountOf(QString text)
{
    text = text.trimmed();
    for (const char16_t *noise : {u",", u"¥", u"￥", u"$", u" "})
        text.remove(QString::fromUtf16(noise));
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > 1e12)
        return std::nullopt;
    return value;
}

std::optional<qint64> timeOf(QString text)
{
    text = text.trimmed();
    text.replace(u'/', u'-').replace(u'.', u'-').replace(u'T', u' ');
    for (const char *format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d"}) {
        const QDateTime at = QDateTime::fromString(text, QLatin1String(format));
        if (at.isValid())
            return at.toSecsSinceEpoch();
    }
    return std::nullopt;
}

QString rowError(int row, const QString &what)
{
    return QStringLiteral("第 %1 行的%2无法识别").arg(row).arg(what);
}

// One bill of the file as a pack holds it until it is kept.
struct FileBill
{
    qint64 time = 0;
    int type = 0;
    double money = 0;
    QString category;
    QString account1;
    QString account2;
    QString remark;
    double transfee = 0;
    int flag = 0;
    QString parent;        // the category's parent, for a two-level category of a statement file
    bool duplicate = false; // looks stored already: left out unless kept
    QString fitid;         // the bank's id of the transaction, with its account number
    QString accountNumber;

    QJsonObject toJson() const
    {
        QJsonObject out{{QStringLiteral("time"), time},         {QStringLiteral("type"), type},
                        {QStringLiteral("money"), money},       {QStringLiteral("cate"), category},
                        {QStringLiteral("a1"), account1},       {QStringLiteral("a2"), account2},
                        {QStringLiteral("remark"), remark},     {QStringLiteral("fee"), transfee},
                        {QStringLiteral("flag"), flag}};
        if (!parent.isEmpty())
            out.insert(QStringLiteral("pcate"), parent);
        if (duplicate)
            out.insert(QStringLiteral("dup"), true);
        if (!fitid.isEmpty()) {
            out.insert(QStringLiteral("fitid"), fitid);
            out.insert(QStringLiteral("acct"), accountNumber);
        }
        return out;
    }
    static FileBill fromJson(const QJsonObject &o)
    {
        FileBill b;
        b.time = o.value(QStringLiteral("time")).toInteger();
        b.type = o.value(QStringLiteral("type")).toInt();
        b.money = o.value(QStringLiteral("money")).toDouble();
        b.category = o.value(QStringLiteral("cate")).toString();
        b.account1 = o.value(QStringLiteral("a1")).toString();
        b.account2 = o.value(QStringLiteral("a2")).toString();
        b.remark = o.value(QStringLiteral("remark")).toString();
        b.transfee = o.value(QStringLiteral("fee")).toDouble();
        b.flag = o.value(QStringLiteral("flag")).toInt();
        b.parent = o.value(QStringLiteral("pcate")).toString();
        b.duplicate = o.value(QStringLiteral("dup")).toBool();
        b.fitid = o.value(QStringLiteral("fitid")).toString();
        b.accountNumber = o.value(QStringLiteral("acct")).toString();
        return b;
    }
};

QList<FileBill> billsOf(const ImportTables::Table &table, qint64 source)
{
    int headerIndex = 0;
    while (headerIndex < table.size() && table.at(headerIndex).join(QString()).trimmed().isEmpty())
        ++headerIndex;
    if (headerIndex >= table.size())
        throw ApiError::badInput(QStringLiteral("文件中没有找到账单"));
    const QHash<QString, Column> &names = source == kOwnExport ? exportHeaders() : plainHeaders();
    QList<int> columnOf(ColumnCount, -1);
    const QStringList &header = table.at(headerIndex);
    for (int i = 0; i < header.size(); ++i) {
        QString name = header.at(i).trimmed().toLower();
        if (name.startsWith(QChar(0xFEFF)))
            name.remove(0, 1);
        const auto it = names.constFind(name);
        if (it != names.cend() && columnOf[*it] < 0)
            columnOf[*it] = i;
    }
    if (source == kOwnExport) {
        for (Column needed : {Time, Amount, Type, Category, Account1, Account2, Remark})
            if (columnOf[needed] < 0)
                throw ApiError::badInput(
                    QStringLiteral("该文件不是 Pennora 导出的账单文件，请选择“通用表格”作为导入来源"));
    } else if (columnOf[Time] < 0 || columnOf[Amount] < 0) {
        throw ApiError::badInput(QStringLiteral("表头中没有找到日期和金额两列"));
    }

    QList<FileBill> bills;
    for (int r = headerIndex + 1; r < table.size(); ++r) {
        const QStringList &row = table.at(r);
        if (row.join(QString()).trimmed().isEmpty())
            continue;
        const auto cell = [&](Column c) { return columnOf[c] >= 0 ? row.value(columnOf[c]) : QString(); };
        const int line = r + 1;
        FileBill bill;
        const std::optional<qint64> time = timeOf(cell(Time));
        if (!time)
            throw ApiError::badInput(rowError(line, QStringLiteral("日期")));
        const std::optional<double> amount = amountOf(cell(Amount));
        if (!amount)
            throw ApiError::badInput(rowError(line, QStringLiteral("金额")));
        const QString typeText = cell(Type).trimmed();
        if (typeText.isEmpty() && source != kOwnExport) {
            bill.type = *amount < 0 ? 0 : 1; // a table without types: negative amounts are spending
        } else {
            const std::optional<int> type = typeOf(typeText, source);
            if (!type)
                throw ApiError::badInput(rowError(line, QStringLiteral("类型")));
            bill.type = *type;
        }
        bill.time = *time;
        bill.money = std::abs(*amount);
        bill.category = cell(Category).trimmed().left(50);
        bill.account1 = cell(Account1).trimmed().left(50);
        bill.account2 = cell(Account2).trimmed().left(50);
        bill.remark = cell(Remark).left(Bills::kMaxRemark);
        if (const std::optional<double> fee = amountOf(cell(Fee)); fee && *fee > 0)
            bill.transfee = *fee;
        else if (const std::optional<double> coupon = amountOf(cell(Coupon)); coupon && *coupon > 0)
            bill.transfee = -*coupon;
        bill.flag = flagOf(cell(Flag));
        bills << bill;
        if (bills.size() > kMaxBills)
            throw ApiError::badInput(QStringLiteral("一个文件最多导入 %1 条账单").arg(kMaxBills));
    }
    if (bills.isEmpty())
        throw ApiError::badInput(QStringLiteral("文件中没有找到账单"));
    return bills;
}

// "其它" is what the export writes for a bill without a category.
bool isNoCategory(const QString &name)
{
    return name.isEmpty() || name == u"其它";
}

std::optional<qint64> findCategory(ApiCall &call, const Books::Scope &scope, int type, const QString &name)
{
    const QVariant id = call.db().value(QStringLiteral("SELECT id FROM categories WHERE ") + scope.where +
                                            QStringLiteral(" AND type=? AND name=? ORDER BY level, sort, id LIMIT 1"),
                                        scope.values + QVariantList{type, name});
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

// A category of two levels: the top-level `parent` and its child `name`.
std::optional<qint64> findTop(ApiCall &call, const Books::Scope &scope, int type, const QString &name)
{
    const QVariant id = call.db().value(QStringLiteral("SELECT id FROM categories WHERE ") + scope.where +
                                            QStringLiteral(" AND type=? AND name=? AND parentid=-1 ORDER BY sort, id LIMIT 1"),
                                        scope.values + QVariantList{type, name});
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

std::optional<qint64> findChild(ApiCall &call, const Books::Scope &scope, int type, const QString &parent,
                                const QString &name)
{
    const std::optional<qint64> parentId = findTop(call, scope, type, parent);
    if (!parentId)
        return std::nullopt;
    const QVariant id = call.db().value(QStringLiteral("SELECT id FROM categories WHERE ") + scope.where +
                                            QStringLiteral(" AND type=? AND name=? AND parentid=? ORDER BY sort, id LIMIT 1"),
                                        scope.values + QVariantList{type, name, *parentId});
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

std::optional<qint64> categoryOf(ApiCall &call, const Books::Scope &scope, int type, const FileBill &bill)
{
    return bill.parent.isEmpty() ? findCategory(call, scope, type, bill.category)
                                 : findChild(call, scope, type, bill.parent, bill.category);
}

std::optional<qint64> findAccount(ApiCall &call, const QString &name)
{
    const QVariant id =
        call.db().value(QStringLiteral("SELECT id FROM assets WHERE userid=? AND name=? ORDER BY status, sort, id LIMIT 1"),
                        {call.userId(), name});
    return id.isValid() && !id.isNull() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

struct NewCategory
{
    QString parent; // empty for a top-level one
    QString name;

    QString shown() const { return parent.isEmpty() ? name : parent + u':' + name; }
};

struct Plan
{
    QStringList newAccounts;
    QList<NewCategory> newCategories[2];
};

// The accounts and categories the bills name that do not exist yet, in the order of the file.
Plan planOf(ApiCall &call, const Books::Scope &scope, const QList<FileBill> &bills)
{
    Plan plan;
    QSet<QString> seenAccounts;
    QSet<QString> seenCategories[2];
    for (const FileBill &bill : bills) {
        QStringList accounts{bill.account1};
        if (isTransfer(bill.type))
            accounts << bill.account2;
        for (const QString &name : accounts) {
            if (name.isEmpty() || seenAccounts.contains(name))
                continue;
            seenAccounts.insert(name);
            if (!findAccount(call, name))
                plan.newAccounts << name;
        }
        const std::optional<int> cateType = categoryType(bill.type);
        if (!cateType || isNoCategory(bill.category))
            continue;
        // A parent is the same new category as a top-level one of its name.
        if (!bill.parent.isEmpty() && !seenCategories[*cateType].contains(u'\n' + bill.parent)) {
            seenCategories[*cateType].insert(u'\n' + bill.parent);
            if (!findTop(call, scope, *cateType, bill.parent))
                plan.newCategories[*cateType] << NewCategory{QString(), bill.parent};
        }
        const QString key = bill.parent + u'\n' + bill.category;
        if (seenCategories[*cateType].contains(key))
            continue;
        seenCategories[*cateType].insert(key);
        if (!categoryOf(call, scope, *cateType, bill))
            plan.newCategories[*cateType] << NewCategory{bill.parent, bill.category};
    }
    return plan;
}

QJsonArray shownNames(const QList<NewCategory> &list)
{
    QJsonArray out;
    for (const NewCategory &category : list)
        out.append(category.shown());
    return out;
}

QJsonArray textArray(const QStringList &list)
{
    QJsonArray out;
    for (const QString &text : list)
        out.append(text);
    return out;
}

QJsonObject packJson(const QJsonObject &row)
{
    return {{QStringLiteral("id"), row.value(QStringLiteral("id"))},
            {QStringLiteral("name"), row.value(QStringLiteral("name"))},
            {QStringLiteral("time"), row.value(QStringLiteral("createtime"))},
            {QStringLiteral("count"), row.value(QStringLiteral("count"))},
            {QStringLiteral("info"), QJsonObject{{QStringLiteral("name"), row.value(QStringLiteral("filename"))}}}};
}

QJsonObject requirePack(ApiCall &call, qint64 id, bool kept)
{
    const std::optional<QJsonObject> row = call.db().row(
        QStringLiteral("SELECT * FROM import_packs WHERE id=? AND userid=? AND kept=?"), {id, call.userId(), kept ? 1 : 0});
    if (!row)
        throw ApiError::notFound(QStringLiteral("导入记录不存在"));
    return *row;
}

// The file's own name: what follows the last "/" or "\".
QString baseName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(cut + 1).trimmed().left(200);
}

// ---- statement files ----------------------------------------------------------------------------

using ImportStatements::DateOrder;

// The payee and the memo, each once: a memo that is the payee, a cut of it or the payee with
// more after it (as banks write the one beside the other) gives the longer of the two.
QString remarkOf(const ImportStatements::Entry &entry)
{
    if (entry.memo.isEmpty() || entry.payee.startsWith(entry.memo, Qt::CaseInsensitive))
        return entry.payee;
    if (entry.payee.isEmpty() || entry.memo.startsWith(entry.payee, Qt::CaseInsensitive))
        return entry.memo;
    return entry.payee + u' ' + entry.memo;
}

// The digits of an account number, in their order.
QString digitsOf(const QString &number)
{
    QString digits;
    for (const QChar c : number)
        if (c.isDigit())
            digits += c;
    return digits;
}

// The names of the user's accounts whose names end in the last four digits of a statement's
// account number ("招商银行 6789", "工资卡（尾号6789）"), in the order of the user's accounts; none
// for a number of fewer than four digits.
QStringList accountsByDigits(ApiCall &call, const QString &number)
{
    const QString digits = digitsOf(number);
    if (digits.size() < 4)
        return {};
    const QString last = digits.right(4);
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d{4,})\\D*$"));
    QStringList out;
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT name FROM assets WHERE userid=? ORDER BY status, sort, id"), {call.userId()})) {
        const QString name = row.value(QStringLiteral("name")).toString();
        const QRegularExpressionMatch m = trailingDigits.match(name);
        if (m.hasMatch() && m.captured(1).endsWith(last))
            out << name;
    }
    return out;
}

// The account a statement's number stands for: the user's account of the same last digits (of
// several, the one chosen on the page when it is one of them, else the first), else the one
// chosen on the page, else a new one named by them.
QString accountForNumber(ApiCall &call, const QString &number, const QString &chosen)
{
    const QStringList found = accountsByDigits(call, number);
    if (!found.isEmpty())
        return !chosen.isEmpty() && found.contains(chosen) ? chosen : found.first();
    if (!chosen.isEmpty())
        return chosen;
    const QString digits = digitsOf(number);
    if (digits.size() >= 4)
        return QStringLiteral("尾号") + digits.right(4);
    return number.trimmed().left(50);
}

struct StatementChoices
{
    QString chosenAccount;
    QString spendCategory;
    QString incomeCategory;
};

// The bills of a statement file: a transfer for an entry naming another account (the money
// leaving the account that is negative in the file), else spending or income by the sign.
QList<FileBill> billsOf(ApiCall &call, const ImportStatements::Statement &statement, const StatementChoices &choices)
{
    QHash<QString, QString> names; // the file's account → the user's
    QList<FileBill> bills;
    for (const ImportStatements::Entry &entry : statement.entries) {
        QString own = choices.chosenAccount;
        if (!entry.accountNumber.isEmpty()) {
            if (!names.contains(entry.accountNumber))
                names.insert(entry.accountNumber, accountForNumber(call, entry.accountNumber, choices.chosenAccount));
            own = names.value(entry.accountNumber);
        } else if (!entry.account.isEmpty()) {
            own = entry.account;
        } else if (own.isEmpty()) {
            own = entry.openingAccount;
        }
        FileBill bill;
        bill.time = QDateTime(entry.date, entry.time.isValid() ? entry.time : QTime(0, 0)).toSecsSinceEpoch();
        bill.money = std::abs(entry.amount);
        bill.remark = remarkOf(entry).left(Bills::kMaxRemark);
        bill.fitid = entry.fitid;
        bill.accountNumber = entry.accountNumber;
        if (!entry.transfer.isEmpty()) {
            bill.type = 2;
            bill.account1 = entry.amount < 0 ? own : entry.transfer;
            bill.account2 = entry.amount < 0 ? entry.transfer : own;
        } else {
            bill.type = entry.amount < 0 ? 0 : 1;
            bill.account1 = own;
            if (entry.category.isEmpty()) {
                bill.category = bill.type == 0 ? choices.spendCategory : choices.incomeCategory;
            } else if (entry.subcategory.isEmpty()) {
                bill.category = entry.category;
            } else {
                bill.parent = entry.category;
                bill.category = entry.subcategory;
            }
        }
        bills << bill;
    }
    return bills;
}

// Whether the bill looks stored already: its bank id was imported before, or a bill of the
// user on one of its accounts (for a bill without an account: one of its type without an
// account either) has its day, amount and remark.
bool looksStored(ApiCall &call, const FileBill &bill)
{
    if (!bill.fitid.isEmpty() &&
        call.db().exists(QStringLiteral("SELECT 1 FROM import_fitids WHERE userid=? AND account=? AND fitid=?"),
                         {call.userId(), bill.accountNumber, bill.fitid}))
        return true;
    const QDate day = QDateTime::fromSecsSinceEpoch(bill.time).date();
    const qint64 from = day.startOfDay().toSecsSinceEpoch();
    const qint64 to = day.addDays(1).startOfDay().toSecsSinceEpoch();
    const QString sameBill = QStringLiteral(" AND time>=? AND time<? AND ABS(money-?)<0.005 AND COALESCE(remark,'')=?");
    const QVariantList sameValues{from, to, bill.money, bill.remark};
    if (!isTransfer(bill.type) && bill.account1.isEmpty())
        return call.db().exists(
            QStringLiteral("SELECT 1 FROM bills WHERE userid=? AND deleted=0 AND type=? AND assetid<=0") + sameBill,
            QVariantList{call.userId(), bill.type} + sameValues);
    QStringList accounts{bill.account1};
    if (isTransfer(bill.type))
        accounts << bill.account2;
    for (const QString &name : accounts) {
        if (name.isEmpty())
            continue;
        const std::optional<qint64> id = findAccount(call, name);
        if (!id)
            continue;
        if (call.db().exists(
                QStringLiteral("SELECT 1 FROM bills WHERE userid=? AND deleted=0 AND (assetid=? OR fromid=? "
                               "OR targetid=?)") +
                    sameBill,
                QVariantList{call.userId(), *id, *id, *id} + sameValues))
            return true;
    }
    return false;
}

DateOrder dateOrderOf(const QString &text)
{
    if (text.isEmpty())
        return DateOrder::Unknown;
    if (text == u"md")
        return DateOrder::MonthDay;
    if (text == u"dm")
        return DateOrder::DayMonth;
    throw ApiError::badInput(QStringLiteral("参数 dateorder 无效"));
}

QJsonObject previewItem(ApiCall &call, const FileBill &bill, int index)
{
    QJsonObject item{{QStringLiteral("id"), index + 1},
                     {QStringLiteral("userid"), call.userId()},
                     {QStringLiteral("type"), bill.type},
                     {QStringLiteral("money"), bill.money},
                     {QStringLiteral("time"), bill.time},
                     {QStringLiteral("remark"), bill.remark},
                     {QStringLiteral("catename"), categoryType(bill.type) ? bill.category : QString()}};
    if (!bill.account1.isEmpty())
        item.insert(QStringLiteral("fromact"), bill.account1);
    if (isTransfer(bill.type) && !bill.account2.isEmpty())
        item.insert(QStringLiteral("targetact"), bill.account2);
    if (bill.duplicate)
        item.insert(QStringLiteral("dup"), 1);
    return item;
}

QString investmentsLeftOut(int records)
{
    return QStringLiteral("投资账户的 %1 条记录未导入").arg(records);
}

// The ids (from 1, in the pack's order) a decision keeps of the bills marked as stored already.
QSet<int> keptIds(const QString &text)
{
    QSet<int> out;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok || id <= 0)
            throw ApiError::badInput(QStringLiteral("参数 keep 无效"));
        out.insert(id);
    }
    return out;
}
} // namespace

ApiReply ImportController::platforms(ApiCall &call)
{
    QJsonArray list;
    for (const Source &source : kSources)
        list.append(QJsonObject{
            {QStringLiteral("id"), source.id},
            {QStringLiteral("name"), QString::fromUtf16(source.name)},
            {QStringLiteral("icon"), StaticUrls::expand(call, StaticUrls::iconPath(QLatin1String(source.icon)))},
            {QStringLiteral("extensions"),
             QJsonArray::fromStringList(QString::fromLatin1(source.extensions).split(u' ', Qt::SkipEmptyParts))}});
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

bool ImportController::fileUnderWay(const ServerContext &context, const QString &userId)
{
    return ImportsUnderWay::contains(context, userId);
}

ApiReply ImportController::submitFile(ApiCall &call)
{
    const qint64 bookid = call.intOr(QStringLiteral("bookid"), Books::kDefaultBookId);
    const QString key = call.requireText(QStringLiteral("v"));
    const Source *source = sourceOf(call.requireInt(QStringLiteral("pt")));
    if (!source)
        throw ApiError::badInput(QStringLiteral("不支持该导入来源"));
    const QString fileName = baseName(call.text(QStringLiteral("filename")));
    if (fileName.isEmpty())
        throw ApiError::badInput(QStringLiteral("缺少文件名"));
    const qint64 assetId = call.intOr(QStringLiteral("assetid"), 0);
    const DateOrder askedOrder = dateOrderOf(call.text(QStringLiteral("dateorder")).trimmed());

    // The file is read and its table made with the call's transaction ended: a long file holds
    // no other call. Only a file this user uploaded as an import file is read.
    struct Read
    {
        QString hash;
        QList<FileBill> bills;
        std::optional<ImportStatements::Statement> statement;
        std::optional<ImportStatements::Statement> otherOrder; // a QIF file read the other way too
    };
    const ImportsUnderWay underWay(call.context(), call.userId());
    const Read file = call.outsideTransaction([&] {
        const QVariant stored =
            call.db().value(QStringLiteral("SELECT data FROM objects WHERE key=? AND userid=? AND kind=?"),
                            {key, call.userId(), Objects::kImportFile});
        if (!stored.isValid() || stored.isNull())
            throw ApiError::notFound(QStringLiteral("文件不存在，请重新上传"));
        const QByteArray data = stored.toByteArray();
        Read read{QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()), {}, {}, {}};
        if (source->id == kQif) {
            read.statement = ImportStatements::readQif(data, askedOrder);
            if (read.statement->bothOrders && askedOrder == DateOrder::Unknown)
                read.otherOrder = ImportStatements::readQif(
                    data, read.statement->order == DateOrder::MonthDay ? DateOrder::DayMonth : DateOrder::MonthDay);
        } else if (source->id == kOfx) {
            read.statement = ImportStatements::readOfx(data);
        } else {
            read.bills = billsOf(ImportTables::read(data), source->id);
        }
        return read;
    });
    if (file.statement && file.statement->entries.isEmpty()) {
        if (file.statement->investmentRecords > 0)
            throw ApiError::badInput(investmentsLeftOut(file.statement->investmentRecords));
        throw ApiError::badInput(QStringLiteral("文件中没有找到账单"));
    }

    const Books::Access book = Books::require(call, bookid);
    QString linkedName;
    if (assetId > 0) {
        const QVariant name = call.db().value(QStringLiteral("SELECT name FROM assets WHERE id=? AND userid=?"),
                                              {assetId, call.userId()});
        if (!name.isValid() || name.isNull())
            throw ApiError::notFound(QStringLiteral("账户不存在"));
        linkedName = name.toString();
    }
    const QString &hash = file.hash;
    if (call.db().exists(QStringLiteral("SELECT 1 FROM import_packs WHERE userid=? AND content_hash=? AND kept=1"),
                         {call.userId(), hash}))
        throw ApiError{ErrorCode::kCoded, QStringLiteral("该文件已经导入过"), kImportedBefore};

    const StatementChoices choices{linkedName, call.text(QStringLiteral("spendcate")).trimmed().left(50),
                                   call.text(QStringLiteral("incomecate")).trimmed().left(50)};
    if (file.otherOrder) {
        // Which order the dates are in is the user's to say: the first bills of each reading.
        QJsonArray orders;
        for (const ImportStatements::Statement *read : {&*file.statement, &*file.otherOrder}) {
            const QList<FileBill> bills = billsOf(call, *read, choices);
            QJsonArray sample;
            for (int i = 0; i < bills.size() && i < kDateOrderSample; ++i)
                sample.append(previewItem(call, bills.at(i), i));
            orders.append(QJsonObject{
                {QStringLiteral("order"), read->order == DateOrder::MonthDay ? QStringLiteral("md") : QStringLiteral("dm")},
                {QStringLiteral("billlist"), sample}});
        }
        if (orders.at(0).toObject().value(QStringLiteral("order")).toString() != u"md")
            orders = QJsonArray{orders.at(1), orders.at(0)};
        return ApiReply::ok({{QStringLiteral("pack"),
                              QJsonObject{{QStringLiteral("date_orders"), orders},
                                          {QStringLiteral("count"), int(file.statement->entries.size())},
                                          {QStringLiteral("info"), QJsonObject{{QStringLiteral("name"), fileName}}}}}});
    }

    QList<FileBill> bills = file.statement ? billsOf(call, *file.statement, choices) : file.bills;
    if (!file.statement && !linkedName.isEmpty())
        for (FileBill &bill : bills)
            if (bill.account1.isEmpty())
                bill.account1 = linkedName;
    QList<FileBill> kept; // what a decision without exceptions keeps
    for (FileBill &bill : bills) {
        bill.duplicate = file.statement && looksStored(call, bill);
        if (!bill.duplicate)
            kept << bill;
    }
    const Books::Scope scope = Books::scope(book, call.userId());
    const Plan plan = planOf(call, scope, kept);

    // Pending packs that were never decided on are dropped after a day.
    call.db().exec(QStringLiteral("DELETE FROM import_packs WHERE kept=0 AND createtime<?"), {call.nowSec() - 86400});
    const qint64 id = Packs::nextId(call, QStringLiteral("import"));
    QJsonArray storedBills;
    int counts[3] = {0, 0, 0};
    int duplicates = 0;
    int shownDuplicates = 0;
    QJsonArray preview;
    for (int i = 0; i < bills.size(); ++i) {
        const FileBill &bill = bills.at(i);
        storedBills.append(bill.toJson());
        if (bill.duplicate)
            ++duplicates;
        else if (bill.type == 0 || bill.type == 10)
            ++counts[0];
        else if (bill.type == 1 || bill.type == 11)
            ++counts[1];
        else if (isTransfer(bill.type))
            ++counts[2];
        // The first bills, and the ones marked as stored already, which the user may keep.
        if (preview.size() < kPreviewBills || (bill.duplicate && shownDuplicates < kPreviewBills)) {
            preview.append(previewItem(call, bill, i));
            shownDuplicates += bill.duplicate ? 1 : 0;
        }
    }
    const QString name = QString::fromUtf16(source->name);
    call.db().exec(QStringLiteral("INSERT INTO import_packs (id, userid, bookid, platform, name, filename, "
                                  "content_hash, count, kept, data, createtime) VALUES (?,?,?,?,?,?,?,?,0,?,?)"),
                   {id, call.userId(), book.bookid, source->id, name, fileName, hash, int(bills.size()),
                    Json::compact(storedBills), call.nowSec()});
    QJsonObject pack{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("time"), call.nowSec()},
                     {QStringLiteral("count"), int(bills.size())},
                     {QStringLiteral("spend_count"), counts[0]},
                     {QStringLiteral("income_count"), counts[1]},
                     {QStringLiteral("transfer_count"), counts[2]},
                     {QStringLiteral("new_accounts"), textArray(plan.newAccounts)},
                     {QStringLiteral("new_spend_cates"), shownNames(plan.newCategories[0])},
                     {QStringLiteral("new_income_cates"), shownNames(plan.newCategories[1])},
                     {QStringLiteral("billlist"), preview},
                     {QStringLiteral("info"), QJsonObject{{QStringLiteral("name"), fileName}}}};
    if (file.statement) {
        pack.insert(QStringLiteral("dup_count"), duplicates);
        // What the file holds that no bill was made of, for the preview to tell.
        pack.insert(QStringLiteral("opening_count"), file.statement->openingBalances);
        pack.insert(QStringLiteral("invest_count"), file.statement->investmentRecords);
        pack.insert(QStringLiteral("zero_count"), file.statement->zeroLines);
    }
    return ApiReply::ok({{QStringLiteral("pack"), pack}});
}

ApiReply ImportController::confirmResult(ApiCall &call)
{
    const qint64 keep = call.requireInt(QStringLiteral("v"));
    if (keep != 0 && keep != 1)
        throw ApiError::badInput(QStringLiteral("参数 v 无效"));
    const QSet<int> keptDuplicates = keptIds(call.text(QStringLiteral("keep")));
    const qint64 askedId = call.requireInt(QStringLiteral("did"));
    if (keep == 1) {
        // The same decision again (its answer was lost on the way, or the device stopped waiting
        // while the bills were kept): the answer the pack was kept with.
        const QVariant answer =
            call.db().value(QStringLiteral("SELECT kept_answer FROM import_packs WHERE id=? AND userid=? AND kept=1"),
                            {askedId, call.userId()});
        if (answer.isValid() && !answer.isNull())
            return ApiReply::ok(QJsonDocument::fromJson(answer.toString().toUtf8()).object());
    }
    const QJsonObject pack = requirePack(call, askedId, false);
    const qint64 packId = pack.value(QStringLiteral("id")).toInteger();
    if (keep == 0) {
        call.db().exec(QStringLiteral("DELETE FROM import_packs WHERE id=?"), {packId});
        return ApiReply::ok({{QStringLiteral("cates"), QJsonArray()}});
    }
    const QString hash = pack.value(QStringLiteral("content_hash")).toString();
    if (call.db().exists(QStringLiteral("SELECT 1 FROM import_packs WHERE userid=? AND content_hash=? AND kept=1"),
                         {call.userId(), hash}))
        throw ApiError{ErrorCode::kCoded, QStringLiteral("该文件已经导入过"), kImportedBefore};
    const Books::Access book = Books::require(call, pack.value(QStringLiteral("bookid")).toInteger());
    const Books::Scope scope = Books::scope(book, call.userId());
    QList<FileBill> bills;
    int index = 0;
    for (const QJsonValue &value : QJsonDocument::fromJson(pack.value(QStringLiteral("data")).toString().toUtf8()).array()) {
        ++index;
        FileBill bill = FileBill::fromJson(value.toObject());
        // A bill that looks stored already comes in only when the decision names it.
        if (!bill.duplicate || keptDuplicates.contains(index))
            bills << bill;
    }
    if (bills.isEmpty()) {
        // Nothing left to keep: the file stays importable.
        call.db().exec(QStringLiteral("DELETE FROM import_packs WHERE id=?"), {packId});
        return ApiReply::ok({{QStringLiteral("cates"), QJsonArray()}});
    }

    // The accounts and categories that are still missing now.
    const Plan plan = planOf(call, scope, bills);
    for (const QString &name : plan.newAccounts) {
        const qint64 id = Ids::newRecordId(call.db(), "assets", "id", call.nowMs());
        call.db().exec(QStringLiteral("INSERT INTO assets (id, userid, name, icon, money, type, stype, createtime, "
                                      "status, sort) VALUES (?, ?, ?, ?, 0, 1, 11, ?, 0, "
                                      "(SELECT COALESCE(MAX(sort)+1, 0) FROM assets WHERE userid=?))"),
                       {id, call.userId(), name, StaticUrls::iconPath(QStringLiteral("cash")), call.nowSec(),
                        call.userId()});
    }
    QJsonArray cates;
    for (int type : {0, 1}) {
        for (const NewCategory &category : plan.newCategories[type]) {
            const std::optional<qint64> parentId =
                category.parent.isEmpty() ? std::optional<qint64>(-1) : findTop(call, scope, type, category.parent);
            if (!parentId)
                continue;
            const qint64 id = Ids::newRecordId(call.db(), "categories", "id", call.nowMs());
            call.db().exec(QStringLiteral("INSERT INTO categories (id, bookid, userid, name, type, sort, icon, "
                                          "parentid, editable, level) VALUES (?, ?, ?, ?, ?, (SELECT COALESCE(MAX(sort)+1, 0) "
                                          "FROM categories WHERE ") +
                               scope.where + QStringLiteral(" AND type=? AND parentid=?), ?, ?, 1, ?)"),
                           QVariantList{id, book.bookid, call.userId(), category.name, type} + scope.values +
                               QVariantList{type, *parentId, StaticUrls::categoryIconPath(QStringLiteral("other")),
                                            *parentId, *parentId < 0 ? 1 : 2});
            cates.append(Categories::toJson(call, *call.db().row(QStringLiteral("SELECT * FROM categories WHERE id=?"), {id})));
        }
    }

    QHash<QString, qint64> accounts;
    const auto accountId = [&](const QString &name) -> QVariant {
        if (name.isEmpty())
            return QVariant();
        if (!accounts.contains(name))
            accounts.insert(name, findAccount(call, name).value_or(-1));
        return accounts.value(name);
    };
    QHash<QString, qint64> categories;
    // The bills go in many to a statement, with ids made for all of them at once.
    const QList<qint64> ids = Ids::newRecordIds(call.db(), "bills", "id", call.nowMs(), bills.size());
    QList<QVariantList> billRows;
    QList<QVariantList> fitidRows;
    billRows.reserve(bills.size());
    for (qsizetype i = 0; i < bills.size(); ++i) {
        const FileBill &bill = bills.at(i);
        const std::optional<int> cateType = categoryType(bill.type);
        qint64 cateid = 0;
        if (cateType && !isNoCategory(bill.category)) {
            const QString cacheKey = QString::number(*cateType) + u':' + bill.parent + u'\n' + bill.category;
            if (!categories.contains(cacheKey))
                categories.insert(cacheKey, categoryOf(call, scope, *cateType, bill).value_or(0));
            cateid = categories.value(cacheKey);
        }
        const bool transfer = isTransfer(bill.type);
        const QVariant first = accountId(bill.account1);
        const QVariant second = transfer ? accountId(bill.account2) : QVariant();
        QJsonObject extra;
        if (bill.transfee != 0)
            extra.insert(QStringLiteral("transfee"), bill.transfee);
        if (bill.flag != 0)
            extra.insert(QStringLiteral("flag"), bill.flag);
        const QString descinfo = transfer ? bill.account1 + QStringLiteral("->") + bill.account2 : bill.account1;
        billRows.append(
            {ids.at(i), call.userId(), book.bookid, bill.type,
             bill.remark.isEmpty() ? QVariant() : QVariant(bill.remark), bill.money, cateid, bill.time, call.nowSec(),
             call.nowSec(), transfer || first.isNull() ? QVariant(-1) : first, transfer ? first : QVariant(),
             transfer ? second : QVariant(), descinfo.isEmpty() || descinfo == u"->" ? QVariant() : QVariant(descinfo),
             extra.isEmpty() ? QVariant() : QVariant(Json::compact(extra)),
             bill.account1.isEmpty() ? QVariant() : QVariant(bill.account1),
             !transfer || bill.account2.isEmpty() ? QVariant() : QVariant(bill.account2), packId, call.nowMs()});
        if (!bill.fitid.isEmpty())
            fitidRows.append({call.userId(), bill.accountNumber, bill.fitid, packId});
    }
    call.db().insertRows(QStringLiteral("bills"),
                         {QStringLiteral("id"), QStringLiteral("userid"), QStringLiteral("bookid"),
                          QStringLiteral("type"), QStringLiteral("remark"), QStringLiteral("money"),
                          QStringLiteral("cateid"), QStringLiteral("time"), QStringLiteral("createtime"),
                          QStringLiteral("updatetime"), QStringLiteral("assetid"), QStringLiteral("fromid"),
                          QStringLiteral("targetid"), QStringLiteral("descinfo"), QStringLiteral("extra"),
                          QStringLiteral("fromact"), QStringLiteral("targetact"), QStringLiteral("packid"),
                          QStringLiteral("changed_ms")},
                         billRows);
    // A bank id the file names twice is remembered once.
    call.db().insertRows(
        QStringLiteral("import_fitids"),
        {QStringLiteral("userid"), QStringLiteral("account"), QStringLiteral("fitid"), QStringLiteral("packid")},
        fitidRows, QStringLiteral(" ON CONFLICT DO NOTHING"));
    const QJsonObject answer{{QStringLiteral("cates"), cates}};
    call.db().exec(QStringLiteral("UPDATE import_packs SET kept=1, count=?, data='', kept_answer=? WHERE id=?"),
                   {int(bills.size()), Json::compact(answer), packId});
    return ApiReply::ok(answer);
}

ApiReply ImportController::packs(ApiCall &call)
{
    QJsonArray list;
    for (const QJsonObject &row :
         call.db().rows(QStringLiteral("SELECT id, name, createtime, count, filename FROM import_packs "
                                       "WHERE userid=? AND kept=1 ORDER BY createtime DESC, id DESC"),
                        {call.userId()}))
        list.append(packJson(row));
    return ApiReply::ok({{QStringLiteral("list"), list}});
}

ApiReply ImportController::deletePack(ApiCall &call)
{
    const QJsonObject pack = requirePack(call, call.requireInt(QStringLiteral("did")), true);
    const qint64 packId = pack.value(QStringLiteral("id")).toInteger();
    // The bills leave every device through the sync; no balance changes, as none did on import.
    call.db().exec(QStringLiteral("UPDATE bills SET deleted=1, updatetime=?, changed_ms=? "
                                  "WHERE packid=? AND userid=? AND deleted=0"),
                   {call.nowSec(), call.nowMs(), packId, call.userId()});
    call.db().exec(QStringLiteral("DELETE FROM import_fitids WHERE packid=? AND userid=?"), {packId, call.userId()});
    call.db().exec(QStringLiteral("DELETE FROM import_packs WHERE id=?"), {packId});
    return ApiReply::ok();
}
