#pragma once

#include "core/bean/asset_stat.h"
#include "core/debt/debt_presenters.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class PNAppBar;
class PNRefreshIndicator;
class QLabel;
class QScrollArea;
class DebtLoanItemWidget;

// The summary card of the open overview: what is still owed (or to collect) over the number of
// debts and the principal, and a ring of the share already repaid.
class DebtLoanHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    DebtLoanHeaderWidget(int stype, const AssetStat &stat, QWidget *parent = nullptr);

    static double _getLeftValue(int stype, const AssetStat &stat);
    static double _getTotalValue(int stype, const AssetStat &stat);
    // The repaid share: 0 without a total, else (|total| - |left|) / |total|.
    static double repaidShare(double left, double total);
    // "30.00%".
    static QString percentText(double share);

    QLabel *leftLabel() const { return m_left; }
    QLabel *summaryLabel() const { return m_summary; }
    QWidget *ring() const { return m_ring; }
    QString ringText() const { return m_ringText; }

private:
    QLabel *m_left = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_ring = nullptr;
    QString m_ringText;
};

// The user's debts (51) or loans (52), open (status 0, with the summary card and the buttons
// to add one and to see the finished ones) or finished (1). Read from the device first, then
// from the server under a two-hour stamp; pulled (or the app-bar refresh on desktops) it asks
// the server alone. Each row opens the debt's detail page.
class DebtLoanHomePage : public QWidget, public BaseState, public DebtLoanHomeView
{
    Q_OBJECT
public:
    DebtLoanHomePage(int stype, int status, QWidget *parent = nullptr);
    ~DebtLoanHomePage() override;

    int stype() const { return m_stype; }
    int status() const { return m_status; }
    bool isDebtList() const { return m_stype == 51; }
    bool isFinishedList() const { return m_status == 1; }
    const AssetStat &stat() const { return m_stat; }

    PNAppBar *appBar() const { return m_appBar; }
    DebtLoanHeaderWidget *header() const { return m_header; }
    QList<DebtLoanItemWidget *> rows() const;
    QLabel *emptyHint() const { return m_empty; }
    QWidget *addButton() const { return m_add; }
    QWidget *finishedButton() const { return m_finished; }
    QWidget *helpAction() const { return m_help; }

    void onGetList(const QList<Asset> &list) override;
    QCoro::Task<> _autoRefresh();
    QCoro::Task<> _refreshByUser();

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _doRefresh();
    void _updateList(const QList<Asset> &list);
    void rebuild();
    void openGuide();

    int m_stype;
    int m_status;
    AssetStat m_stat;
    bool m_force = false;
    DebtLoanHomePresenterImpl *m_presenter;

    PNAppBar *m_appBar = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QPointer<QWidget> m_content;
    DebtLoanHeaderWidget *m_header = nullptr;
    QLabel *m_empty = nullptr;
    QWidget *m_add = nullptr;
    QWidget *m_finished = nullptr;
    QWidget *m_help = nullptr;
};
