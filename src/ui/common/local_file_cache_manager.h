#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Puts a picture the program has just uploaded into the image cache under its remote
// address, so views show it at once without downloading it. Holds no state.
class LocalFileCacheManager
{
public:
    // Reads the whole file and stores it under the address; false when the file cannot be
    // read or the entry cannot be written (the picture is then downloaded when first shown).
    QCoro::Task<bool> cacheImage(QString filePath, QString address);
    QCoro::Task<bool> cacheImageData(QByteArray bytes, QString address);
};
