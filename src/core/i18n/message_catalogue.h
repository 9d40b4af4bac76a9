#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

// The message catalogue: a Chinese ("zh") and an English ("en") table of fixed texts by
// message key, the choice of a table from the system's languages, and the lookup behind
// the generated accessors of S (core/i18n/s.h, one static function per key).
//
// Every accessor gives the key's text in the table of the current locale. Until the first
// load, for a locale without a table, and for a key the current table lacks, it gives the
// key's default text: the English table's.
//
// Loading and lookups belong to the UI thread.
class MessageCatalogue
{
public:
    // The locales that have a table; the first is taken when the system names neither.
    static QStringList supportedLocales() { return {QStringLiteral("en"), QStringLiteral("zh")}; }

    // Picks the table for the system's preferred languages (QLocale::uiLanguages() style
    // names such as "zh-Hant-HK" or "en_US"): the first entry whose language is Chinese or
    // English decides, whatever its script and region; without one ("fr", "ja", "C", no entry
    // at all), English. The English table holds English for the common words and Chinese for
    // the other texts, so such a system sees pages of both languages.
    static QString chooseLocale(const QStringList &preferredLanguages);

    // Loads the table of a locale and makes its canonical name current, whether or not a table
    // exists for it; every accessor switches at once. A table stays registered once loaded.
    // The current name also becomes the default QLocale, which formats given no locale follow.
    // countryCode: none for a locale without a region; an empty region also drops the script.
    static void load(const QString &languageCode, const QString &scriptCode = QString(),
                     const std::optional<QString> &countryCode = std::nullopt);

    // Registers the table for a locale name (its canonical form, or its language alone).
    // False, and nothing changes, when no table exists for it.
    static bool initializeMessages(const QString &localeName);

    // The canonical name of the last loaded locale; empty before the first load.
    static QString currentLocaleName();

    // "zh", "zh_CN", "zh_Hans_CN": the language, then the script and the region when given.
    static QString localeNameOf(const QString &languageCode, const QString &scriptCode,
                                const std::optional<QString> &countryCode);
    // "C" becomes "en_ISO"; "zh-cn" becomes "zh_CN"; names shorter than 5 stay as they are.
    static QString canonicalizedLocale(const QString &localeName);

    // Forgets every loaded table and the current locale, as before the first load.
    static void resetForTests();

protected:
    // The key's text in the current table, else its default text.
    static QString text(const QString &key);
};

// One entry of a table as the catalogue generator writes it: a text, or, for the few texts
// that are build settings (store links, support contact), the setting's UTF-8 value.
struct MessageEntry
{
    QStringView key;
    QStringView text;
    const char *settingText = nullptr;
};

// The generated tables, each in ascending key order.
namespace MessageData {
std::span<const MessageEntry> english();
std::span<const MessageEntry> chinese();
} // namespace MessageData
