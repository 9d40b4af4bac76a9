#pragma once

#include "core/bean/asset.h"
#include "core/bean/bill.h"
#include "core/bean/json_map.h"
#include "core/db/base_dao.h"
#include "core/mvp/mvp.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

// ---- the overview of debts (sub-type 51) or loans (52) of one status ----------------------------

class DebtLoanHomeView : public IView
{
public:
    virtual void onGetList(const QList<Asset> &list) = 0;
};

// Reads the user's debts of the page's kind and status from the device, then from the server
// ("asset/listloan") when forced, when none is stored or when the two-hour key has expired. The
// server's list replaces the stored one of that kind and status. A load that ends after a newer
// one began, or after the presenter went, changes nothing and shows nothing.
class DebtLoanHomePresenterImpl : public QObject, public IPresenter<DebtLoanHomeView>
{
    Q_OBJECT
public:
    DebtLoanHomePresenterImpl(DebtLoanHomeView *view, int stype, int status, QObject *parent = nullptr);

    QCoro::Task<> loadList(bool force, bool isDebt, int status);

    int stype() const { return m_stype; }
    int status() const { return m_status; }

private:
    int m_stype;
    int m_status;
    int m_serial = 0;
};

// ---- a new debt or loan, or the edit of one ---------------------------------------------------

class SubmitLoanView : public IView
{
public:
    virtual void onSubmit(bool success) = 0;
};

// What the debt form hands to a save, after its checks passed.
struct SubmitLoanForm
{
    QString name;
    // A new debt: its kind (51 or 52) and the amount as entered (0 or more).
    int stype = 51;
    double amount = 0;
    QString remark;
    std::optional<Asset> ownAccount;
    // The image keys of the panel; none when it holds no image.
    std::optional<QStringList> imageKeys;
    QDate startDate;
    std::optional<QDate> endDate;
    bool incount = true;
};

// Posts a debt to the server ("asset/submit") and stores what it answers: the debt, the
// borrowing or lending bill it made (only through the bill table's guarded store) with
// "bill.add", and the move of that bill on the chosen own account's balance; then
// "asset.detail_change_single" and "asset.submit" with the debt. A refusal stores nothing.
class SubmitLoanPresenterImpl : public QObject, public IPresenter<SubmitLoanView>
{
    Q_OBJECT
public:
    explicit SubmitLoanPresenterImpl(SubmitLoanView *view, QObject *parent = nullptr);

    // The debt to post: the edited one changed in place (name, dates, counting; a debt without
    // loan data gets one whose principal is its balance), or a new one of the form's kind whose
    // balance and principal are the amount, negative for a debt.
    static Asset buildDebt(const std::optional<Asset> &edited, const SubmitLoanForm &form);
    // The extra map of a new debt: "remark" when given, "accountId" when an own account is
    // chosen, and "images" always (the JSON text of the keys, "null" without any).
    static JsonMap buildExtra(const SubmitLoanForm &form);

    // True when the server accepted it (the view hears the same).
    QCoro::Task<bool> submit(Asset debt, JsonMap extra, std::optional<Asset> ownAccount);
    bool isSubmitting() const { return m_submitting; }

private:
    bool m_submitting = false;
};

// ---- bills of a debt written on the device: borrowing or lending more, repaying, collecting ----

// How a save of debt bills ended.
enum class DebtSaveOutcome {
    NotStored, // the device could not store it (or a save already ran): nothing changed
    Pending,   // stored; the upload failed or nobody is logged in, so the bills wait for the next one
    Uploaded   // stored and uploaded
};

class DebtBillView : public IView
{
public:
    virtual void onFinished(DebtSaveOutcome outcome) = 0;
};

// What the debt bill presenters share: one save per presenter. The bills and balances are
// written in one transaction, the account events follow, then the upload runs; only a
// successful upload hands the home-screen gadget its new data.
class DebtBillPresenter : public QObject, public IPresenter<DebtBillView>
{
    Q_OBJECT
public:
    explicit DebtBillPresenter(DebtBillView *view, QObject *parent = nullptr);
    bool hasSaved() const { return m_saved; }
    bool isSaving() const { return m_saving; }

protected:
    // Runs write() once, in one transaction; it sets the debt it wrote, if any. Then the events,
    // the upload and the view.
    QCoro::Task<DebtSaveOutcome> run(std::function<bool(DbError *, std::optional<Asset> *)> write);

private:
    bool m_saving = false;
    bool m_saved = false;
};

// Borrowing more on a debt (type 6) or lending more on a loan (7), or editing such a bill.
class AppendDebtPresenterImpl : public DebtBillPresenter
{
    Q_OBJECT
public:
    using DebtBillPresenter::DebtBillPresenter;

    QCoro::Task<DebtSaveOutcome> saveAppendBill(Asset debt, std::optional<Asset> own, double amount, int type,
                                                QString remark, qint64 timeSec, std::optional<QStringList> images);
    // debt: the bill's debt as stored, none when it is not.
    QCoro::Task<DebtSaveOutcome> saveEditBill(Bill bill, std::optional<Asset> debt, std::optional<Asset> own,
                                              double amount, QString remark, qint64 timeSec,
                                              std::optional<QStringList> images);

    // The whole local write of one bill (no events): the own accounts, the debt read afresh
    // (when given), then the bill. False with the reason when a read or write failed.
    static bool _processBill(Bill &bill, std::optional<Asset> debt, std::optional<Asset> own, double amount,
                             const QString &remark, qint64 timeSec, qint64 oldOwnId, double oldMoney,
                             const std::optional<QStringList> &images, std::optional<Asset> *storedDebt,
                             DbError *error);
};

// Repaying a debt (type 9, interest type 10) or collecting a loan (4, interest 11).
class PayDebtPresenterImpl : public DebtBillPresenter
{
    Q_OBJECT
public:
    using DebtBillPresenter::DebtBillPresenter;

    QCoro::Task<DebtSaveOutcome> savePayBill(Asset debt, std::optional<Asset> own, double amount, double interest,
                                             int type, QString remark, qint64 timeSec,
                                             std::optional<QStringList> images);

    // The interest bill: type 10 for a debt, 11 for a loan, one second after the time.
    static Bill _buildLiXiBill(const Asset &debt, const std::optional<Asset> &own, double interest, qint64 timeSec,
                               const std::optional<QStringList> &images, const QString &remark);
    // The local write (no events). False with the reason when a read or write failed.
    static bool writePayBills(const Asset &debt, std::optional<Asset> own, double amount, double interest, int type,
                              const QString &remark, qint64 timeSec, const std::optional<QStringList> &images,
                              std::optional<Asset> *storedDebt, DbError *error);
};
