#pragma once

#include <QString>

// Lowercase hexadecimal MD5 digest of the text's UTF-8 bytes.
QString md5_encode(const QString &text);
// The form in which a password travels to the server (the server's protocol).
QString encodePwd(const QString &password);
