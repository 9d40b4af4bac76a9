// Turns the message catalogue's data file into the accessor class S (s.h) and its tables
// (s.cpp), so that every message key is a function and a misspelt key does not compile.
//
// Usage: pennora_catalogue_gen <messages.json> <output folder>
//
// The data file is one JSON object: per message key either
//   {"zh": "<Chinese text>", "en": "<English text>"}   ("zh" absent: the key is English-only)
// or {"setting": "<name>"} for a text both tables take from BuildSettings::<name>.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

struct Entry
{
    QString key;
    std::optional<QString> zh;
    QString en;
    QString setting; // non-empty: both texts come from this build setting
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "pennora_catalogue_gen: %s\n", qPrintable(message));
    std::exit(1);
}

bool isCppKeyword(const QString &word)
{
    // Qt's keyword macros are off (QT_NO_KEYWORDS) in this program, but other code may include s.h.
    static const QStringList keywords =
        QStringLiteral(
            "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t char32_t "
            "class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield "
            "decltype default delete do double dynamic_cast else enum explicit export extern false float for friend "
            "goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private "
            "protected public register reinterpret_cast requires return short signed sizeof static static_assert "
            "static_cast struct switch template this thread_local throw true try typedef typeid typename union "
            "unsigned using virtual void volatile wchar_t while xor xor_eq signals slots emit foreach forever")
            .split(u' ');
    return keywords.contains(word);
}

// Names the accessor class already has (MessageCatalogue's members) or that the generated code uses.
bool isReservedName(const QString &word)
{
    static const QStringList reserved =
        QStringLiteral("S supportedLocales chooseLocale load initializeMessages currentLocaleName localeNameOf "
                       "canonicalizedLocale resetForTests text")
            .split(u' ');
    return reserved.contains(word);
}

QString requireString(const QJsonObject &object, const QString &field, const QString &key)
{
    const QJsonValue value = object.value(field);
    if (!value.isString())
        fail(QStringLiteral("\"%1\": \"%2\" must be a text").arg(key, field));
    const QString text = value.toString();
    if (text.contains(QChar(0)))
        fail(QStringLiteral("\"%1\": \"%2\" holds a NUL character").arg(key, field));
    // Texts are fixed: a text around a value is split into keys the page joins (…_prefix,
    // …_suffix), never a placeholder.
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    if (placeholder.match(text).hasMatch())
        fail(QStringLiteral("\"%1\": \"%2\" holds a placeholder; split it into _prefix and _suffix keys")
                 .arg(key, field));
    return text;
}

QList<Entry> readEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("%1: %2 at offset %3").arg(path, error.errorString()).arg(error.offset));
    if (!document.isObject())
        fail(QStringLiteral("%1: the data file must hold one JSON object").arg(path));

    static const QRegularExpression keyPattern(QStringLiteral("^[a-z][a-z0-9_]*$"));
    static const QRegularExpression settingPattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QList<Entry> entries;
    const QJsonObject root = document.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        Entry entry;
        entry.key = it.key();
        if (!keyPattern.match(entry.key).hasMatch())
            fail(QStringLiteral("\"%1\" is not a message key (lower-case words, digits and underscores)")
                     .arg(entry.key));
        if (isCppKeyword(entry.key) || isReservedName(entry.key))
            fail(QStringLiteral("\"%1\" cannot be an accessor name").arg(entry.key));
        if (!it.value().isObject())
            fail(QStringLiteral("\"%1\": the value must be an object").arg(entry.key));
        const QJsonObject value = it.value().toObject();
        for (const QString &field : value.keys()) {
            if (field != u"zh" && field != u"en" && field != u"setting")
                fail(QStringLiteral("\"%1\": unknown field \"%2\"").arg(entry.key, field));
        }
        if (value.contains(u"setting")) {
            if (value.size() != 1)
                fail(QStringLiteral("\"%1\": a setting text has no other field").arg(entry.key));
            entry.setting = requireString(value, QStringLiteral("setting"), entry.key);
            if (!settingPattern.match(entry.setting).hasMatch())
                fail(QStringLiteral("\"%1\": \"%2\" is not a setting name").arg(entry.key, entry.setting));
        } else {
            entry.en = requireString(value, QStringLiteral("en"), entry.key);
            if (value.contains(u"zh"))
                entry.zh = requireString(value, QStringLiteral("zh"), entry.key);
        }
        entries.append(entry);
    }
    if (entries.isEmpty())
        fail(QStringLiteral("%1 holds no message").arg(path));
    // Tables list their keys in ascending order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    return entries;
}

// A char16_t literal that holds exactly the text, written in ASCII whatever the compiler's
// source character set.
QString literal(const QString &text)
{
    QString out = QStringLiteral("u\"");
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"' || c == U'\\') {
            out += u'\\';
            out += QChar(c);
        } else if (c == U'\n') {
            out += u"\\n";
        } else if (c < 0x20 || c == 0x7f) {
            out += QStringLiteral("\\%1").arg(uint(c), 3, 8, QChar(u'0')); // octal: never swallows a digit
        } else if (c < 0x7f) {
            out += QChar(c);
        } else if (c <= 0xffff) {
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QChar(u'0'));
        } else {
            out += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QChar(u'0'));
        }
    }
    out += u'"';
    return out;
}

QString header(const QList<Entry> &entries)
{
    QString out;
    QTextStream s(&out);
    s << "// Generated by pennora_catalogue_gen from the message catalogue's data file: do not edit.\n"
         "#pragma once\n\n"
         "#include \"core/i18n/message_catalogue.h\"\n\n"
         "// The message catalogue's accessors: one per message key, each giving the key's text\n"
         "// in the current locale's table (see MessageCatalogue).\n"
         "class S : public MessageCatalogue\n"
         "{\n"
         "public:\n";
    for (const Entry &entry : entries)
        s << "    static QString " << entry.key << "();\n";
    s << "};\n";
    return out;
}

QString source(const QList<Entry> &entries)
{
    QString out;
    QTextStream s(&out);
    s << "// Generated by pennora_catalogue_gen from the message catalogue's data file: do not edit.\n"
         "#include \"core/i18n/s.h\"\n\n"
         "#include \"pennora/build_settings.h\"\n\n";
    for (const Entry &entry : entries)
        s << "QString S::" << entry.key << "() { return text(QStringLiteral(\"" << entry.key << "\")); }\n";

    const auto table = [&](const char *name, bool chinese) {
        s << "\nnamespace {\nconstexpr MessageEntry " << name << "Entries[] = {\n";
        for (const Entry &entry : entries) {
            const QString key = literal(entry.key);
            if (!entry.setting.isEmpty())
                s << "    {" << key << ", {}, BuildSettings::" << entry.setting << "},\n";
            else if (!chinese)
                s << "    {" << key << ", " << literal(entry.en) << "},\n";
            else if (entry.zh)
                s << "    {" << key << ", " << literal(*entry.zh) << "},\n";
        }
        s << "};\n} // namespace\n\n"
          << "std::span<const MessageEntry> MessageData::" << name << "()\n{\n    return " << name << "Entries;\n}\n";
    };
    table("english", false);
    table("chinese", true);
    return out;
}

void write(const QString &path, const QString &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: pennora_catalogue_gen <messages.json> <output folder>"));
    const QList<Entry> entries = readEntries(args.at(1));
    const QDir outDir(args.at(2));
    if (!outDir.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot create %1").arg(outDir.path()));
    write(outDir.filePath(QStringLiteral("s.h")), header(entries));
    write(outDir.filePath(QStringLiteral("s.cpp")), source(entries));
    return 0;
}
