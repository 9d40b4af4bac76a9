#pragma once

// What the tests of the login, registration and password pages share: the window with a fake
// server, the replies of a successful login and of the user's first data, and the hands that
// type into the account fields.

#include "../ui_fixture.h"
#include "fake_server.h"

#include "core/account/account_manager.h"
#include "core/config/configs.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/utils/digest.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/pn_buttons.h"

#include "core/network/image_cache.h"

#include <QBuffer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>

namespace AccountTest {
inline const QString kLogin = QStringLiteral("account/login");
inline const QString kCategories = QStringLiteral("category/listv2");
inline const QString kClientInit = QStringLiteral("client/init");
inline const QString kBooks = QStringLiteral("book/list");

inline QJsonObject user(const QString &id = QStringLiteral("u1"), const QString &email = QString(),
                        const QString &phone = QString())
{
    QJsonObject out{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Ann")}};
    if (!email.isEmpty())
        out.insert(QStringLiteral("email"), email);
    if (!phone.isEmpty())
        out.insert(QStringLiteral("phone"), phone);
    return out;
}

// The data object of a login reply.
inline QJsonObject loginData(const QString &id = QStringLiteral("u1"), const QString &token = QStringLiteral("t1"))
{
    return QJsonObject{{QStringLiteral("user"), user(id)}, {QStringLiteral("token"), token}};
}

inline QJsonObject categoryList()
{
    return QJsonObject{{QStringLiteral("list"), QJsonArray{QJsonObject{{QStringLiteral("id"), 11},
                                                                       {QStringLiteral("name"), QStringLiteral("三餐")},
                                                                       {QStringLiteral("type"), 0},
                                                                       {QStringLiteral("bookid"), -1},
                                                                       {QStringLiteral("level"), 1},
                                                                       {QStringLiteral("parentid"), -1}}}}};
}

// Answers the first data of a new session: categories, client configuration and books.
inline void replyFirstData(FakeServer &server)
{
    server.reply(kCategories, FakeReply::envelope(categoryList()));
    server.reply(kClientInit, FakeReply::envelope());
    server.reply(kBooks, FakeReply::envelope(QJsonObject{{QStringLiteral("list"), QJsonArray()}}));
}

inline QLineEdit *edit(AccountInputField *field)
{
    return field->lineEdit();
}

// Types the text into the field as a person does: a click into it, then the keys.
inline void typeInto(AccountInputField *field, const QString &text)
{
    QLineEdit *line = edit(field);
    QTest::mouseClick(line, Qt::LeftButton);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

inline void pressEnter(AccountInputField *field)
{
    QTest::keyClick(edit(field), Qt::Key_Return);
}

// The page of type T on top of the navigator, or null.
template <typename T> T *topPage(Navigator *navigator)
{
    const QList<QWidget *> pages = navigator->pages();
    return pages.isEmpty() ? nullptr : qobject_cast<T *>(pages.last());
}

template <typename T> int pageCount(Navigator *navigator)
{
    int n = 0;
    for (QWidget *page : navigator->pages())
        if (qobject_cast<T *>(page))
            ++n;
    return n;
}

// The form fields of the requests to the route, in order.
inline QList<QList<QPair<QString, QString>>> forms(const FakeServer &server, const QString &route)
{
    QList<QList<QPair<QString, QString>>> out;
    for (const RecordedRequest &r : server.requestsTo(route))
        out << r.form;
    return out;
}

// Counts the events of a name while it lives.
class EventCounter
{
public:
    explicit EventCounter(const char *name)
    {
        m_id =
            eventBus().addListener(QString::fromLatin1(name), [this](const QVariant &payload) { payloads << payload; });
        m_name = QString::fromLatin1(name);
    }
    ~EventCounter() { eventBus().removeListener(m_name, m_id); }
    int count() const { return int(payloads.size()); }
    QList<QVariant> payloads;

private:
    QString m_name;
    EventBus::ListenerId m_id = 0;
};

// Built-in avatars come from a fixed sequence of numbers, and their pictures are in the image
// cache already, so nothing is fetched from the network.
inline void pinAvatars(QList<int> numbers)
{
    auto queue = std::make_shared<QList<int>>(std::move(numbers));
    RandomAvatarGenerator::setNumberSourceForTests([queue] {
        const int n = queue->isEmpty() ? 1 : queue->takeFirst();
        return n;
    });
    for (int n = 1; n <= 6; ++n) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv((n * 60) % 360, 120, 230));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(60, 60, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(20, 14, 24, 24));
        p.drawEllipse(QRectF(12, 40, 40, 40));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ImageCache::instance().store(RandomAvatarGenerator::builtInAddress(n), bytes);
    }
}
} // namespace AccountTest
