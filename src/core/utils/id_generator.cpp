#include "core/utils/id_generator.h"

#include "core/identity/current_user.h"
#include "core/utils/clock.h"
#include "core/utils/test_reset.h"

#include <QRandomGenerator>
#include <QUuid>

namespace {
qint64 &lastId()
{
    static qint64 last = 0;
    return last;
}
} // namespace

qint64 generateId()
{
    const qint64 random = 10000 + qint64(QRandomGenerator::global()->bounded(10000));
    qint64 id = Clock::nowMs() * 100000 + random;
    if (id <= lastId())
        id = lastId() + 1;
    lastId() = id;
    return id;
}

QString getUploadFileKey(int kind)
{
    QString prefix;
    switch (static_cast<UploadFileKind>(kind)) {
    case UploadFileKind::BillImage:
    case UploadFileKind::AvatarOrCover:
        break;
    case UploadFileKind::ImportFile:
        prefix = QStringLiteral("importfile/");
        break;
    default:
        return QString();
    }
    QString owner = CurrentUser::id();
    if (owner.isEmpty()) {
        const QDateTime now = Clock::now();
        owner = QString::number(now.date().year()) + now.toString(QStringLiteral("MMddHHmmss"));
    }
    return prefix + owner + u'_' + QUuid::createUuid().toString(QUuid::Id128);
}

PN_REGISTER_TEST_RESET(IdGenerator, [] { lastId() = 0; })
