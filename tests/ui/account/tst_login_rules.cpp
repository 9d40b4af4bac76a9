// The rules of the login, registration and password pages, without a window: login kinds, the
// e-mail test of the bind modes, the purposes of codes, the field checks, the registration
// profile, the QQ token's expiry, the Apple gate and the avatar addresses.

#include "test_env.h"

#include "core/i18n/message_catalogue.h"
#include "core/network/api/account_api.h"
#include "core/utils/digest.h"
#include "pennora/build_settings.h"
#include "ui/account/avatar/random_avatar_generator.h"
#include "ui/account/login_rules.h"

#include <QSet>
#include <QTest>

using namespace LoginRules;

// The rules are plain functions, so most tests are tables: a _data method lists inputs with the
// expected result and the method of the same name runs once per row. Enum values travel through
// the tables as int and are cast back before the call.
class TstLoginRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // The expected messages are compared word for word in Chinese, so the catalogue has to be
        // loaded before a rule is asked for its text.
        MessageCatalogue::load(QStringLiteral("zh"));
    }
    void cleanup()
    {
        // The number source is static and outlives a single test. Clearing it keeps a pinned
        // sequence from reaching the random draws of avatarAddressForms().
        RandomAvatarGenerator::setNumberSourceForTests({});
        env.reset();
    }

    void loginKindByAccount_data()
    {
        // An "@" anywhere gives kind 6, even as the first or last character; everything else gives
        // 2. The text is not checked to be a phone number, which is why "ann" is also 2.
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("kind");
        QTest::newRow("e-mail address") << "ann@example.com" << 6;
        QTest::newRow("@ first") << "@ann" << 6;
        QTest::newRow("@ last") << "ann@" << 6;
        QTest::newRow("phone number") << "13800138000" << 2;
        QTest::newRow("anything else") << "ann" << 2;
    }
    void loginKindByAccount()
    {
        QFETCH(QString, account);
        QFETCH(int, kind);
        QCOMPARE(passwordLoginKind(account), kind);
    }

    // The bind modes count an account as an e-mail address when its first "@" stands after its
    // first character.
    void emailTestOfTheBindModes_data()
    {
        // Worked by the index of the first "@": "a@b" has it at 1 and counts, "@ann@b" has it at 0
        // and does not, although another follows at 4. This is stricter than passwordLoginKind(),
        // which takes "@ann" as an e-mail login.
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("email");
        QTest::newRow("usual address") << "ann@example.com" << true;
        QTest::newRow("only @ is the first character") << "@example.com" << false;
        QTest::newRow("@ second") << "a@b" << true;
        QTest::newRow("@ last") << "ann@" << true;
        QTest::newRow("first @ first, another later") << "@ann@b" << false;
        QTest::newRow("no @") << "13800138000" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailTestOfTheBindModes()
    {
        QFETCH(QString, account);
        QFETCH(bool, email);
        QCOMPARE(isEmailAddress(account), email);
    }

    void purposeCodePerMode_data()
    {
        // Both bind modes share purpose 3, so the server cannot tell from the purpose alone
        // whether a phone number or an e-mail address is being bound.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("purpose");
        QTest::newRow("register") << int(VerifyMode::Register) << 1;
        QTest::newRow("find password") << int(VerifyMode::FindPassword) << 2;
        QTest::newRow("bind phone") << int(VerifyMode::BindPhone) << 3;
        QTest::newRow("bind e-mail") << int(VerifyMode::BindEmail) << 3;
    }
    void purposeCodePerMode()
    {
        QFETCH(int, mode);
        QFETCH(int, purpose);
        QCOMPARE(verifyCodePurpose(VerifyMode(mode)), purpose);
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // null: valid
        QTest::newRow("account empty") << "account"
                                       << ""
                                       << "账号不能为空";
        QTest::newRow("account blank") << "account"
                                       << "   "
                                       << "账号不能为空";
        QTest::newRow("account") << "account"
                                 << "a" << QString();
        QTest::newRow("code blank") << "code"
                                    << " "
                                    << "验证码不能为空";
        QTest::newRow("code") << "code"
                              << "123456" << QString();
        // The raw text is 9 characters long and would pass; trimmed it is 5 and must fail. The row
        // with six in blanks shows the other side: 8 raw, 6 trimmed, valid.
        QTest::newRow("password of five in blanks") << "password"
                                                    << "  12345  "
                                                    << "密码长度至少为6位";
        QTest::newRow("password of six") << "password"
                                         << "123456" << QString();
        QTest::newRow("password of six in blanks") << "password"
                                                   << " 123456 " << QString();
        QTest::newRow("password of twenty") << "password" << QString(20, u'x') << QString();
        QTest::newRow("password of twenty-one") << "password" << QString(21, u'x') << "密码长度不能超过16位";
        QTest::newRow("nickname blank") << "nickname"
                                        << "  "
                                        << "填写昵称";
        QTest::newRow("nickname") << "nickname"
                                  << "Ann" << QString();
    }
    void fieldChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        // The last branch takes every name that is not one of the first three, so a mistyped field
        // in the table would silently run the nickname check.
        const QString got = field == u"account"    ? accountError(text)
                            : field == u"code"     ? codeError(text)
                            : field == u"password" ? passwordError(text)
                                                   : nicknameError(text);
        QCOMPARE(got, error);
        // QString compares null and empty as equal, so the line above cannot tell them apart. A
        // valid field must give a null text, not merely an empty one, and this line holds that
        // rule.
        QCOMPARE(got.isNull(), error.isNull());
    }

    // The profile of a registration: texts only, in this order, the password as the digest of
    // its trimmed text, the avatar null when the avatar view reported none.
    void registrationProfile_data()
    {
        // avatarJson is the exact piece of JSON expected in the text: the bare word null, or the
        // address with its quotes.
        QTest::addColumn<QString>("avatar"); // null: none reported
        QTest::addColumn<QString>("avatarJson");
        QTest::newRow("no avatar") << QString() << "null";
        QTest::newRow("built-in avatar") << RandomAvatarGenerator::builtInAddress(7)
                                         << QString(u'"' + RandomAvatarGenerator::builtInAddress(7) + u'"');
    }
    void registrationProfile()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, avatarJson);
        RegisterProfile profile;
        // The blanks round the name and the password are there to be trimmed. The digest expected
        // below is that of "secret1" without them.
        profile.name = QStringLiteral(" Ann ");
        profile.password = QStringLiteral(" secret1 ");
        profile.code = QStringLiteral("482913");
        profile.account = QStringLiteral("ann@example.com");
        if (!avatar.isNull())
            profile.avatar = avatar;
        // Comparing the JSON as text also checks the order of the keys and that gender is the
        // string "1", which a comparison of parsed objects would not show in full. Both
        // placeholders are filled in one call, so a percent sign in a value could not be taken for
        // a placeholder.
        QCOMPARE(profile.toJson().toJsonText(),
                 QStringLiteral(R"({"name":"Ann","gender":"1","pwd":"%1","code":"482913","account":"ann@example.com",)"
                                R"("avatar":%2})")
                     .arg(md5_encode(QStringLiteral("secret1")), avatarJson));
    }

    // Sign in with Apple's credential goes in a fixed order; a value Apple did not hand over
    // is null.
    void appleFields()
    {
        // The given name is the value left out. Its key must stay in the text with null, not
        // vanish.
        const AppleIdFields fields{QStringLiteral("id1"), QStringLiteral("ac"), QStringLiteral("it"), std::nullopt};
        QCOMPARE(fields.toJson().toJsonText(),
                 QStringLiteral(R"({"userIdentifier":"id1","authorizationCode":"ac","identityToken":"it",)"
                                R"("givenName":null})"));
    }

    void qqTokenExpiry_data()
    {
        // The lifetime is 7200 seconds, or 7200000 ms. An age of 7199999 is still valid and
        // 7200000 is already expired, so the end itself does not belong to the lifetime.
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("expired");
        QTest::newRow("just made") << qint64(0) << false;
        QTest::newRow("a millisecond before its end") << qint64(7200 * 1000 - 1) << false;
        QTest::newRow("at its end") << qint64(7200 * 1000) << true;
        QTest::newRow("after its end") << qint64(7200 * 1000 + 1) << true;
    }
    void qqTokenExpiry()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, expired);
        const qint64 created = 1700000000000;
        // The lifetime goes in as seconds and the two times as milliseconds. The current time is
        // an argument, so the result does not depend on the clock of the machine.
        QCOMPARE(isQQTokenExpired(7200, created, created + ageMs), expired);
    }

    void appleGate_data()
    {
        // On iOS, versions below 13 are blocked, and so is a version that cannot be read as a
        // number. "16" shows that a version without a dot is accepted. On macOS the version plays
        // no part, so even 10.15 passes.
        QTest::addColumn<int>("os");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("iOS 12.5.1") << int(OsKind::IOS) << "12.5.1" << true;
        QTest::newRow("iOS 13.0") << int(OsKind::IOS) << "13.0" << false;
        QTest::newRow("iOS 16") << int(OsKind::IOS) << "16" << false;
        QTest::newRow("iOS 17.2") << int(OsKind::IOS) << "17.2" << false;
        QTest::newRow("iOS unreadable") << int(OsKind::IOS) << "beta" << true;
        QTest::newRow("macOS is not checked") << int(OsKind::MacOS) << "10.15" << false;
    }
    void appleGate()
    {
        QFETCH(int, os);
        QFETCH(QString, version);
        QFETCH(bool, blocked);
        QCOMPARE(appleLoginNeedsUpgrade(OsKind(os), version), blocked);
    }

    void thirdLoginFailure()
    {
        // Without a message of its own a failure gets the general text with the service's name put
        // in. A given message is shown unchanged and the name is not added.
        QCOMPARE(thirdLoginFailedMessage(QString(), QStringLiteral("QQ")), QStringLiteral("QQ 登录失败，请稍后重试"));
        QCOMPARE(thirdLoginFailedMessage(QStringLiteral("未安装QQ"), QStringLiteral("QQ")), QStringLiteral("未安装QQ"));
    }

    void avatarAddresses_data()
    {
        // The two hosts are joined differently: the avatar path follows its host directly, while
        // the image host needs a slash in between. Taking both from the build settings keeps the
        // rows right when a host changes.
        const QString host = QString::fromUtf8(BuildSettings::avatarHost);
        const QString images = QString::fromUtf8(BuildSettings::userImageHost);
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("built-in") << QString(host + QStringLiteral("avatar/randv1_748.png")) << true;
        QTest::newRow("uploaded") << QString(images + QStringLiteral("/u1_0a1b!pennorawebp")) << false;
        // The host alone is not enough, and the row below shows that the file name alone is not
        // enough either: an address is built-in only when both fit.
        QTest::newRow("other path of the host") << QString(host + QStringLiteral("avatar/other_1.png")) << false;
        QTest::newRow("other host") << "https://example.com/avatar/randv1_1.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void avatarAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, builtIn);
        QCOMPARE(RandomAvatarGenerator::isRandomAvatar(address), builtIn);
    }

    void avatarAddressForms()
    {
        QCOMPARE(RandomAvatarGenerator::builtInAddress(1),
                 QString::fromUtf8(BuildSettings::avatarHost) + QStringLiteral("avatar/randv1_1.png"));
        QCOMPARE(RandomAvatarGenerator::assembleUploadUserAvatar(QStringLiteral("u1_0a1b")),
                 QString::fromUtf8(BuildSettings::userImageHost) + QStringLiteral("/u1_0a1b!pennorawebp"));
        // Random pictures are numbered 1 to 748 and are all built-in ones.
        QSet<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const QString address = RandomAvatarGenerator::getRandomImageKey();
            QVERIFY(RandomAvatarGenerator::isRandomAvatar(address));
            // Cuts the number out of the address: "...randv1_12.png" leaves "12.png" after the
            // first section and "12" after the second. If no number is there, toInt gives 0, which
            // the range check refuses.
            const int n = address.section(QStringLiteral("randv1_"), 1).section(u'.', 0, 0).toInt();
            QVERIFY2(n >= 1 && n <= 748, qPrintable(address));
            seen.insert(n);
        }
        // With even draws a given picture is missed with a chance of about 0.0012, so less than
        // one of the 748 is expected to be missing. The bound of 700 leaves wide room for chance
        // but still catches a source stuck in a small range.
        QVERIFY(seen.size() > 700); // about 747 of 748 after 5000 draws
    }
};

// Starts a core application without a GUI, so no widget may be created in these tests.
QTEST_GUILESS_MAIN(TstLoginRules)
#include "tst_login_rules.moc"
