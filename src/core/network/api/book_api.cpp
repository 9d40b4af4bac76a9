/*
 * Builds and posts the requests about books. Each BookAPI method names a controller and an action,
 * chains on its parameters, picks the parser for the reply's data and returns the task that post()
 * gives, without awaiting it. Nothing is kept between calls. Most actions belong to the "book"
 * controller, but coverList asks "settings" and clearBook asks "data". BookForm::toJson supplies
 * the JSON text that submit sends.
 */
#include "core/network/api/book_api.h"

#include "core/bean/book_config.h"
#include "core/network/api/api_params.h"
#include "core/network/common_request.h"
#include "core/network/parser/book_parsers.h"
#include "core/network/parser/value_parsers.h"

namespace {
const QString kCtrl = QStringLiteral("book");
} // namespace

// Name and cover go in even when empty. A new yearly book with no type chosen gives name, cover
// and a range of "y", with neither "type" nor "bookid".
JsonMap BookForm::toJson() const
{
    JsonMap map;
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("cover"), cover);
    // Tests presence, not the number, so a chosen type of 0 is still sent.
    if (type)
        map.insert(QStringLiteral("type"), *type);
    if (bookid)
        map.insert(QStringLiteral("bookid"), *bookid);
    // The yearly marker -1 is handled here, so buildRangeValue gets only the other start days.
    const QString range = startDay == -1 ? QStringLiteral("y") : BookConfig::buildRangeValue(startDay);
    // Null means no range; an empty string that is not null would still be inserted.
    if (!range.isNull())
        map.insert(QStringLiteral("range"), range);
    return map;
}

QCoro::Task<APIResult> BookAPI::list(const QString &uid, int kind)
{
    // The kind goes out as given, -1 included, whereas CategoryAPI::list turns -1 into no type.
    return ApiParams::request(kCtrl, QStringLiteral("list"))
        .userId(uid)
        .type(kind)
        .dataParser(std::make_shared<BookListParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::typeList()
{
    return ApiParams::request(kCtrl, QStringLiteral("typeList"))
        .dataParser(std::make_shared<BookTypeListParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::coverList()
{
    return ApiParams::request(QStringLiteral("settings"), QStringLiteral("headimages"))
        .dataParser(std::make_shared<StringListParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::submit(const QString &uid, const BookForm &form)
{
    // The whole form travels as one text in the value, so an edited book's id is inside that JSON
    // and not in a parameter of its own.
    return ApiParams::request(kCtrl, QStringLiteral("submit"))
        .userId(uid)
        .value(form.toJson().toJsonText())
        .dataParser(std::make_shared<BookParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::copy(const QString &uid, qint64 bookId)
{
    // The source book's id is sent as the value here, not through bookId() as in the calls below.
    return ApiParams::request(kCtrl, QStringLiteral("copy"))
        .userId(uid)
        .value(bookId)
        .dataParser(std::make_shared<BookParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::changeVisible(const QString &uid, qint64 bookId)
{
    // No wanted state is sent, so a caller must know the current one to tell what the switch leads
    // to.
    return ApiParams::request(kCtrl, QStringLiteral("visible"))
        .userId(uid)
        .bookId(bookId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::deleteById(const QString &uid, qint64 bookId)
{
    return ApiParams::request(kCtrl, QStringLiteral("delete"))
        .userId(uid)
        .bookId(bookId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::clearBook(const QString &uid, qint64 bookId, qint64 startSec, qint64 endSec)
{
    return ApiParams::request(QStringLiteral("data"), QStringLiteral("clearbook"))
        .userId(uid)
        .bookId(bookId)
        .param(QStringLiteral("start"), startSec)
        .param(QStringLiteral("end"), endSec)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::members(const QString &uid, qint64 bookId)
{
    return ApiParams::request(kCtrl, QStringLiteral("members"))
        .userId(uid)
        .bookId(bookId)
        .dataParser(std::make_shared<BookMemberListParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::removeMember(const QString &uid, qint64 bookId, const QString &memberUserId)
{
    // uid is the user who asks; the member who goes is named by the value.
    return ApiParams::request(kCtrl, QStringLiteral("quit"))
        .userId(uid)
        .bookId(bookId)
        .value(memberUserId)
        .dataParser(std::make_shared<EmptyParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::getInviteCode(const QString &uid, qint64 bookId)
{
    return ApiParams::request(kCtrl, QStringLiteral("invitecode"))
        .userId(uid)
        .bookId(bookId)
        .dataParser(std::make_shared<StringValueParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::getBookInfoByCode(const QString &uid, const QString &code)
{
    return ApiParams::request(kCtrl, QStringLiteral("infobycode"))
        .userId(uid)
        .value(code)
        .dataParser(std::make_shared<BookParser>())
        .post();
}

QCoro::Task<APIResult> BookAPI::joinBookByCode(const QString &uid, const QString &code)
{
    // Takes the same input as getBookInfoByCode; only the action differs.
    return ApiParams::request(kCtrl, QStringLiteral("addbycode"))
        .userId(uid)
        .value(code)
        .dataParser(std::make_shared<BookParser>())
        .post();
}
