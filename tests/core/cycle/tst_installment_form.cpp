// The installment form's tips: how the principal and the interest fall on the periods for every
// remainder and interest rule, and when no tip shows.

#include "core/cycle/installment_form.h"
#include "core/i18n/message_catalogue.h"
#include "test_env.h"

#include <QTest>

#include <memory>

class TstInstallmentForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> env;

private Q_SLOTS:
    // The expected tips are compared word for word, so the Chinese catalogue has to be loaded
    // before each row.
    void init()
    {
        env = std::make_unique<TestEnv>();
        MessageCatalogue::load(QStringLiteral("zh"));
    }
    void cleanup() { env.reset(); }

    void moneyTip_data()
    {
        QTest::addColumn<double>("principal");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lefttype");
        QTest::addColumn<QString>("tip");
        // 1200 / 12 leaves no remainder, so the tip names a single amount and the remainder rule,
        // varied in the next row, plays no part.
        QTest::newRow("even") << 1200.0 << 12 << "first"
                              << "每期扣除本金 100.00";
        QTest::newRow("even, any rule") << 1200.0 << 12 << "half"
                                        << "每期扣除本金 100.00";
        // 1000 / 12 is cut to 83.33. Twelve of these make 999.96, and the missing 0.04 goes onto
        // the first period: 83.37.
        QTest::newRow("first") << 1000.0 << 12 << "first"
                               << "首期扣除本金 83.37 ，后续每期扣除本金 83.33";
        QTest::newRow("last") << 1000.0 << 12 << "last"
                              << "每期扣除本金 83.33 ，最后一期扣除本金 83.37";
        // 200 / 3 is rounded up to 66.67. The other two periods take 133.34, so the first gets
        // what is left, 66.66, less than the rest.
        QTest::newRow("rounded first") << 200.0 << 3 << "rndf"
                                       << "首期扣除本金 66.66 ，后续每期扣除本金 66.67";
        QTest::newRow("rounded last") << 200.0 << 3 << "rnd"
                                      << "每期扣除本金 66.67 ，最后一期扣除本金 66.66";
        // As a double, 2.30 * 100 comes out just below 230. Cutting it off would lose a cent and
        // make this even split look uneven.
        QTest::newRow("cent edge") << 2.30 << 2 << "first"
                                   << "每期扣除本金 1.15";
        // 0.07 / 10 would round to 0.01, but nine periods of that already exceed 0.07. The share
        // is therefore cut to 0.00, and the first period takes the whole amount.
        QTest::newRow("rounding falls back") << 0.07 << 10 << "rndf"
                                             << "首期扣除本金 0.07 ，后续每期扣除本金 0.00";
        // Without periods there is nothing to divide by, so the tip is empty, as it is without an
        // amount.
        QTest::newRow("no count") << 1000.0 << 0 << "first"
                                  << "";
        QTest::newRow("no amount") << 0.0 << 12 << "first"
                                   << "";
    }
    void moneyTip()
    {
        QFETCH(double, principal);
        QFETCH(int, count);
        QFETCH(QString, lefttype);
        QFETCH(QString, tip);
        QCOMPARE(InstallmentForm::moneyTip(principal, count, lefttype), tip);
    }

    void feeTip_data()
    {
        QTest::addColumn<double>("fee");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("feetype");
        QTest::addColumn<QString>("lefttype");
        QTest::addColumn<QString>("tip");
        // Here the interest rule decides alone. The remainder rule names the opposite end, in this
        // row and the next, to show that it is ignored.
        QTest::newRow("all on the last") << 30.0 << 12 << "last"
                                         << "first"
                                         << "从最后一期扣除利息，其它期将再无利息 30.00";
        QTest::newRow("all on the first") << 30.0 << 12 << "first"
                                          << "last"
                                          << "从第一期扣除利息 30.00 ，后续每期将再无利息";
        QTest::newRow("spread evenly") << 36.0 << 12 << "ave"
                                       << "first"
                                       << "每期扣除利息 3.00";
        // An even spread follows the remainder rule like the principal: three times 3.33 is 9.99,
        // so the first period pays 3.34.
        QTest::newRow("spread, rest first") << 10.0 << 3 << "ave"
                                            << "first"
                                            << "首期扣除利息 3.34 ，后续每期扣除利息 3.33";
        QTest::newRow("spread, rest last") << 10.0 << 3 << "ave"
                                           << "last"
                                           << "每期扣除利息 3.33 ，最后一期扣除利息 3.34";
        // 20 / 3 rounds to 6.67, two periods take 13.34, and 6.66 is left for the first.
        QTest::newRow("spread, rounded first") << 20.0 << 3 << "ave"
                                               << "rndf"
                                               << "首期扣除利息 6.66 ，后续每期扣除利息 6.67";
        QTest::newRow("spread, rounded last") << 20.0 << 3 << "ave"
                                              << "rnd"
                                              << "每期扣除利息 6.67 ，最后一期扣除利息 6.66";
        // An unknown rule gives a placeholder, not an empty tip; empty is kept for a missing
        // amount or count.
        QTest::newRow("unknown interest rule") << 10.0 << 3 << "none"
                                               << "first"
                                               << "--";
        QTest::newRow("no interest") << 0.0 << 12 << "ave"
                                     << "first"
                                     << "";
        // The "last" rule needs no division, yet a count of zero still silences it.
        QTest::newRow("no count") << 30.0 << 0 << "last"
                                  << "first"
                                  << "";
    }
    void feeTip()
    {
        QFETCH(double, fee);
        QFETCH(int, count);
        QFETCH(QString, feetype);
        QFETCH(QString, lefttype);
        QFETCH(QString, tip);
        QCOMPARE(InstallmentForm::feeTip(fee, count, feetype, lefttype), tip);
    }

    void labels()
    {
        QCOMPARE(InstallmentForm::feeTypeLabel(QStringLiteral("ave")), QStringLiteral("按月均摊"));
        QCOMPARE(InstallmentForm::feeTypeLabel(QStringLiteral("last")), QStringLiteral("尾期全部扣除"));
        // Unknown values get the placeholder in both label lookups, so the form shows something
        // for a rule it does not know.
        QCOMPARE(InstallmentForm::feeTypeLabel(QStringLiteral("x")), QStringLiteral("--"));
        QCOMPARE(InstallmentForm::leftTypeLabel(QStringLiteral("rndf")), QStringLiteral("四舍五入-首期"));
        QCOMPARE(InstallmentForm::leftTypeLabel(QStringLiteral("x")), QStringLiteral("--"));
    }
};

QTEST_GUILESS_MAIN(TstInstallmentForm)
#include "tst_installment_form.moc"
