#pragma once

#include "core/bean/import_pack.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class ProcessButton;
class StyledLabel;

// What an import would bring, before the user keeps or cancels it: the new accounts and
// categories (each list in a sheet), the numbers of spending, income and transfer bills and
// the bills the server sent. Bills that look stored already are marked, counted and left out
// unless the user switches them on. The decision goes to the server; on success the categories it
// created are saved, a kept import makes the home list and the accounts reload from the
// server, and the page closes. Keeping a large file may take the server longer than one call
// waits: the page shows how long it has waited and waits on while the server works. The device
// writes no bill here.
class ImportPreviewPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    enum Decision { Idle = -1, Cancelling = 0, Keeping = 1 };

    explicit ImportPreviewPage(std::optional<ImportPack> pack, QWidget *parent = nullptr);

    const std::optional<ImportPack> &pack() const { return m_pack; }
    int decision() const { return m_decision; }
    ProcessButton *confirmButton() const { return m_confirm; }
    ProcessButton *cancelButton() const { return m_cancel; }
    // The line over the buttons while an import is kept: its bills and the time waited.
    StyledLabel *progressLabel() const { return m_progress; }
    // The rows by object name ("importPreviewSummary", "importPreviewNewAssets",
    // "importPreviewNewSpendCates", "importPreviewNewIncomeCates", "importPreviewSpendCount",
    // "importPreviewIncomeCount", "importPreviewTransferCount", "importPreviewBillHeader"), or
    // null when the page does not show it; the bill rows are named "importPreviewBillRow".
    QWidget *row(const char *name) const;
    QList<QWidget *> billRows() const;
    // The ids of the bills marked as stored already that the user keeps.
    const QSet<qint64> &keptDuplicates() const { return m_keptDuplicates; }

    // The hint under the bill-list header for count bills found and shown bills sent.
    static QString billCountHint(int count, int shown);

    QCoro::Task<> confirmResult(bool keep);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildList();
    QWidget *buildBar();
    void showNames(const QString &title, const QStringList &names);

    QWidget *duplicateRow(const ImportBill &bill);
    void showProgress();

    std::optional<ImportPack> m_pack;
    QSet<qint64> m_keptDuplicates;
    int m_decision = Idle;
    ProcessButton *m_confirm = nullptr;
    ProcessButton *m_cancel = nullptr;
    StyledLabel *m_progress = nullptr;
    QTimer m_progressTicks;
    QElapsedTimer m_waited;
    int m_keepCount = 0;
    bool m_stillWaiting = false;
};
