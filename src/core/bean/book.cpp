/*
 * Converts a book to and from its JSON form, makes the default book, and answers who may use a
 * book and how its cover looks. fromJson collects read errors in one JsonReader and settles them
 * in finish. The cover questions go through getCover, which puts the user's default header image
 * in place of a missing cover, so isPureCover judges that default too.
 */
#include "core/bean/book.h"

#include "core/config/api_configs.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"

#include <QJsonDocument>

std::optional<Book> Book::fromJson(const QJsonObject &map, ReadError *error)
{
    if (map.isEmpty() || !map.contains(QLatin1String("bookid")))
        return std::nullopt;
    JsonReader r(map, "Book");
    Book b;
    if (r.has(QStringLiteral("members")))
        b.members = r.recordList<BookMember>(QStringLiteral("members"));
    if (const auto config = r.object(QStringLiteral("config"))) {
        // BookConfig::fromJson returns nothing both for an empty map and for a bad "range"; the
        // flag tells the two apart, so that an empty config is no error.
        bool ok = true;
        b.config = BookConfig::fromJson(*config, &ok);
        if (!ok)
            r.fail(QStringLiteral("config"), QStringLiteral("holds a setting that is not a text"));
    }
    b.bookid = r.int64(QStringLiteral("bookid"));
    b.userid = r.text(QStringLiteral("userid"));
    b.name = r.text(QStringLiteral("name"));
    b.cover = r.text(QStringLiteral("cover"));
    b.createtimeInSec = r.int64(QStringLiteral("createtime")).value_or(0);
    b.sort = r.int32(QStringLiteral("sort"));
    b.type = r.int32(QStringLiteral("type"));
    // Without these two keys the book counts as shown and as not shared.
    b.visible = r.int32(QStringLiteral("visible")).value_or(1);
    b.membercount = r.int32(QStringLiteral("membercount")).value_or(1);
    b.typeName = r.text(QStringLiteral("typename"));
    b.memberId = r.text(QStringLiteral("memberid"));
    return r.finish(std::move(b), error);
}

JsonMap Book::toJson() const
{
    // A month from day 5 is written as the text {"range":"m5"}. No config and a calendar-month
    // config, whose toJson is null, both give the text "null".
    QString configText = QStringLiteral("null");
    if (config) {
        if (const QJsonValue json = config->toJson(); json.isObject())
            configText = QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    JsonMap m;
    m.insert(QStringLiteral("bookid"), bookid);
    m.insert(QStringLiteral("userid"), userid);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("cover"), cover);
    m.insert(QStringLiteral("createtime"), createtimeInSec);
    m.insert(QStringLiteral("sort"), sort);
    m.insert(QStringLiteral("type"), type);
    m.insert(QStringLiteral("visible"), visible);
    m.insert(QStringLiteral("membercount"), membercount);
    m.insert(QStringLiteral("typename"), typeName);
    m.insert(QStringLiteral("memberid"), memberId);
    m.insert(QStringLiteral("config"), configText);
    return m;
}

Book Book::newDefaultBook(Texts texts)
{
    Book b;
    b.bookid = DEFAULT_BOOK_ID;
    b.userid = CurrentUser::id();
    if (texts == Texts::Catalogue) {
        b.name = S::book_default_name();
        b.typeName = S::book_type_richang();
    } else {
        // The fixed form sets no type name.
        b.name = QStringLiteral("默认账本");
    }
    b.cover = UserApiConfigs::getDefaultHeaderImage();
    return b;
}

bool Book::canUser(const QString &userId) const
{
    // An unset id matches nobody, not even an empty userId, because the optional is tested before
    // its value.
    return (userid && *userid == userId) || (memberId && *memberId == userId);
}

bool Book::isBookOwner(const QString &userId) const
{
    return userid && *userid == userId;
}

QString Book::getCover() const
{
    if (cover && !cover->isEmpty())
        return *cover;
    return UserApiConfigs::getDefaultHeaderImage();
}

bool Book::isPureCover() const
{
    const QString c = getCover();
    return c == QLatin1String("--") || c == QLatin1String("-");
}

QString Book::buildCoverImageUrl(const QString &key)
{
    // The parts are joined as they are, so a separator between host and key has to come from one
    // of them.
    return ApiConfigs::getCoverImageHost() + key + QStringLiteral("!headimages");
}

double Book::getBookRatio(bool landscape, int columns)
{
    // The orientation counts for a single column alone; there the upright card has a ratio of
    // about 2.48.
    if (columns != 1)
        return 2.0;
    return landscape ? 4.0 : 347.0 / 140.0;
}

QString Book::toString() const
{
    // A null range is logged as "null", so a book without a config and one with a calendar-month
    // config read alike.
    return QStringLiteral("bookid=") + (bookid ? QString::number(*bookid) : QStringLiteral("null")) +
           QStringLiteral("; name=") + name.value_or(QStringLiteral("null")) + QStringLiteral("; config=") +
           (config && !config->range().isNull() ? config->range() : QStringLiteral("null")) +
           QStringLiteral("; cover=") + cover.value_or(QStringLiteral("null"));
}
