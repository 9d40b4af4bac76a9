// The reply handling of the request layer on any bytes, with each reply parser. The input is
// the parser's name on the first line and the reply body after it (see corpus/replies).
// Properties:
//   - a reply is read as a success, a server error or a failure, and every outcome but a
//     success the caller claimed shows a toast: no failure passes silently;
//   - a success with a parser hands over a value of the parser's type, and no record in it
//     holds an amount that is infinite or not a number;
//   - a server error hands over an empty object and no data object.

#include "core/network/common_request.h"
#include "core/network/parser/account_parsers.h"
#include "core/network/parser/asset_parsers.h"
#include "core/network/parser/bill_parsers.h"
#include "core/network/parser/book_parsers.h"
#include "core/network/parser/category_parsers.h"
#include "core/network/parser/import_parsers.h"
#include "core/network/parser/installment_parsers.h"
#include "core/network/parser/stat_parsers.h"
#include "core/network/parser/value_parsers.h"
#include "fuzz_support.h"
#include "record_round_trip.h"
#include "test_env.h"

#include <QHash>

#include <functional>
#include <memory>

namespace {

// No written number of what the parser made is infinite or not a number.
template <typename V> void checkNumbers(const V &value)
{
    if constexpr (requires { value.toJson(); }) {
        const QString where = RecordRoundTrip::nonFiniteNumber(value.toJson());
        FUZZ_CHECK(where.isEmpty(), QStringLiteral("a number that is not finite at ") + where);
    } else if constexpr (requires {
                             value.has_value();
                             *value;
                         }) {
        if (value)
            checkNumbers(*value);
    } else if constexpr (requires {
                             value.begin();
                             value.end();
                             typename V::value_type;
                         }) {
        for (const auto &item : value)
            checkNumbers(item);
    }
}

struct Parser
{
    std::function<std::shared_ptr<const AbsParserBase>()> make;
    std::function<void(const std::any &)> check;
};

template <typename P> Parser parser(QString subKey = QString())
{
    return {[subKey] {
                auto p = std::make_shared<P>();
                p->subKey = subKey;
                return std::shared_ptr<const AbsParserBase>(std::move(p));
            },
            [](const std::any &data) {
                using T = typename P::Result;
                const T *value = std::any_cast<T>(&data);
                FUZZ_CHECK(value, QStringLiteral("the parser's value has another type"));
                checkNumbers(*value);
            }};
}

const QHash<QByteArray, Parser> &parsers()
{
    static const QHash<QByteArray, Parser> all = {
        {"None", {}},
        {"LoginData", parser<LoginDataParser>()},
        {"User", parser<UserParser>()},
        {"User.user", parser<UserParser>(QStringLiteral("user"))},
        {"LoginRecordList", parser<LoginRecordListParser>()},
        {"AssetList", parser<AssetListParser>()},
        {"AssetTypeWrapperList", parser<AssetTypeWrapperListParser>()},
        {"BankList", parser<BankListParser>()},
        {"Card", parser<CardParser>()},
        {"CardList", parser<CardListParser>()},
        {"SubmitAsset", parser<SubmitAssetParser>()},
        {"BillList", parser<BillListParser>()},
        {"SyncResult", parser<SyncResultParser>()},
        {"MonthBillList", parser<MonthBillListParser>()},
        {"Book", parser<BookParser>()},
        {"BookList", parser<BookListParser>()},
        {"BookTypeList", parser<BookTypeListParser>()},
        {"BookMemberList", parser<BookMemberListParser>()},
        {"Category", parser<CategoryParser>()},
        {"DeleteCategoryCheckResult", parser<DeleteCategoryCheckResultParser>()},
        {"CateList", parser<CateListParser>()},
        {"CateIconList", parser<CateIconListParser>()},
        {"CurrencyList", parser<CurrencyListParser>()},
        {"ImportPack", parser<ImportPackParser>()},
        {"ImportResult", parser<ImportResultParser>()},
        {"ImportPackList", parser<ImportPackListParser>()},
        {"ImportPlatformList", parser<ImportPlatformListParser>()},
        {"InstallmentSubmit", parser<InstallmentSubmitParser>()},
        {"RepeatTaskSubmit", parser<RepeatTaskSubmitParser>()},
        {"InstallmentList", parser<InstallmentListParser>()},
        {"RepeatTaskList", parser<RepeatTaskListParser>()},
        {"TimeRangeStat", parser<TimeRangeStatParser>()},
        {"BudgetStat", parser<BudgetStatParser>()},
        {"StringValue", parser<StringValueParser>()},
        {"IntList", parser<IntListParser>()},
        {"StringList", parser<StringListParser>()},
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto [name, body] = Fuzz::splitName(data, size);
    // "!" after the name: the caller claims every server error code itself.
    const bool claimed = name.endsWith('!');
    if (claimed)
        name.chop(1);
    const auto entry = parsers().constFind(name);
    if (entry == parsers().cend())
        return -1; // not an input of this target: libFuzzer drops it

    CommonRequest request;
    request.path(QStringLiteral("fuzz"), QStringLiteral("reply"));
    if (entry->make)
        request.dataParser(entry->make());
    if (claimed)
        request.onRequestError([](int, const QString &) { return true; });
    Fuzz::toasts().clear();
    const APIResult result = request._parseAPIResponse(body);
    const bool toasted = !Fuzz::toasts().toasts().isEmpty();

    if (result.isSuccess()) {
        if (entry->check)
            entry->check(result.data);
        FUZZ_CHECK(!result.hasMore || result.json, QStringLiteral("more pages without a data object"));
        return 0;
    }
    FUZZ_CHECK(!result.json, QStringLiteral("a data object after a failed call"));
    if (result.ec == APIResult::kDeviceFailure && !result.data.has_value()) {
        FUZZ_CHECK(toasted, QStringLiteral("a reply that could not be read passed without a toast"));
        return 0;
    }
    // A server error code.
    const auto *object = result.dataAs<QJsonObject>();
    FUZZ_CHECK(object && object->isEmpty(), QStringLiteral("a server error hands over data"));
    FUZZ_CHECK(toasted || claimed, QStringLiteral("a server error passed without a toast"));
    return 0;
}
