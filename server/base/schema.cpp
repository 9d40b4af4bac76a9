#include "base/schema.h"

QStringList Schema::steps()
{
    return {
        // 1: users, their sessions (one per login on a device), verification codes and the
        // settings each user keeps on the server.
        QStringLiteral(R"(
CREATE TABLE users (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL DEFAULT '',
    avatar TEXT NOT NULL DEFAULT '',
    phone TEXT UNIQUE,
    email TEXT UNIQUE,
    headerimg TEXT,
    time INTEGER NOT NULL,
    platform INTEGER NOT NULL,
    weixinid TEXT,
    pwd TEXT NOT NULL DEFAULT ''
);
CREATE TABLE sessions (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL UNIQUE,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    devid TEXT NOT NULL DEFAULT '',
    devname TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL,
    lastused INTEGER NOT NULL
);
CREATE INDEX sessions_user ON sessions(userid, devid);
CREATE TABLE verify_codes (
    id INTEGER PRIMARY KEY,
    account TEXT NOT NULL,
    purpose INTEGER NOT NULL,
    code_hash TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    tries INTEGER NOT NULL DEFAULT 0,
    done INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX verify_codes_account ON verify_codes(account, created_ms);
CREATE TABLE user_configs (
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (userid, key)
)
)"),
    };
}
