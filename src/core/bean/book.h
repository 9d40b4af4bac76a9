#pragma once

#include "core/bean/book_config.h"
#include "core/bean/book_member.h"
#include "core/bean/ibean.h"

#include <QList>

// A ledger. Every bill belongs to one; -1 is the user's default book.
class Book : public IBean
{
public:
    static constexpr qint64 DEFAULT_BOOK_ID = -1;

    std::optional<qint64> bookid;
    std::optional<QString> userid; // the owner
    std::optional<QString> name;
    // A full image address, or "-" or "--" for a plain cover; none or empty: the default cover.
    std::optional<QString> cover;
    std::optional<qint64> createtimeInSec;
    std::optional<int> sort = 0;
    std::optional<int> type;
    int visible = 1;     // 0 hidden by the user
    int membercount = 1; // above 1: a shared book
    std::optional<QString> typeName;
    // For a book of another user: the current user's id as a member of it.
    std::optional<QString> memberId;
    std::optional<BookConfig> config;
    // The members, when the server sends them with the book; never written.
    std::optional<QList<BookMember>> members;

    // None for an empty map or one without "bookid".
    static std::optional<Book> fromJson(const QJsonObject &map, ReadError *error = nullptr);
    // Also the table row: "config" is JSON text in both forms ("null" without a setting).
    JsonMap toJson() const override;
    QVariant getId() const override { return bookid ? QVariant(*bookid) : QVariant(); }

    // Where the default book's name and type name come from: the fixed name alone, or the
    // message catalogue (pages).
    enum class Texts { Fixed, Catalogue };
    // The signed-in user's default book, built anew on each call.
    static Book newDefaultBook(Texts texts = Texts::Fixed);

    bool canUser(const QString &userId) const;
    bool isBookOwner(const QString &userId) const;
    // The cover, or the user's default header image when none is set.
    QString getCover() const;
    bool isPureCover() const;
    // The address of an uploaded cover image.
    static QString buildCoverImageUrl(const QString &key);
    // Width-to-height ratio of a book's cover card in the book lists.
    static double getBookRatio(bool landscape, int columns);

    // For logs.
    QString toString() const;
};

Q_DECLARE_METATYPE(Book)
