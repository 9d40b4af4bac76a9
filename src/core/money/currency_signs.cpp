/*
 * Looks up currency signs by code and caches the one shown beside amounts in the base currency.
 * The lookup table is built from a constant array on first use and does not change afterwards. The
 * cached sign is computed on first request, and a handler registered with UserApiConfigs during
 * static initialization recomputes it when the currency settings change. Code that calls
 * getCommonCurrencySign therefore need not watch those settings itself.
 */
#include "core/money/currency_signs.h"

#include "core/config/user_api_configs.h"
#include "core/utils/test_reset.h"

#include <QHash>

#include <iterator>
#include <optional>

namespace {

// Plain pointers to string literals let the whole table be a compile-time constant; QString
// objects are made only when signTable first runs.
struct CodeSign
{
    const char16_t *code;
    const char16_t *sign;
};

// clang-format off
constexpr CodeSign kSigns[] = {
    {u"USD", u"$"},
    {u"AUD", u"A$"},
    {u"BRL", u"R$"},
    {u"CAD", u"C$"},
    {u"CHF", u"Fr"},
    {u"CLP", u"CLP$"},
    {u"CNY", u"¥"},
    {u"CZK", u"Kč"},
    {u"DKK", u"kr"},
    {u"EUR", u"€"},
    {u"GBP", u"£"},
    {u"HKD", u"HK$"},
    {u"MOP", u"MOP$"},
    {u"HUF", u"Ft"},
    {u"IDR", u"Rp"},
    {u"ILS", u"₪"},
    {u"INR", u"₹"},
    {u"JPY", u"J¥"},
    {u"KRW", u"₩"},
    {u"MXN", u"Mex$"},
    {u"MYR", u"RM"},
    {u"NOK", u"kr"},
    {u"NZD", u"NZ$"},
    {u"PHP", u"₱"},
    {u"PKR", u"₨"},
    {u"PLN", u"zł"},
    {u"RUB", u"₽"},
    {u"SEK", u"kr"},
    {u"SGD", u"S$"},
    {u"THB", u"฿"},
    {u"TRY", u"₺"},
    {u"TWD", u"NT$"},
    {u"ZAR", u"R"},
    {u"AED", u"د.إ"},
    {u"BGN", u"лв"},
    {u"HRK", u"kn"},
    {u"MUR", u"₨"},
    {u"RON", u"L"},
    {u"ISK", u"kr"},
    {u"NGN", u"₦"},
    {u"COP", u"COP$"},
    {u"ARS", u"ARS$"},
    {u"PEN", u"S/"},
    {u"VND", u"₫"},
    {u"UAH", u"₴"},
    {u"BOB", u"Bs."},
    {u"ALL", u"L"},
    {u"AMD", u"֏"},
    {u"AZN", u"₼"},
    {u"BAM", u"KM"},
    {u"BDT", u"৳"},
    {u"BHD", u".د.ب"},
    {u"BMD", u"BD$"},
    {u"BYN", u"Br"},
    {u"CRC", u"₡"},
    {u"CUP", u"$MN"},
    {u"DOP", u"RD$"},
    {u"DZD", u"د.ج"},
    {u"EGP", u"E£"},
    {u"GEL", u"₾"},
    {u"GHS", u"₵"},
    {u"GTQ", u"Q"},
    {u"HNL", u"L"},
    {u"IQD", u"ع.د"},
    {u"IRR", u"﷼"},
    {u"JMD", u"J$"},
    {u"JOD", u"د.ا"},
    {u"KES", u"Sh"},
    {u"KGS", u"с"},
    {u"KHR", u"៛"},
    {u"KWD", u"د.ك"},
    {u"KZT", u"₸"},
    {u"LBP", u"ل.ل"},
    {u"LKR", u"Rs"},
    {u"MAD", u"د.م."},
    {u"MDL", u"L"},
    {u"MKD", u"ден"},
    {u"MMK", u"Ks"},
    {u"MNT", u"₮"},
    {u"NAD", u"N$"},
    {u"NIO", u"C$"},
    {u"NPR", u"N₨"},
    {u"OMR", u"ر.ع."},
    {u"PAB", u"B/."},
    {u"QAR", u"ر.ق"},
    {u"RSD", u"дин."},
    {u"SAR", u"ر.س"},
    {u"SSP", u"SS£"},
    {u"TND", u"د.ت"},
    {u"TTD", u"TT$"},
    {u"UGX", u"Sh"},
    {u"UYU", u"$U"},
    {u"UZS", u"so'm"},
    {u"VES", u"Bs."},
    {u"AFN", u"؋"},
    {u"AOA", u"Kz"},
    {u"BBD", u"Bds$"},
    {u"BIF", u"FBu"},
    {u"BND", u"B$"},
    {u"BSD", u"B$"},
    {u"BTN", u"Nu."},
    {u"BWP", u"P"},
    {u"CDF", u"FC"},
    {u"CVE", u"Esc"},
    {u"DJF", u"Fdj"},
    {u"ERN", u"Nfk"},
    {u"ETB", u"Br"},
    {u"BZD", u"BZ$"},
    {u"FJD", u"FJ$"},
    {u"GMD", u"D"},
    {u"PGK", u"PGK"},
    {u"GYD", u"G$"},
    {u"HTG", u"G"},
    {u"KMF", u"Com.F."},
    {u"KYD", u"CI$"},
    {u"LAK", u"₭"},
    {u"LRD", u"L$"},
    {u"LSL", u"M"},
    {u"LYD", u"LD"},
    {u"MRU", u"UM"},
    {u"MVR", u"Rf"},
    {u"MWK", u"MWK"},
    {u"MZN", u"MT"},
    {u"PYG", u"₲"},
    {u"RWF", u"FRw"},
    {u"SBD", u"SI$"},
    {u"SDG", u"£SD"},
    {u"SLE", u"Le"},
    {u"SLL", u"Le"},
    {u"SOS", u"Sh.So."},
    {u"SRD", u"SRD"},
    {u"SYP", u"£S"},
    {u"SZL", u"L"},
    {u"TMT", u"T"},
    {u"TOP", u"T$"},
    {u"TVD", u"TV$"},
    {u"VUV", u"VT"},
    {u"TZS", u"Tsh"},
    {u"WST", u"WS$"},
    {u"YER", u"YRL"},
    {u"ZMW", u"K"},
    {u"ZWD", u"Z$"},
    {u"ZWL", u"Z$"},
};
// clang-format on

const QHash<QString, QString> &signTable()
{
    // Initialization of a local static runs once even when several threads arrive together, and
    // later calls only read the finished table.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        t.reserve(std::size(kSigns));
        // Codes must stay unique, because insert lets a later entry replace an earlier one. Signs
        // may repeat: "kr" stands for DKK, NOK, SEK and ISK, so a sign cannot be turned back into
        // a code.
        for (const CodeSign &entry : kSigns)
            t.insert(QString::fromUtf16(entry.code), QString::fromUtf16(entry.sign));
        return t;
    }();
    return table;
}

// Being a local static, the cache is constructed on first access, so code that runs during static
// initialization can use it too.
std::optional<QString> &commonSign()
{
    static std::optional<QString> sign; // unset until computed
    return sign;
}

} // namespace

QString CurrencySigns::getCurrencySign(const QString &code)
{
    // The lookup matches the code exactly, including case: "USD" gives "$" while "usd" falls
    // through to "¤".
    const QString effective = code.isEmpty() ? UserApiConfigs::getBaseCurrency() : code;
    return signTable().value(effective, QStringLiteral("¤"));
}

QString CurrencySigns::getCommonCurrencySign()
{
    // The test is whether a sign was computed, not whether it has text. With one currency in use
    // the cached sign is empty, and that still counts as computed.
    if (!commonSign())
        commonSign() = getBaseCurrencySign();
    return *commonSign();
}

void CurrencySigns::resetBaseCurrency()
{
    // The reset has to come first, since getCommonCurrencySign would otherwise return the old sign
    // unchanged.
    commonSign().reset();
    // Called only to fill the cache. It reads the settings at this moment, so the new values must
    // already be in place.
    getCommonCurrencySign();
}

QString CurrencySigns::getBaseCurrencySign()
{
    // With a single currency the sign is left out whatever the base currency is, so the table is
    // not consulted.
    if (!UserApiConfigs::isMultiCurrencyOpen())
        return QString();
    return getCurrencySign(UserApiConfigs::getBaseCurrency());
}

void CurrencySigns::resetForTests()
{
    // Unlike resetBaseCurrency this does not recompute; the next request reads the settings in
    // force by then.
    commonSign().reset();
}

PN_REGISTER_TEST_RESET(CurrencySigns, [] { CurrencySigns::resetForTests(); })

namespace {
// The cached sign follows every save of the base currency and of the multi-currency switch.
const bool followsCurrencySettings =
    (UserApiConfigs::setCurrencyChangeHandler([] { CurrencySigns::resetBaseCurrency(); }), true);
} // namespace
