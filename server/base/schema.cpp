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
        // 2: books with their members and invitation codes, the two-level category trees, budgets (and
        // the periods whose budgets were set, which are not copied from the month before),
        // and the bills (kept after a deletion as a mark, so a late upload cannot bring one back).
        // The default book of each user has the id -1; its rows are told apart by the user id.
        QStringLiteral(R"(
CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    bookid INTEGER NOT NULL,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    cover TEXT NOT NULL DEFAULT '',
    createtime INTEGER NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0,
    type INTEGER NOT NULL DEFAULT 1,
    visible INTEGER NOT NULL DEFAULT 1,
    config TEXT,
    UNIQUE (bookid, userid)
);
CREATE INDEX books_bookid ON books(bookid);
CREATE TABLE book_members (
    bookid INTEGER NOT NULL,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    jointime INTEGER NOT NULL,
    PRIMARY KEY (bookid, userid)
);
CREATE INDEX book_members_user ON book_members(userid);
CREATE TABLE invite_codes (
    code TEXT PRIMARY KEY,
    bookid INTEGER NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE TABLE categories (
    id INTEGER PRIMARY KEY,
    bookid INTEGER NOT NULL,
    userid TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0,
    icon TEXT NOT NULL DEFAULT '',
    parentid INTEGER NOT NULL DEFAULT -1,
    editable INTEGER NOT NULL DEFAULT 1,
    level INTEGER NOT NULL DEFAULT 1,
    origin INTEGER
);
CREATE INDEX categories_book ON categories(bookid, userid, type);
CREATE TABLE budgets (
    budgetid INTEGER PRIMARY KEY,
    userid TEXT NOT NULL,
    bookid INTEGER NOT NULL,
    type INTEGER NOT NULL,
    typeinfo TEXT NOT NULL,
    flag INTEGER NOT NULL,
    cateid INTEGER NOT NULL DEFAULT 0,
    money REAL NOT NULL,
    createtime INTEGER NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX budgets_period ON budgets(bookid, type, typeinfo);
CREATE TABLE budget_periods (
    bookid INTEGER NOT NULL,
    userid TEXT NOT NULL,
    type INTEGER NOT NULL,
    typeinfo TEXT NOT NULL,
    PRIMARY KEY (bookid, userid, type, typeinfo)
);
CREATE TABLE bills (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL,
    bookid INTEGER NOT NULL,
    type INTEGER NOT NULL,
    remark TEXT,
    money REAL NOT NULL DEFAULT 0,
    cateid INTEGER NOT NULL DEFAULT 0,
    time INTEGER NOT NULL,
    createtime INTEGER,
    updatetime INTEGER,
    assetid INTEGER NOT NULL DEFAULT -1,
    fromid INTEGER,
    targetid INTEGER,
    descinfo TEXT,
    extra TEXT,
    fromact TEXT,
    targetact TEXT,
    packid INTEGER NOT NULL DEFAULT -1,
    platform INTEGER NOT NULL DEFAULT 0,
    images TEXT,
    deleted INTEGER NOT NULL DEFAULT 0,
    changed_ms INTEGER NOT NULL
);
CREATE INDEX bills_book_time ON bills(bookid, time);
CREATE INDEX bills_user_time ON bills(userid, time);
CREATE INDEX bills_cate ON bills(cateid)
)"),
        // 3: the users' accounts (funds, credit cards, prepaid cards, investments, debts and loans).
        QStringLiteral(R"(
CREATE TABLE assets (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    icon TEXT NOT NULL DEFAULT '',
    color TEXT,
    money REAL NOT NULL DEFAULT 0,
    incount INTEGER NOT NULL DEFAULT 1,
    type INTEGER NOT NULL,
    stype INTEGER,
    loan TEXT,
    credit TEXT,
    createtime INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    extra TEXT,
    sort INTEGER NOT NULL DEFAULT 0,
    lastpaytime INTEGER NOT NULL DEFAULT -1,
    currency TEXT
);
CREATE INDEX assets_user ON assets(userid, status);
CREATE INDEX bills_assets ON bills(assetid);
CREATE INDEX bills_from ON bills(fromid);
CREATE INDEX bills_target ON bills(targetid)
)"),
        // 4: the users' notebooks of bank cards, passbooks and securities accounts.
        QStringLiteral(R"(
CREATE TABLE user_cards (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    type INTEGER NOT NULL DEFAULT 0,
    cardno TEXT NOT NULL,
    bank TEXT NOT NULL,
    owner TEXT,
    remark TEXT,
    createtime INTEGER NOT NULL,
    sort INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX user_cards_user ON user_cards(userid, sort)
)"),
        // 5: the object store: upload tokens (kept as their SHA-256 digest) and the stored files.
        QStringLiteral(R"(
CREATE TABLE upload_tokens (
    token_hash TEXT PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE TABLE objects (
    key TEXT PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    content_type TEXT NOT NULL,
    data BLOB NOT NULL,
    created_ms INTEGER NOT NULL
)
)"),
        // 6: repeat tasks with the runs booked for them (one per task and day), and the one sequence
        // of pack ids that repeat tasks, installment plans and import packs draw from.
        QStringLiteral(R"(
CREATE TABLE pack_ids (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE TABLE repeat_tasks (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    bookid INTEGER NOT NULL,
    type INTEGER NOT NULL,
    status INTEGER NOT NULL DEFAULT 1,
    count INTEGER NOT NULL DEFAULT 0,
    packid INTEGER NOT NULL,
    data TEXT NOT NULL,
    createtime INTEGER NOT NULL,
    updatetime INTEGER NOT NULL,
    checked_day TEXT
);
CREATE INDEX repeat_tasks_user ON repeat_tasks(userid, status);
CREATE TABLE repeat_runs (
    taskid INTEGER NOT NULL,
    day TEXT NOT NULL,
    billid INTEGER NOT NULL,
    booked_ms INTEGER NOT NULL,
    PRIMARY KEY (taskid, day)
)
)"),
        // 7: credit-card installment plans; "count" is the number of periods executed so far, so
        // the next period to book is always period number "count" (each once).
        QStringLiteral(R"(
CREATE TABLE installments (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    assetid INTEGER NOT NULL,
    bookid INTEGER NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL DEFAULT 1,
    starttime INTEGER NOT NULL,
    totalcount INTEGER NOT NULL,
    count INTEGER NOT NULL DEFAULT 0,
    totalmoney REAL NOT NULL,
    totalfee REAL NOT NULL DEFAULT 0,
    money REAL NOT NULL DEFAULT 0,
    fee REAL NOT NULL DEFAULT 0,
    status INTEGER NOT NULL DEFAULT 1,
    packid INTEGER NOT NULL,
    incount INTEGER NOT NULL DEFAULT 1,
    data TEXT NOT NULL,
    createtime INTEGER NOT NULL,
    updatetime INTEGER NOT NULL
);
CREATE INDEX installments_user ON installments(userid, status)
)"),
        // 8: import packs: a read file waiting for the user's decision (kept 0, its bills as JSON
        // in "data") or a kept import whose bills carry its id; the digest of the file's content
        // keeps a file from being imported twice.
        QStringLiteral(R"(
CREATE TABLE import_packs (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    bookid INTEGER NOT NULL,
    platform INTEGER NOT NULL,
    name TEXT NOT NULL,
    filename TEXT NOT NULL,
    content_hash TEXT NOT NULL,
    count INTEGER NOT NULL,
    kept INTEGER NOT NULL DEFAULT 0,
    data TEXT NOT NULL,
    createtime INTEGER NOT NULL
);
CREATE INDEX import_packs_user ON import_packs(userid, kept, content_hash)
)"),
        // 9: category icons became signs on a transparent ground under "static/category/" (the
        // coloured discs under "static/icons/" stay the account icons); the categories of the
        // default trees that shared a sign with a sibling got one of their own, unless the user
        // changed the icon since.
        QStringLiteral(R"(
UPDATE categories SET icon='static/category/' || substr(icon, 14) WHERE icon LIKE 'static/icons/%' AND substr(icon, 14) IN ('bonus.svg', 'clothes.svg', 'daily.svg', 'digital.svg', 'drink.svg', 'education.svg', 'food.svg', 'fuel.svg', 'fun.svg', 'gift.svg', 'goods.svg', 'hotel.svg', 'housing.svg', 'interest.svg', 'invest.svg', 'medical.svg', 'other.svg', 'parttime.svg', 'pet.svg', 'phone.svg', 'redpacket.svg', 'salary.svg', 'shopping.svg', 'snack.svg', 'sport.svg', 'taxi.svg', 'ticket.svg', 'tools.svg', 'transport.svg', 'travel.svg', 'utilities.svg');
UPDATE categories SET icon='static/category/breakfast.svg' WHERE origin=1002 AND icon='static/category/food.svg';
UPDATE categories SET icon='static/category/lunch.svg' WHERE origin=1003 AND icon='static/category/food.svg';
UPDATE categories SET icon='static/category/dinner.svg' WHERE origin=1004 AND icon='static/category/food.svg';
UPDATE categories SET icon='static/category/furniture.svg' WHERE origin=1011 AND icon='static/category/goods.svg';
UPDATE categories SET icon='static/category/metro.svg' WHERE origin=1013 AND icon='static/category/transport.svg';
UPDATE categories SET icon='static/category/parking.svg' WHERE origin=1016 AND icon='static/category/taxi.svg';
UPDATE categories SET icon='static/category/rent.svg' WHERE origin=1018 AND icon='static/category/housing.svg';
UPDATE categories SET icon='static/category/property.svg' WHERE origin=1020 AND icon='static/category/housing.svg';
UPDATE categories SET icon='static/category/movie.svg' WHERE origin=1022 AND icon='static/category/ticket.svg';
UPDATE categories SET icon='static/category/game.svg' WHERE origin=1023 AND icon='static/category/fun.svg';
UPDATE categories SET icon='static/category/medicine.svg' WHERE origin=1026 AND icon='static/category/medical.svg';
UPDATE categories SET icon='static/category/clinic.svg' WHERE origin=1027 AND icon='static/category/medical.svg';
UPDATE categories SET icon='static/category/books.svg' WHERE origin=1029 AND icon='static/category/education.svg';
UPDATE categories SET icon='static/category/training.svg' WHERE origin=1030 AND icon='static/category/education.svg';
UPDATE categories SET icon='static/category/call.svg' WHERE origin=1032 AND icon='static/category/phone.svg';
UPDATE categories SET icon='static/category/internet.svg' WHERE origin=1033 AND icon='static/category/phone.svg';
UPDATE categories SET icon='static/category/social.svg' WHERE origin=1035 AND icon='static/category/gift.svg';
UPDATE categories SET icon='static/category/finance.svg' WHERE origin=1043 AND icon='static/category/invest.svg';
UPDATE categories SET icon='static/category/transport.svg' WHERE origin=2001 AND icon='static/category/travel.svg';
UPDATE categories SET icon='static/category/flight.svg' WHERE origin=2002 AND icon='static/category/travel.svg';
UPDATE categories SET icon='static/category/train.svg' WHERE origin=2003 AND icon='static/category/transport.svg';
UPDATE categories SET icon='static/category/lunch.svg' WHERE origin=2007 AND icon='static/category/food.svg';
UPDATE categories SET icon='static/category/basket.svg' WHERE origin=2012 AND icon='static/category/goods.svg';
UPDATE categories SET icon='static/category/refund.svg' WHERE origin=2015 AND icon='static/category/redpacket.svg';
UPDATE categories SET icon='static/category/worker.svg' WHERE origin=3002 AND icon='static/category/parttime.svg';
UPDATE categories SET icon='static/category/rent.svg' WHERE origin=3005 AND icon='static/category/housing.svg';
UPDATE categories SET icon='static/category/logistics.svg' WHERE origin=3007 AND icon='static/category/transport.svg';
UPDATE categories SET icon='static/category/store.svg' WHERE origin=3010 AND icon='static/category/shopping.svg';
UPDATE categories SET icon='static/category/service.svg' WHERE origin=3011 AND icon='static/category/parttime.svg';
UPDATE categories SET icon='static/category/design.svg' WHERE origin=4001 AND icon='static/category/education.svg';
UPDATE categories SET icon='static/category/bricks.svg' WHERE origin=4002 AND icon='static/category/goods.svg';
UPDATE categories SET icon='static/category/tiles.svg' WHERE origin=4003 AND icon='static/category/goods.svg';
UPDATE categories SET icon='static/category/wood.svg' WHERE origin=4004 AND icon='static/category/goods.svg';
UPDATE categories SET icon='static/category/paint.svg' WHERE origin=4005 AND icon='static/category/tools.svg';
UPDATE categories SET icon='static/category/worker.svg' WHERE origin=4006 AND icon='static/category/tools.svg';
UPDATE categories SET icon='static/category/furniture.svg' WHERE origin=4007 AND icon='static/category/housing.svg';
UPDATE categories SET icon='static/category/appliance.svg' WHERE origin=4008 AND icon='static/category/digital.svg'
)"),
        // 10: the ids banks give the transactions of their statement files, per user and
        // account number, remembered when an import keeps them (and forgotten with the import),
        // so that a transaction read again is known.
        QStringLiteral(R"(
CREATE TABLE import_fitids (
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    account TEXT NOT NULL,
    fitid TEXT NOT NULL,
    packid INTEGER NOT NULL,
    PRIMARY KEY (userid, account, fitid)
);
CREATE INDEX import_fitids_pack ON import_fitids(packid)
)"),
        // 11: who changed a bill last and when a deletion was made. "changed_dev" is the device
        // ("devid") whose upload stored the bill's last change or its deletion (empty when not
        // known); "deltime" the device's time of the deletion, when it sent one. A device whose
        // change another device's deletion removed unseen, or whose deletion a later edit undid,
        // finds a notice of it in bill_notices (the version it lost, in the client's form) and
        // gets it with its next upload or month list.
        QStringLiteral(R"(
ALTER TABLE bills ADD COLUMN changed_dev TEXT NOT NULL DEFAULT '';
ALTER TABLE bills ADD COLUMN deltime INTEGER;
CREATE TABLE bill_notices (
    id INTEGER PRIMARY KEY,
    userid TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    devid TEXT NOT NULL,
    billid INTEGER NOT NULL,
    reason INTEGER NOT NULL,
    data TEXT NOT NULL,
    created_ms INTEGER NOT NULL
);
CREATE INDEX bill_notices_device ON bill_notices(userid, devid);
CREATE INDEX bill_notices_created ON bill_notices(created_ms)
)"),
        // 12: the answer a kept import gave, for the same decision made again after its answer
        // was lost.
        QStringLiteral(R"(
ALTER TABLE import_packs ADD COLUMN kept_answer TEXT
)"),
        // 13: the bytes an upload token has carried so far (a token carries so many in its hour).
        QStringLiteral(R"(
ALTER TABLE upload_tokens ADD COLUMN bytes_used INTEGER NOT NULL DEFAULT 0
)"),
    };
}
