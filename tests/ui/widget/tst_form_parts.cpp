// What the forms share: the value style and the value row, retiring a rebuilt part, the path
// that wraps after its separators, and the sheet that closes itself.
#include "../ui_fixture.h"

#include "ui/widget/form_parts.h"
#include "ui/widget/pn_labels.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

class TstFormParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A chosen value in the secondary colour, a prompt in the hint colour; both in bodyMedium.
    void valueStyle()
    {
        UiFixture ui;
        const ThemeData &t = ThemeManager::current();
        QCOMPARE(FormParts::valueStyle(true), t.textTheme.bodyMedium.withColor(t.scheme.secondary));
        QCOMPARE(FormParts::valueStyle(false), t.textTheme.bodyMedium.withColor(t.hintColor));
    }

    // The row and its value part carry the names the form tests look for; a tap runs onTap.
    void valueRow()
    {
        UiFixture ui;
        int taps = 0;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        ListTileWithLongTrailing *row = FormParts::valueRow("someRow", QStringLiteral("账户"), QStringLiteral("说明"),
                                                            QStringLiteral("现金"), true, [&] { ++taps; });
        column->addWidget(row);
        ui.navigator()->push(page);
        QTRY_VERIFY(row->isVisible());
        QCOMPARE(row->objectName(), QStringLiteral("someRow"));
        QVERIFY(row->trailingPart());
        QCOMPARE(row->trailingPart()->objectName(), QStringLiteral("someRowValue"));
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("someRowValue")), row->trailingPart());
        QCOMPARE(shownText(row->trailingPart()), QStringLiteral("现金"));
        tap(row);
        QCOMPARE(taps, 1);
    }

    // A retired part is hidden at once and gone after the event loop's pass; its names and its
    // children's are free at once, so a lookup finds the part built in its place.
    void retire()
    {
        FormParts::retire(nullptr); // nothing
        QWidget holder;
        auto *box = new QVBoxLayout(&holder);
        auto *old = new QWidget;
        old->setObjectName(QStringLiteral("rows"));
        auto *child = new QLabel(old);
        child->setObjectName(QStringLiteral("rowsValue"));
        box->addWidget(old);
        holder.show();
        QPointer<QWidget> oldGuard(old);

        FormParts::retire(old);
        auto *fresh = new QWidget;
        fresh->setObjectName(QStringLiteral("rows"));
        auto *freshChild = new QLabel(fresh);
        freshChild->setObjectName(QStringLiteral("rowsValue"));
        box->addWidget(fresh);

        QVERIFY(oldGuard);
        QVERIFY(old->isHidden());
        QVERIFY(old->objectName().isEmpty());
        QVERIFY(child->objectName().isEmpty());
        QCOMPARE(holder.findChild<QWidget *>(QStringLiteral("rows")), fresh);
        QCOMPARE(holder.findChild<QLabel *>(QStringLiteral("rowsValue")), freshChild);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldGuard);
        QCOMPARE(holder.findChildren<QWidget *>(QStringLiteral("rows")).size(), 1);
    }

    void breakablePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no separator") << QStringLiteral("a.csv") << QStringLiteral("a.csv");
        QTest::newRow("slashes") << QStringLiteral("/home/a.csv") << QStringLiteral("/\u200Bhome/\u200Ba.csv");
        QTest::newRow("backslashes") << QStringLiteral("C:\\Users\\a.csv")
                                     << QStringLiteral("C:\\\u200BUsers\\\u200Ba.csv");
    }
    void breakablePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QCOMPARE(FormParts::breakablePath(path), shown);
    }

    // The callbacks hold copies: any copy closes the sheet while it is open; once it is gone,
    // a late close does nothing and the copies hold no content.
    void selfClosingSheet()
    {
        UiFixture ui;
        FormParts::SelfClosingSheet sheet;
        QVERIFY(!sheet.content());
        sheet.close(); // nothing shown yet: nothing happens

        auto *content = new QLabel(QStringLiteral("内容"));
        const FormParts::SelfClosingSheet copy = sheet;
        const RouteHandle handle = sheet.show(ui.context(), content);
        QTRY_VERIFY(content->isVisible());
        QVERIFY(handle.isOpen());
        QCOMPARE(sheet.content(), content);
        QCOMPARE(copy.content(), content);

        copy.close();
        QVERIFY(!handle.isOpen());
        QTRY_VERIFY(!sheet.content());
        QVERIFY(!copy.content());
        sheet.close(); // gone: nothing happens
        copy.close();
    }

    // The options reach the sheet: on a desktop-wide window a centred dialog.
    void selfClosingSheetAsDialog()
    {
        UiFixture ui(QSize(1200, 700));
        FormParts::SelfClosingSheet sheet;
        auto *content = new QLabel(QStringLiteral("内容"));
        const RouteHandle handle = sheet.show(ui.context(), content, {.compatForPC = true});
        QTRY_VERIFY(content->isVisible());
        QVERIFY(handle.widget()->geometry().bottom() < 700 - 1);
        sheet.close();
        QVERIFY(!handle.isOpen());
    }
};

QTEST_MAIN(TstFormParts)
#include "tst_form_parts.moc"
