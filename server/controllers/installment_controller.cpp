// installment/*: the user's credit-card installment plans. A save books at once the periods due
// from the start through today (except those executed before the plan was saved); later periods
// are booked before the user's lists are read. Deleting a plan keeps its bills. The list comes
// in the order its filter names.

#include "base/ids.h"
#include "controllers/bills.h"
#include "controllers/books.h"
#include "controllers/controllers.h"
#include "controllers/objects.h"
#include "controllers/installments.h"
#include "controllers/plans.h"
#include "controllers/repeat_tasks.h"

#include <QJsonArray>

#include <cmath>

namespace {
constexpr int kMaxName = 20;
constexpr int kMaxRemark = 100;
constexpr int kMaxImages = 9;
// Keeps the count well inside int, which the booking code reads it back as.
constexpr qint64 kMaxCount = 9999;
// In cents this is 1e14, which both a qint64 and a double hold exactly, so the doubling in the
// split cannot overflow.
constexpr double kMaxAmount = 1e12;

// The DELETE in remove filters by id alone, so the plan has to pass through here first; remove has
// no use for the row itself.
QJsonObject ownPlan(ApiCall &call, qint64 id)
{
    return Plans::ownRow(call, QStringLiteral("installments"), id, QStringLiteral("分期不存在"));
}

// An amount of the plan: finite, at most kMaxAmount; nullopt when absent.
std::optional<double> amount(const JsonIn &plan, const char *key)
{
    const std::optional<double> value = plan.number(QLatin1String(key));
    // NaN compares false with everything and would pass the limit, hence the separate test for
    // finite values.
    if (value && (!std::isfinite(*value) || std::abs(*value) > kMaxAmount))
        throw ApiError::badInput(QStringLiteral("金额无效"));
    return value;
}

// The book of the plan's category: a spending category of a book the user may use.
qint64 categoryBook(ApiCall &call, qint64 cateid)
{
    // The book is not taken from the client but from the category row. An absent or non-positive
    // id skips the query and ends in the same refusal as an unknown one.
    const std::optional<QJsonObject> category =
        cateid > 0 ? call.db().row(QStringLiteral("SELECT bookid, type FROM categories WHERE id=?"), {cateid})
                   : std::nullopt;
    if (!category || category->value(QStringLiteral("type")).toInt() != 0)
        throw ApiError::badInput(QStringLiteral("请选择账单分类"));
    const qint64 bookid = category->value(QStringLiteral("bookid")).toInteger();
    const Books::Access book = Books::require(call, bookid);
    // Access to the book is not enough: the category must also lie in the scope for this user. The
    // scope's placeholders come after "id=?", so its values are appended after cateid.
    const Books::Scope scope = Books::scope(book, call.userId());
    if (!call.db().exists(QStringLiteral("SELECT 1 FROM categories WHERE id=? AND ") + scope.where,
                          QVariantList{cateid} + scope.values))
        throw ApiError::badInput(QStringLiteral("请选择账单分类"));
    return bookid;
}

// The order of the list: "flts" {"sort": "<code>,<1 ascending|0 descending>"}. Codes 0 creation
// time, 1 status, 2 principal, 3 principal still to pay, 4 start; any other code (or none) is
// creation time, newest first. The columns come from this table only.
QString listOrder(ApiCall &call)
{
    // The position in this list is the code the client sends, so a column added in the middle or
    // moved would change the meaning of existing codes.
    return Plans::listOrder(call, {QStringLiteral("createtime"), QStringLiteral("status"), QStringLiteral("totalmoney"),
                                   QStringLiteral("money"), QStringLiteral("starttime")});
}
} // namespace

ApiReply InstallmentController::list(ApiCall &call)
{
    // Due periods were booked before the call reached here (Installments::listsUserData).
    QJsonArray plans;
    // A column name cannot be bound as a parameter, so the order is joined into the text; the user
    // id is bound.
    for (const QJsonObject &row : call.db().rows(
             QStringLiteral("SELECT * FROM installments WHERE userid=? ORDER BY ") + listOrder(call), {call.userId()}))
        plans.append(Installments::toJson(row));
    return ApiReply::ok({{QStringLiteral("list"), plans}});
}

ApiReply InstallmentController::submit(ApiCall &call)
{
    // Everything is checked before the first write. The order of the checks decides which message
    // the user sees when several fields are wrong.
    const JsonIn plan = call.requireObject(QStringLiteral("v"));
    // Saving only creates: periods of an existing plan may already be bills, computed from its old
    // amounts.
    if (plan.integer(QStringLiteral("id"), 0) > 0)
        throw ApiError::badInput(QStringLiteral("分期设置后不支持修改"));
    const QString name = plan.text(QStringLiteral("name"), QString()).trimmed();
    if (name.isEmpty())
        throw ApiError::badInput(QStringLiteral("请输入名称"));
    // The limit applies to the trimmed name and counts UTF-16 units, so a character outside the
    // basic plane takes two.
    if (name.size() > kMaxName)
        throw ApiError::badInput(QStringLiteral("名称过长"));
    // The account must be the user's own and of type 2. Its name is kept for the data stored
    // below.
    const qint64 assetId = plan.integer(QStringLiteral("assetid"), -1);
    const std::optional<QJsonObject> card =
        assetId > 0 ? call.db().row(QStringLiteral("SELECT name FROM assets WHERE id=? AND userid=? AND type=2"),
                                    {assetId, call.userId()})
                    : std::nullopt;
    if (!card)
        throw ApiError::badInput(QStringLiteral("请选择扣款账户"));
    const qint64 start = plan.integer(QStringLiteral("starttime"), 0);
    if (start <= 0)
        throw ApiError::badInput(QStringLiteral("请选择开始日期"));
    const qint64 totalCount = plan.integer(QStringLiteral("totalcount"), 0);
    if (totalCount < 1 || totalCount > kMaxCount)
        throw ApiError::badInput(QStringLiteral("请输入总期数"));
    const double totalMoney = amount(plan, "totalmoney").value_or(0);
    // Tested after rounding to cents: 0.004 becomes 0 and is refused, 0.006 becomes 1 cent and
    // passes.
    if (Installments::cents(totalMoney) <= 0)
        throw ApiError::badInput(QStringLiteral("请输入分期总金额"));
    // Interest is optional; an absent value counts as 0, which is allowed.
    const double totalFee = amount(plan, "totalfee").value_or(0);
    if (Installments::cents(totalFee) < 0)
        throw ApiError::badInput(QStringLiteral("利息总额无效"));
    const qint64 count = plan.integer(QStringLiteral("count"), 0);
    // A count equal to the total is accepted: bookPlan then books nothing and marks the plan
    // finished at once.
    if (count < 0 || count > totalCount)
        throw ApiError::badInput(QStringLiteral("已执行期数不能大于分期期数"));

    // The object is stored whole, so fields that are first read at booking time, such as billflag,
    // travel with it.
    QJsonObject data = plan.object(QStringLiteral("data")).value_or(QJsonObject());
    const JsonIn d(data);
    const QString lefttype = d.text(QStringLiteral("lefttype"), QString());
    // Has to match the rules known to Installments::period, which gives zero shares for any other,
    // so periods would be booked with no amount.
    if (lefttype != u"first" && lefttype != u"last" && lefttype != u"rndf" && lefttype != u"rnd")
        throw ApiError::badInput(QStringLiteral("余数计算方式无效"));
    const QString feetype = d.text(QStringLiteral("feetype"), QString());
    // Under an unknown feetype the interest would stay 0 in each period and never be billed.
    if (feetype != u"ave" && feetype != u"first" && feetype != u"last")
        throw ApiError::badInput(QStringLiteral("利息扣除方式无效"));
    if (d.text(QStringLiteral("remark"), QString()).size() > kMaxRemark)
        throw ApiError::badInput(QStringLiteral("备注过长"));
    const std::optional<QJsonArray> images = d.array(QStringLiteral("images"));
    if (images && images->size() > kMaxImages)
        throw ApiError::badInput(QStringLiteral("图片过多"));
    // The keys are copied into each bill the plan books, so they are checked once here and not
    // again at booking.
    if (images)
        Objects::requireImageKeys(call, *images, QStringLiteral("图片无效"));
    // Stored with the plan, so that later periods go to the same book without looking the category
    // up again.
    const qint64 bookid = categoryBook(call, d.integer(QStringLiteral("cateid"), 0));
    // The list shows the card under the plan's name.
    data.insert(QStringLiteral("asset"), card->value(QStringLiteral("name")));

    const qint64 id = Ids::newRecordId(call.db(), "installments", "id", call.nowMs());
    // Each bill booked from the plan carries this number, which ties the bills to it.
    const qint64 packId = Packs::nextId(call, QStringLiteral("installment"));
    // money and fee start as the full totals, even when count is above 0; bookPlan below corrects
    // them. With 1200.00 over 12 periods and count 3, the row is inserted with 1200.00 and becomes
    // 900.00 if nothing more is due. Amounts go in rounded to cents: 10.006 is stored as 10.01.
    // Only an explicit 0 turns incount off.
    call.db().exec(QStringLiteral("INSERT INTO installments (id, userid, assetid, bookid, name, type, starttime, "
                                  "totalcount, count, totalmoney, totalfee, money, fee, status, packid, incount, "
                                  "data, createtime, updatetime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                   {id, call.userId(), assetId, bookid, name, 1, start, totalCount, count,
                    double(Installments::cents(totalMoney)) / 100.0, double(Installments::cents(totalFee)) / 100.0,
                    double(Installments::cents(totalMoney)) / 100.0, double(Installments::cents(totalFee)) / 100.0,
                    Installments::kRunning, packId, plan.integer(QStringLiteral("incount"), 1) == 0 ? 0 : 1,
                    Json::compact(data), call.nowSec(), call.nowSec()});
    // Needs the row just inserted, since it loads the plan by id.
    const QList<qint64> booked = Installments::bookPlan(call, id);

    const QJsonArray bills = Plans::bookedBills(call, booked);
    // Read again because bookPlan has changed count, money, fee and perhaps status since the
    // insert.
    const std::optional<QJsonObject> row = call.db().row(QStringLiteral("SELECT * FROM installments WHERE id=?"), {id});
    return ApiReply::ok({{QStringLiteral("install"), row ? Installments::toJson(*row) : QJsonValue(QJsonValue::Null)},
                         {QStringLiteral("bills"), bills}});
}

ApiReply InstallmentController::remove(ApiCall &call)
{
    const qint64 id = call.requireInt(QStringLiteral("did"));
    ownPlan(call, id);
    // Only the plan's row goes. Its bills keep their packid and their effect on the balance, and
    // with no row left no further period is booked.
    call.db().exec(QStringLiteral("DELETE FROM installments WHERE id=?"), {id});
    return ApiReply::ok();
}
