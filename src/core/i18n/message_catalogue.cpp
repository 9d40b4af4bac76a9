/*
 * Builds two fixed message tables at first use, decides which one serves the current locale, and
 * looks keys up in it. A load canonicalizes the locale name, registers the matching table, then
 * keeps a direct pointer to it so that a lookup needs no locale logic. The registry, the current
 * name and that pointer sit in one function-local state object, replaced as a whole on reset. The
 * tables themselves live until the program ends, so the pointers to them stay valid across loads.
 */
#include "core/i18n/message_catalogue.h"

#include "core/utils/test_reset.h"

#include <QDebug>
#include <QHash>
#include <QLocale>

#include <functional>

namespace {

using MessageTable = QHash<QString, QString>;

QString fromStatic(QStringView text)
{
    // The generated texts live as long as the program: no copy needed.
    return QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size());
}

MessageTable buildTable(std::span<const MessageEntry> entries)
{
    MessageTable table;
    table.reserve(qsizetype(entries.size()));
    // A setting's text is UTF-8 and has to be converted into a string of its own. Should a key
    // occur twice, the later entry wins.
    for (const MessageEntry &entry : entries)
        table.insert(fromStatic(entry.key),
                     entry.settingText ? QString::fromUtf8(entry.settingText) : fromStatic(entry.text));
    return table;
}

// Each table is built at its first use and never changes afterwards.
const MessageTable &englishTable()
{
    static const MessageTable table = buildTable(MessageData::english());
    return table;
}

const MessageTable &chineseTable()
{
    static const MessageTable table = buildTable(MessageData::chinese());
    return table;
}

// The table of exactly this locale name, if there is one.
const MessageTable *findExact(const QString &localeName)
{
    if (localeName == u"zh")
        return &chineseTable();
    if (localeName == u"en")
        return &englishTable();
    return nullptr;
}

QString shortLocale(const QString &localeName)
{
    return localeName.size() < 2 ? localeName : localeName.left(2).toLower();
}

// The first of the name, its canonical form, its language alone and "fallback" that is present.
std::optional<QString> verifiedLocale(const QString &localeName, const std::function<bool(const QString &)> &present)
{
    // For "zh-cn" the candidates are "zh-cn", "zh_CN", "zh" and "fallback". The order puts the
    // most specific name first, so a table for a region would win over its language's.
    const QString candidates[] = {localeName, MessageCatalogue::canonicalizedLocale(localeName),
                                  shortLocale(localeName), QStringLiteral("fallback")};
    for (const QString &candidate : candidates) {
        if (present(candidate))
            return candidate;
    }
    return std::nullopt;
}

struct LookupState
{
    // Loaded tables by locale name; none until the first successful load.
    std::optional<QHash<QString, const MessageTable *>> registry;
    QString currentLocale;
    // The registry's table for the current locale, found again at every load.
    const MessageTable *current = nullptr;
};

LookupState &state()
{
    static LookupState s;
    return s;
}

const MessageTable *tableForCurrentLocale()
{
    const LookupState &s = state();
    if (!s.registry)
        return nullptr;
    // Searches the registered names, not all tables: with only "zh" loaded, "fr_FR" finds nothing,
    // the pointer becomes null and lookups go to the English table.
    const auto found =
        verifiedLocale(s.currentLocale, [&s](const QString &name) { return s.registry->contains(name); });
    return found ? s.registry->value(*found) : nullptr;
}

} // namespace

PN_REGISTER_TEST_RESET(MessageCatalogue, [] { MessageCatalogue::resetForTests(); })

QString MessageCatalogue::chooseLocale(const QStringList &preferredLanguages)
{
    const QStringList supported = supportedLocales();
    for (const QString &tag : preferredLanguages) {
        qsizetype end = 0;
        // Cuts the tag at its first separator: "zh-Hant-HK" gives "zh". A tag without one is taken
        // whole, so "C" becomes "c" and matches nothing.
        while (end < tag.size() && tag.at(end) != u'-' && tag.at(end) != u'_')
            ++end;
        const QString language = tag.left(end).toLower();
        if (supported.contains(language))
            return language;
    }
    return supported.first();
}

void MessageCatalogue::load(const QString &languageCode, const QString &scriptCode,
                            const std::optional<QString> &countryCode)
{
    const QString localeName = canonicalizedLocale(localeNameOf(languageCode, scriptCode, countryCode));
    // Registration and the new current name must both come before tableForCurrentLocale, which
    // reads them from the state. For "zh_CN" the name stays "zh_CN" while the table is registered
    // as "zh".
    const bool found = initializeMessages(localeName);
    LookupState &s = state();
    s.currentLocale = localeName;
    s.current = tableForCurrentLocale();
    QLocale::setDefault(QLocale(localeName));
    if (!found)
        qDebug().noquote() << "========= no message table for" << localeName << "- default texts are shown";
}

bool MessageCatalogue::initializeMessages(const QString &localeName)
{
    const auto resolved = verifiedLocale(localeName, [](const QString &name) { return findExact(name) != nullptr; });
    if (!resolved)
        return false;

    LookupState &s = state();
    // Created only after a name has resolved, so a failed first load leaves the registry absent.
    if (!s.registry)
        s.registry.emplace();
    if (s.registry->contains(*resolved))
        return true;

    const QString canonical = canonicalizedLocale(*resolved);
    const auto exact = verifiedLocale(canonical, [](const QString &name) { return findExact(name) != nullptr; });
    if (const MessageTable *table = exact ? findExact(*exact) : nullptr) {
        s.registry->insert(*resolved, table);
        s.registry->insert(canonical, table);
    }
    return true;
}

QString MessageCatalogue::currentLocaleName()
{
    return state().currentLocale;
}

QString MessageCatalogue::localeNameOf(const QString &languageCode, const QString &scriptCode,
                                       const std::optional<QString> &countryCode)
{
    // An empty region differs from none: "zh" with script "Hans" gives "zh" for an empty region
    // and "zh_Hans" for none.
    if (countryCode && countryCode->isEmpty())
        return languageCode;
    QString name = languageCode;
    if (!scriptCode.isEmpty())
        name += u'_' + scriptCode;
    if (countryCode)
        name += u'_' + *countryCode;
    return name;
}

QString MessageCatalogue::canonicalizedLocale(const QString &localeName)
{
    if (localeName == u"C")
        return QStringLiteral("en_ISO");
    // The length check also guards the access to the third character below.
    if (localeName.size() < 5)
        return localeName;
    if (localeName.at(2) != u'-' && localeName.at(2) != u'_')
        return localeName;
    QString rest = localeName.mid(3);
    // Only a short rest is taken for a region and upper-cased: "en-us" becomes "en_US", while
    // "zh-Hans" becomes "zh_Hans" with its case kept.
    if (rest.size() <= 3)
        rest = rest.toUpper();
    return localeName.left(2) + u'_' + rest;
}

void MessageCatalogue::resetForTests()
{
    // The built tables survive this; only their registration is forgotten. The default QLocale is
    // put back as well because load changes it for the whole process.
    state() = LookupState();
    QLocale::setDefault(QLocale::system());
}

QString MessageCatalogue::text(const QString &key)
{
    if (const MessageTable *table = state().current) {
        const auto it = table->constFind(key);
        if (it != table->cend())
            return it.value();
    }
    // A key that is missing here too gives a null string.
    return englishTable().value(key);
}
