#pragma once

#include <QString>

#include <optional>

// Where the server keeps its data: an SQLite file in the data folder (the default), or a
// PostgreSQL database named by a URL ("postgresql://user@host:port/dbname"). The password of
// the database never comes in the URL: it is set apart (from the environment or a private file).
struct StoreTarget
{
    enum class Kind { SQLite, PostgreSQL };
    Kind kind = Kind::SQLite;
    // SQLite: the database file.
    QString file;
    // PostgreSQL: a host name, an address, or the folder of a unix socket ("/run/postgresql").
    QString host;
    int port = 5432;
    QString user;
    QString dbname;
    QString password;
    // Further settings of the connection, "key=value" separated by ";" (sslmode, sslrootcert,
    // connect_timeout), in the form the SQL driver takes them.
    QString connectOptions;

    static StoreTarget sqlite(const QString &file);
    // Reads "postgresql://user@host:port/dbname?sslmode=require" (or "postgres://"); none with
    // a plain message for anything else, a password in it included.
    static std::optional<StoreTarget> fromUrl(const QString &url, QString *error);
    // Whether the text names a PostgreSQL database rather than a file.
    static bool isUrl(const QString &text);

    bool isPostgres() const { return kind == Kind::PostgreSQL; }
    // For logs and messages: the file, or the URL without a password.
    QString describe() const;
};

namespace StorePassword {
// The password of the database from the file (which only its owner may read: a file other
// users may read, or one that is not a plain file, is refused with a message) or, without a
// file, from the environment variable PENNORA_DB_PASSWORD (empty when unset). The file's text
// is taken without its line break at the end.
std::optional<QString> read(const QString &file, QString *error);
} // namespace StorePassword
