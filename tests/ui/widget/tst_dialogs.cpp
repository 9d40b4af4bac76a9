// The application dialogs, the loading box, the text and code dialogs, option dialogs, the
// date wheel and how showSheet presents its content.
#include "../ui_fixture.h"

#include "ui/base/base.h"
#include "ui/base/pn_dialog_button.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/date_wheel_dialog.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_simple_dialog.h"
#include "ui/widget/text_field_alert_dialog.h"

#include <QLabel>
#include <QSet>

namespace {
QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = child<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<none>");
}

// Types into the dialog's field and presses its confirm button.
void typeAndConfirm(const RouteHandle &dialog, const QString &text)
{
    // The field is emptied first because typed keys are added to whatever text it already holds.
    // Neither the field nor the button is checked for null, so the dialog must still be open and
    // contain a PNTextField.
    auto *field = dialog.widget()->findChild<PNTextField *>();
    field->clear();
    QTest::keyClicks(field, text);
    tap(child(dialog.widget(), "pnDialogConfirm"));
}
} // namespace

// Each slot builds its own UiFixture on the stack, so open dialogs and recorded toasts end with
// the test that made them. A slot ending in _data supplies the rows for the slot of the same name,
// which then runs once per row.
class TstDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dialogReactDefaults()
    {
        UiFixture ui;
        // The empty title makes the dialog fall back to 提示, and the markup in the message must
        // appear literally, which is why the label's text format is checked below.
        RouteHandle dialog = showDialogReact(ui.context(), QString(), QStringLiteral("<b>plain</b>"));
        QCOMPARE(labelText(dialog.widget(), "pnDialogTitle"), QStringLiteral("提示"));
        QCOMPARE(child<QLabel>(dialog.widget(), "pnDialogMessage")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QAbstractButton>(dialog.widget(), "pnDialogConfirm")->text(), QStringLiteral("确定"));
        QCOMPARE(child<QAbstractButton>(dialog.widget(), "pnDialogCancel")->text(), QStringLiteral("取消"));
        // Centred, 0.4 of the window wide plus the padding, on a desktop computer.
        const QRect card = dialog.widget()->geometry();
        // The content is 0.4 × 1200 = 480 wide, and the padding adds 48 in total, giving a card of
        // 528.
        QCOMPARE(card.width(), 480 + 48);
        // QRect::right() is left + width - 1, hence the extra 1. In a window 1200 wide the card
        // runs from 336 to 863, and 1200 - 863 - 1 = 336 is the same gap on both sides.
        QCOMPARE(card.left(), ui.navigator()->width() - card.right() - 1);

        RouteHandle single =
            showDialogReact(ui.context(), QStringLiteral("T"), QStringLiteral("M"), {.withCancel = false});
        QVERIFY(!child(single.widget(), "pnDialogCancel"));
        // Without a cancel button, confirm takes the whole content width, which is the card's
        // width less its padding.
        QCOMPARE(child(single.widget(), "pnDialogConfirm")->width(), 480);
    }

    // Each button closes the dialog first and then runs its own callback.
    void buttonsCloseThenCallBack_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("confirm") << QByteArray("pnDialogConfirm");
        QTest::newRow("cancel") << QByteArray("pnDialogCancel");
    }
    void buttonsCloseThenCallBack()
    {
        QFETCH(QByteArray, button);
        UiFixture ui;
        QStringList calls;
        // The handle is declared before the callbacks that capture it by reference and is assigned
        // only when the dialog is shown. The callbacks read it at tap time, so a dialog that was
        // still open would leave an "-open" entry in the list.
        RouteHandle dialog;
        DialogReactOptions options;
        options.confirmCallback = [&] { calls << (dialog.isOpen() ? "confirm-open" : "confirm"); };
        options.cancelCallback = [&] { calls << (dialog.isOpen() ? "cancel-open" : "cancel"); };
        dialog = showDialogReact(ui.context(), QStringLiteral("T"), QStringLiteral("M"), options);
        tap(child(dialog.widget(), button.constData()));
        // Comparing the whole list also proves that the other button's callback stayed silent and
        // that this one ran exactly once.
        QCOMPARE(calls, QStringList({button == "pnDialogConfirm" ? "confirm" : "cancel"}));
        QVERIFY(!dialog.isOpen());
    }

    void barrierDismissible_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("default") << true;
        QTest::newRow("not dismissible") << false;
    }
    void barrierDismissible()
    {
        QFETCH(bool, dismissible);
        UiFixture ui;
        int callbacks = 0;
        // Designated initializers must follow the order in which the option fields are declared,
        // so cancelCallback has to stay before confirmCallback here.
        RouteHandle dialog = showDialogReact(ui.context(), QStringLiteral("T"), QStringLiteral("M"),
                                             {.barrierDismissible = dismissible,
                                              .cancelCallback = [&] { ++callbacks; },
                                              .confirmCallback = [&] { ++callbacks; }});
        // The point lies in the navigator's top left corner, well outside the centred card, so the
        // tap reaches the barrier and not the dialog.
        tapAt(ui.navigator(), QPoint(5, 5));
        QCOMPARE(dialog.isOpen(), !dismissible);
        // Dismissing through the barrier does not count as cancelling: neither callback runs,
        // whether or not the dialog closes.
        QCOMPARE(callbacks, 0);
    }

    void loadingDialogClosedTwice()
    {
        UiFixture ui;
        RouteHandle loading = showLoadingDialog(ui.context());
        // The loading box covers the whole navigator, so taps land on it and not on the page
        // beneath.
        QCOMPARE(loading.widget()->geometry(), ui.navigator()->rect());
        tap(loading.widget()); // not cancelable: taps do nothing
        QTest::keyClick(loading.widget(), Qt::Key_Escape);
        QVERIFY(loading.isOpen());
        loading.close();
        // A second close through the same handle must be harmless, and afterwards no modal may
        // remain on the navigator.
        loading.close();
        QVERIFY(!loading.isOpen());
        QVERIFY(ui.navigator()->topModal() == nullptr);
    }

    void cancelableLoadingDialog()
    {
        UiFixture ui;
        int cancels = 0;
        // A tap anywhere on a cancelable box closes it and runs the cancel callback. The count
        // stays at 1 after the later close, so closing through the handle does not report a cancel
        // again.
        RouteHandle loading = showLoadingDialog(ui.context(), true, [&] { ++cancels; });
        tap(loading.widget());
        QVERIFY(!loading.isOpen());
        QCOMPARE(cancels, 1);
        loading.close(); // the caller's own close after its work: nothing happens
        QCOMPARE(cancels, 1);
    }

    void textFieldDialog_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("closes") << false;
        QTest::newRow("keeps") << true;
    }
    void textFieldDialog()
    {
        QFETCH(bool, keep);
        UiFixture ui;
        QStringList texts;
        RouteHandle dialog;
        dialog = showTextFieldAlertDialog(
            ui.context(), QStringLiteral("名称"), QStringLiteral("old"), QStringLiteral("hint"),
            [&](const QString &text) { texts << text + (dialog.isOpen() ? "/open" : "/closed"); },
            {.keepDialogIfConfirm = keep});
        auto *field = dialog.widget()->findChild<PNTextField *>();
        QCOMPARE(field->text(), QStringLiteral("old"));
        QCOMPARE(field->placeholderText(), QStringLiteral("hint"));
        QTRY_COMPARE(QApplication::focusWidget(), field);
        // The keys go in after the prefilled text, so "old" becomes "older"; a caret starting at
        // the front would give "erold".
        QTest::keyClicks(field, QStringLiteral("er"));
        QTest::keyClick(field, Qt::Key_Return); // the keyboard's done confirms too
        // The suffix records the dialog's state while the callback runs: without
        // keepDialogIfConfirm the dialog is already closed by then, with it the dialog is still
        // open.
        QCOMPARE(texts, QStringList({keep ? "older/open" : "older/closed"}));
        QCOMPARE(dialog.isOpen(), keep);
        if (keep) {
            tap(child(dialog.widget(), "pnDialogCancel"));
            QVERIFY(!dialog.isOpen());
            QCOMPARE(texts.size(), 1); // cancel runs nothing
        }
    }

    void inputFormattersOnEveryEdit()
    {
        // Refuses an edit as a whole by returning the old value. Typing "1a2" goes "1", then "1a"
        // is put back to "1", then "12". Empty text has no character to refuse, so clearing the
        // field is allowed.
        struct DigitsOnly : TextInputFormatter
        {
            TextEditingValue formatEditUpdate(const TextEditingValue &oldValue,
                                              const TextEditingValue &newValue) const override
            {
                for (QChar c : newValue.text) {
                    if (!c.isDigit())
                        return oldValue;
                }
                return newValue;
            }
        };
        UiFixture ui;
        RouteHandle dialog = showTextFieldAlertDialog(ui.context(), QString(), QString(), QString(), {},
                                                      {.inputFormatters = {std::make_shared<DigitsOnly>()}});
        auto *field = dialog.widget()->findChild<PNTextField *>();
        QTest::keyClicks(field, QStringLiteral("1a2"));
        QCOMPARE(field->text(), QStringLiteral("12"));
        // The caret is checked too, because a refused edit has to restore its position along with
        // the text, or the next digit would land in the wrong place.
        QCOMPARE(field->textCursor().position(), 2);
    }

    // Wrong codes are refused with a toast and an empty field; the right one closes the
    // dialog and runs the action once.
    void confirmCode()
    {
        UiFixture ui;
        int actions = 0;
        RouteHandle dialog =
            showConfirmCodeDialog(ui.context(), [&] { ++actions; }, {.msgPrefix = QStringLiteral("清空账本。")});
        const QString message = labelText(dialog.widget(), "pnDialogMessage");
        QVERIFY(message.startsWith(QStringLiteral("清空账本。请在下方输入此确认码: ")));
        // The code is read from the message itself, which works only while the message ends with
        // its four digits.
        const QString code = message.right(4);
        QVERIFY(code.toInt() >= 1000 && code.toInt() <= 9999);
        QCOMPARE(labelText(dialog.widget(), "pnDialogTitle"), QStringLiteral("提示"));

        // Adding one gives a different code that still has four digits, such as 4822 for 4821;
        // 9999 wraps to 1000 to stay within range.
        const QString wrong = QString::number(code.toInt() == 9999 ? 1000 : code.toInt() + 1);
        // The two attempts with a space hold the right digits and must still fail, so the input is
        // compared exactly, without trimming.
        for (const QString &attempt : QStringList{wrong, QStringLiteral(" ") + code, code + QStringLiteral(" ")}) {
            typeAndConfirm(dialog, attempt);
            QVERIFY(dialog.isOpen());
            QVERIFY(dialog.widget()->findChild<PNTextField *>()->text().isEmpty());
        }
        // One toast for each of the three refused attempts, counted before the right code is
        // entered.
        QCOMPARE(ui.env.toasts().texts(), QStringList(3, QStringLiteral("确认码错误！")));
        QCOMPARE(actions, 0);
        typeAndConfirm(dialog, code);
        QVERIFY(!dialog.isOpen());
        QCOMPARE(actions, 1);
    }

    // Codes come from the system-seeded generator: fresh for every dialog, within range.
    void confirmCodesVary()
    {
        UiFixture ui;
        QSet<QString> codes;
        for (int i = 0; i < 20; ++i) {
            RouteHandle dialog = showConfirmCodeDialog(ui.context(), {});
            codes.insert(labelText(dialog.widget(), "pnDialogMessage").right(4));
            // Closed on every round so that the twenty dialogs do not pile up on the navigator.
            dialog.close();
        }
        // Single repeats are allowed; only twenty equal codes fail, which a working random source
        // will practically never produce.
        QVERIFY(codes.size() > 1);
        // The fixed seed makes the range check draw the same 2000 codes on every run.
        QRandomGenerator seeded(7);
        for (int i = 0; i < 2000; ++i) {
            const int code = drawConfirmCode(seeded).toInt();
            QVERIFY(code >= 1000 && code <= 9999);
        }
    }

    void optionDialog()
    {
        UiFixture ui;
        QStringList chosen;
        RouteHandle dialog;
        auto *title = new PNSimpleDialogTitle(QStringLiteral("主题设置"));
        auto *dark = new PNSimpleDialogOption(
            QStringLiteral("深色"),
            [&] {
                // The option's callback closes the dialog itself through the handle, captured by
                // reference because the dialog is shown only after its options exist.
                dialog.close();
                chosen << QStringLiteral("dark");
            },
            true);
        auto *cancel = new PNSimpleDialogOptionCancel;
        dialog = showSimpleDialog(ui.context(), {title, dark, cancel});
        QVERIFY(dialog.widget()->width() >= 280);
        tap(dark);
        QCOMPARE(chosen, QStringList({QStringLiteral("dark")}));
        QVERIFY(!dialog.isOpen());

        RouteHandle second = showSimpleDialog(ui.context(), {new PNSimpleDialogOptionCancel});
        // The cancel option is given no callback and still closes the dialog it sits in.
        tap(second.widget()->findChild<PNSimpleDialogOptionCancel *>());
        QVERIFY(!second.isOpen());
    }

    void dateWheel()
    {
        UiFixture ui;
        const QDateTime start(QDate(2024, 1, 31), QTime(9, 30));
        QList<QDateTime> picked;
        auto callback = [&](const QDateTime &d) { picked << d; };

        RouteHandle dialog = showCupertinoDatePicker(ui.context(), start, callback);
        QCOMPARE(dialog.widget()->findChild<PNDateWheel *>()->height(), 240);
        // Confirming an untouched wheel returns the start value whole, including its time of 9:30.
        tap(child(dialog.widget(), "pnDialogConfirm")); // unmoved: the initial date
        QCOMPARE(picked, QList<QDateTime>({start}));

        dialog = showCupertinoDatePicker(ui.context(), start, callback);
        auto *wheel = dialog.widget()->findChild<PNDateWheel *>();
        // The day is clamped to the new month's length: 31 January becomes 29 February in the leap
        // year 2024, and moving on to 2025 shortens it again to the 28th.
        QTest::keyClick(wheel->monthColumn(), Qt::Key_Down); // February has no 31st
        QCOMPARE(wheel->date(), QDate(2024, 2, 29));
        QTest::keyClick(wheel->yearColumn(), Qt::Key_Down);
        QCOMPARE(wheel->date(), QDate(2025, 2, 28));
        tap(child(dialog.widget(), "pnDialogCancel"));
        QCOMPARE(picked.size(), 1);
        QVERIFY(!dialog.isOpen());

        dialog = showCupertinoDatePicker(ui.context(), start, callback);
        // Every call shows a new dialog with its own wheel, so the pointer from the previous one
        // must not be reused.
        wheel = dialog.widget()->findChild<PNDateWheel *>();
        QTest::keyClick(wheel->dayColumn(), Qt::Key_Up);
        tap(child(dialog.widget(), "pnDialogConfirm"));
        // Only the date part moves, from the 31st to the 30th; the time of day is carried over
        // from the start value.
        QCOMPARE(picked.last(), QDateTime(QDate(2024, 1, 30), QTime(9, 30)));
    }

    void sheetOrDialog_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("compatForPC");
        QTest::addColumn<bool>("isFullHeight");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QRect>("sheet");
        // The content is 120 high, so in a window of 800 the sheet starts at 800 - 120 = 680.
        // Asking for a dialog has no effect at this width.
        QTest::newRow("1000 asks for dialog") << QSize(1000, 800) << true << false << false << QRect(0, 680, 1000, 120);
        // Here the sheet is 320 high, 0.4 of the window, although its content is only 120.
        QTest::newRow("1000 full height") << QSize(1000, 800) << false << true << false << QRect(0, 480, 1000, 320);
        // At 1200 the sheet is 600 wide and centred, (1200 - 600) / 2 = 300 from the left, and it
        // keeps the content's height even with isFullHeight set.
        QTest::newRow("1200 sheet") << QSize(1200, 800) << false << true << false << QRect(300, 680, 600, 120);
        // The empty rectangle is a filler: geometry is compared only for sheets.
        QTest::newRow("1200 dialog") << QSize(1200, 800) << true << false << true << QRect();
    }
    void sheetOrDialog()
    {
        QFETCH(QSize, window);
        QFETCH(bool, compatForPC);
        QFETCH(bool, isFullHeight);
        QFETCH(bool, dialog);
        QFETCH(QRect, sheet);
        UiFixture ui(window);
        auto *content = new QWidget;
        content->setFixedHeight(120);
        RouteHandle handle = showSheet(ui.context(), content, {compatForPC, isFullHeight});
        QCOMPARE(bool(qobject_cast<PNDialogReact *>(handle.widget())), dialog);
        if (!dialog)
            QCOMPARE(handle.widget()->geometry(), sheet);
        // The content closes its own sheet or dialog.
        QVERIFY(closeRoute(content));
        // Closing from inside the content must also show on the caller's handle.
        QVERIFY(!handle.isOpen());
    }
};

QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
