/*
 * Joins a kind prefix, an owner part and a random UUID into a key; the UUID keeps uploads of the
 * same owner and kind apart.
 */
#include "core/identity/upload_file_key.h"

#include "core/identity/current_user.h"
#include "core/utils/clock.h"

#include <QUuid>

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
        // One reading of the clock supplies both the year and the rest.
        const QDateTime now = Clock::now();
        owner = QString::number(now.date().year()) + now.toString(QStringLiteral("MMddHHmmss"));
    }
    return prefix + owner + u'_' + QUuid::createUuid().toString(QUuid::Id128);
}
