// The list-sheet template: local rows first, then the server's; the spinner and the empty
// hint; a failed server load; a stale load ignored; ready-made rows; the option list sheet.
#include "../ui_fixture.h"

#include "core/mvp/notifier.h"
#include "ui/base/base.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"

#include <QCoroSignal>
#include <QLabel>
#include <QLayout>

#include <memory>

namespace {
using Rows = std::optional<QList<QString>>;

// A sheet whose loads give scripted answers; each server load waits for its own gate when
// the test holds it.
class ScriptedSheet : public AbsListSheetState<QString>
{
public:
    struct Load
    {
        Rows local;
        bool refresh = true;
        Rows remote;
        bool holdServer = false;
    };

    ScriptedSheet(QList<Load> loads, AbsListSheetWidget<QString> widget, bool withPlaceholder = false)
        : AbsListSheetState<QString>(std::move(widget)), m_loads(std::move(loads)), m_withPlaceholder(withPlaceholder)
    {
        for (int i = 0; i < m_loads.size(); ++i)
            gates << std::make_shared<ChangeNotifier>();
    }

    QStringList shownTexts() const
    {
        QStringList out;
        for (QWidget *row : rowWidgets()) {
            if (auto *label = qobject_cast<QLabel *>(row))
                out << label->text();
        }
        return out;
    }

    int dbCalls = 0;
    int apiCalls = 0;
    QList<std::shared_ptr<ChangeNotifier>> gates;

protected:
    QCoro::Task<Rows> loadFromDB() override { co_return m_loads.value(dbCalls++).local; }
    QCoro::Task<bool> needRefresh(QList<QString>) override { co_return m_loads.value(dbCalls - 1).refresh; }
    QCoro::Task<Rows> loadFromAPI() override
    {
        const int call = apiCalls++;
        if (m_loads.value(call).holdServer) {
            auto gate = gates[call];
            co_await qCoro(gate.get(), &ChangeNotifier::changed);
        }
        co_return m_loads.value(call).remote;
    }
    QWidget *buildItem(const QString &row, int) override { return new QLabel(row); }
    QWidget *buildEmptyPlaceHolder() override
    {
        return m_withPlaceholder ? new QLabel(QStringLiteral("<empty>")) : nullptr;
    }

private:
    QList<Load> m_loads;
    bool m_withPlaceholder;
};

// A sheet of ready-made rows whose title row carries the given actions.
class ActionSheet : public AbsListSheetState<QString>
{
public:
    explicit ActionSheet(QList<ActionItem> actions)
        : AbsListSheetState<QString>({.title = QStringLiteral("选择账户"), .data = QList<QString>{"a"}}),
          m_actions(std::move(actions))
    {}

protected:
    QList<ActionItem> buildActions() override { return m_actions; }
    QCoro::Task<Rows> loadFromDB() override { co_return std::nullopt; }
    QCoro::Task<Rows> loadFromAPI() override { co_return std::nullopt; }
    QCoro::Task<bool> needRefresh(QList<QString>) override { co_return false; }
    QWidget *buildItem(const QString &row, int) override { return new QLabel(row); }

private:
    QList<ActionItem> m_actions;
};

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

bool visible(const QWidget *w)
{
    return w && w->isVisible();
}
} // namespace

class TstListSheets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The local rows show at once with the spinner over them; the server's replace them.
    void localThenServerRows()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet({{list({"本地1", "本地2"}), true, list({"服务1", "服务2", "服务3"}), true}},
                                        {.title = QStringLiteral("选择账本")});
        showSheet(ui.context(), sheet);
        QTRY_COMPARE(sheet->shownTexts(), list({"本地1", "本地2"}));
        QVERIFY(sheet->isLoading());
        QVERIFY(visible(sheet->spinner()));
        sheet->gates[0]->notifyListeners();
        QTRY_COMPARE(sheet->shownTexts(), list({"服务1", "服务2", "服务3"}));
        QVERIFY(!sheet->isLoading());
        QVERIFY(!visible(sheet->spinner()));
        QCOMPARE(sheet->dbCalls, 1);
        QCOMPARE(sheet->apiCalls, 1);
    }

    // needRefresh false: the local rows, no spinner, no server call.
    void noRefreshKeepsLocalRows()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet({{list({"A"}), false, list({"B"}), false}}, {.title = QStringLiteral("T")});
        showSheet(ui.context(), sheet);
        QTRY_COMPARE(sheet->shownTexts(), list({"A"}));
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(!visible(sheet->spinner()));
        QCOMPARE(sheet->apiCalls, 0);
    }

    // A failed server load (none) keeps the local rows and ends the spinner.
    void failedServerLoadKeepsLocalRows()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet({{list({"A", "B"}), true, std::nullopt, false}}, {});
        showSheet(ui.context(), sheet);
        QTRY_COMPARE(sheet->apiCalls, 1);
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->shownTexts(), list({"A", "B"}));
        QVERIFY(!visible(sheet->spinner()));
    }

    // With an empty hint an empty list shows the picture and the hint, also while the
    // spinner turns; without one, only the placeholder row once loading has ended.
    void emptyHint()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet({{QList<QString>(), true, QList<QString>(), true}},
                                        {.title = QStringLiteral("T"), .emptyHint = QStringLiteral("暂无账户")});
        showSheet(ui.context(), sheet);
        QTRY_COMPARE(sheet->dbCalls, 1);
        QTRY_VERIFY(visible(sheet->emptyBlock()));
        QVERIFY(visible(sheet->spinner()));
        QCOMPARE(child<QLabel>(sheet->emptyBlock(), "pnEmptyHint")->text(), QStringLiteral("暂无账户"));
        sheet->gates[0]->notifyListeners();
        QTRY_VERIFY(!sheet->isLoading());
        QVERIFY(visible(sheet->emptyBlock()));
        QVERIFY(!visible(sheet->spinner()));

        auto *plain =
            new ScriptedSheet({{QList<QString>(), true, QList<QString>(), true}}, {.title = QStringLiteral("T")}, true);
        showSheet(ui.context(), plain);
        QTRY_COMPARE(plain->apiCalls, 1);
        QVERIFY(!plain->emptyBlock());
        QCOMPARE(plain->shownTexts(), QStringList()); // no placeholder while loading
        plain->gates[0]->notifyListeners();
        QTRY_COMPARE(plain->shownTexts(), list({"<empty>"}));
    }

    // A load that finishes after a newer one started never replaces the newer rows.
    void staleLoadIsIgnored()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet(
            {{list({"旧本地"}), true, list({"旧服务"}), true}, {list({"新本地"}), true, list({"新服务"}), true}},
            {.title = QStringLiteral("T")});
        showSheet(ui.context(), sheet);
        QTRY_COMPARE(sheet->apiCalls, 1);
        sheet->loadData(); // a reload while the first still waits for the server
        QTRY_COMPARE(sheet->apiCalls, 2);
        QCOMPARE(sheet->shownTexts(), list({"新本地"}));
        sheet->gates[1]->notifyListeners();
        QTRY_COMPARE(sheet->shownTexts(), list({"新服务"}));
        QVERIFY(!sheet->isLoading());
        sheet->gates[0]->notifyListeners(); // the older answer arrives last
        QTest::qWait(20);
        QCOMPARE(sheet->shownTexts(), list({"新服务"}));
        QVERIFY(!sheet->isLoading());
        QCOMPARE(sheet->loadGeneration(), 2);
    }

    // Ready-made rows: nothing is loaded and no spinner is made.
    void readyMadeRows()
    {
        UiFixture ui;
        auto *sheet = new ScriptedSheet({}, {.title = QStringLiteral("T"), .data = QList<QString>{"x", "y"}});
        showSheet(ui.context(), sheet);
        QTest::qWait(20);
        QCOMPARE(sheet->shownTexts(), list({"x", "y"}));
        QCOMPARE(sheet->dbCalls, 0);
        QCOMPARE(sheet->apiCalls, 0);
        QVERIFY(!sheet->spinner());
        QVERIFY(!sheet->isLoading());
    }

    // The title row: size 18, weight 600; without actions the standard tile padding; an action
    // shows its title bold in the text-button colour, its icon at 20, and runs on a tap.
    void titleRowActions()
    {
        UiFixture ui;
        auto *plain = new ActionSheet({});
        showSheet(ui.context(), plain);
        QLabel *title = child<QLabel>(plain->titleRow(), "pnSheetTitle");
        QCOMPARE(title->text(), QStringLiteral("选择账户"));
        QCOMPARE(title->font().pixelSize(), 18);
        QCOMPARE(title->font().weight(), QFont::DemiBold);
        QCOMPARE(plain->titleRow()->layout()->contentsMargins().right(), 16);
        QVERIFY(!plain->titleRow()->findChild<PNButtonBase *>());

        int taps = 0;
        auto *withAction = new ActionSheet({{QStringLiteral("管理"), PNIcons::arrowRight(), [&] { ++taps; }}});
        showSheet(ui.context(), withAction);
        QCOMPARE(withAction->titleRow()->layout()->contentsMargins().left(), 16);
        QCOMPARE(withAction->titleRow()->layout()->contentsMargins().right(), 4);
        auto *button = withAction->titleRow()->findChild<PNButtonBase *>();
        QVERIFY(button);
        auto *label = button->findChild<QLabel *>();
        QCOMPARE(label->text(), QStringLiteral("管理"));
        QCOMPARE(label->font().weight(), QFont::Bold);
        QCOMPARE(label->palette().color(QPalette::WindowText), ThemeManager::current().textButtonForeground);
        QCOMPARE(button->findChild<PNIconView *>()->size(), QSize(20, 20));
        tap(button);
        QCOMPARE(taps, 1);
    }

    // Three options with two hints: hint lines under the first two; a tap on the third
    // reports index 2 and its option, and the sheet stays open.
    void optionListSheet()
    {
        UiFixture ui;
        QList<QPair<int, QString>> picks;
        auto *sheet = new SimpleOptionListSheet(
            {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}, QStringLiteral("选择"),
            [&](int index, const QString &option) { picks << qMakePair(index, option); },
            {.hints = {QStringLiteral("提示一"), QStringLiteral("提示二")}});
        RouteHandle handle = showSheet(ui.context(), sheet);
        QTest::qWait(20);
        const QList<QWidget *> rows = sheet->rowWidgets();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->findChildren<QLabel *>(QStringLiteral("pnOptionHint")).size(), 1);
        QCOMPARE(rows[1]->findChildren<QLabel *>(QStringLiteral("pnOptionHint")).size(), 1);
        QCOMPARE(rows[2]->findChildren<QLabel *>(QStringLiteral("pnOptionHint")).size(), 0);
        tap(rows[2]);
        QCOMPARE(picks, (QList<QPair<int, QString>>{{2, QStringLiteral("丙")}}));
        QVERIFY(handle.isOpen());
        QVERIFY(!sheet->spinner());
    }
};

QTEST_MAIN(TstListSheets)
#include "tst_list_sheets.moc"
