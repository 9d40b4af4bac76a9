#pragma once

// The frame of the debt forms (a new debt or loan, borrowing or lending more, repaying or
// collecting): the page with its title bar and scrolling body, the money and remark rows, the
// picture row with its panel, the rows rebuilt on a choice, the own account chooser, the save
// button, and dropping the focus on a press outside a field. Each form adds its own fields,
// rows and checks.

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/debt/debt_presenters.h"
#include "ui/base/base_state.h"
#include "ui/common/upload/file_item.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class ImagePanelWidget;
class PNTextField;
class ProcessButton;
class QVBoxLayout;

class DebtFormPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    static constexpr int kMaxMoney = 12;
    static constexpr int kMaxRemark = 500;

    // Ends the state, so a form never hears an event after it closed.
    ~DebtFormPage() override;

    bool isBusy() const { return m_busy; }
    const std::optional<Asset> &ownAccount() const { return m_own; }

    PNTextField *amountField() const { return m_amount; }
    PNTextField *remarkField() const { return m_remark; }
    ProcessButton *saveButton() const { return m_save; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    // A row by object name, and the value text it shows.
    QWidget *row(const char *name) const;
    QString rowValue(const char *name) const;

    void onAccountChosen(const std::optional<Asset> &asset);
    virtual QCoro::Task<> _onSave() = 0;

protected:
    // prefix starts the object names of the shared parts ("loan" makes "loanRemarkField").
    DebtFormPage(const char *prefix, QWidget *parent);

    // The title bar and the body's column, which the form fills from the top.
    QVBoxLayout *beginBody(const QString &title, const char *bodyName);
    // A money row (prefix + part + "Field" / "Row"); its return moves the focus to *next.
    PNTextField *addMoneyRow(QVBoxLayout *column, const QString &title, const char *part, PNTextField *const *next);
    // The debt's name, shown and not editable.
    PNTextField *addShownNameRow(QVBoxLayout *column);
    void addRemarkRow(QVBoxLayout *column);
    // The picture row (rebuilt with the pictures) and the panel it opens and closes.
    void addImagePanel(QVBoxLayout *column, const QString &rowTitle, const QList<FileItemPtr> &images = {});
    // Where the chooser rows stand; fillRows() fills them.
    void addRowsBox(QVBoxLayout *column);
    // The save button under the rows, then the body into the page.
    void endBody(QVBoxLayout *column, const QString &saveText);

    virtual void fillRows(QVBoxLayout *rows) = 0;
    void rebuildRows();
    void rebuildImageRow();
    void rebuildSaveButton();
    // The own account row: its tap opens the account chooser under the same title.
    QWidget *accountRow(const char *name, const QString &title, const QString &hint);
    void dropFocus();
    // The money entered in the amount field; none, with the field focused and a toast, when it is
    // missing, too long or negative.
    std::optional<double> enteredAmount();

    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    std::optional<Asset> m_own;
    bool m_busy = false;
    bool m_imageOpen = false;
    PNTextField *m_amount = nullptr;
    PNTextField *m_remark = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;

private:
    QString partName(const char *part) const;
    void _toggleImagePanel();

    QString m_prefix;
    QString m_imageTitle;
    QString m_saveText;
    QVBoxLayout *m_pageLayout = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_buttonBox = nullptr;
    ProcessButton *m_save = nullptr;
};

// A form that writes a debt bill on the device (borrowing or lending more, repaying or
// collecting): the bill time row and the page's close after the bill was stored.
class DebtBillFormPage : public DebtFormPage, public DebtBillView
{
    Q_OBJECT
public:
    const QDateTime &billTime() const { return m_time; }

    void onTimeChosen(const QDateTime &time);
    void onFinished(DebtSaveOutcome outcome) override;

protected:
    DebtBillFormPage(const char *prefix, QWidget *parent);

    QWidget *timeRow(const QString &title);
    // The bill's time in seconds, now when none was chosen.
    qint64 billSeconds() const;

    QDateTime m_time;
    bool m_showTime = false;

private:
    void _chooseTime();
};
