#pragma once

#include "core/bean/asset.h"
#include "core/bean/category.h"
#include "core/bean/installment.h"
#include "ui/base/base_state.h"
#include "ui/base/navigator.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class BillFlagSettingWidget;
class ImagePanelWidget;
class OptionEditItem;
class ProcessButton;
class PNSwitchWidget;
class PNTextField;
class QLabel;
class QTimer;
class QVBoxLayout;

// What every step of the installment form shares: the step indicator over the step's rows.
class BaseInstallmentSubmitPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // The step indicator: three numbered circles ("分期信息", "账单类型", "金额&利息") with
    // dividers between them; the given step (0 to 2) in the accent colour.
    static QWidget *buildPageIndicator(int step);

    QWidget *row(const char *name) const;
    // The value text a row shows.
    QString rowValue(const char *name) const;

protected:
    explicit BaseInstallmentSubmitPage(int step, QWidget *parent = nullptr);
    // The column under the indicator that the step fills.
    QVBoxLayout *content() const { return m_content; }
    // Removes the keyboard focus before a sheet opens.
    void dropFocus();

private:
    QVBoxLayout *m_content = nullptr;
};

// Step 1: the name, the credit card and the start.
class InstallmentSubmitPage0 : public BaseInstallmentSubmitPage
{
    Q_OBJECT
public:
    struct Values
    {
        QString name;
        Asset asset;
        QDateTime start;
    };
    explicit InstallmentSubmitPage0(std::function<void(const Values &)> onNext, QWidget *parent = nullptr);

    PNTextField *nameField() const { return m_name; }
    bool isTimeShown() const { return m_timeOn; }

    void _chooseAccount();
    void _chooseStart();
    void _onNext();

private:
    void rebuildRows();

    std::function<void(const Values &)> m_onNext;
    PNTextField *m_name = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    std::optional<Asset> m_asset;
    std::optional<QDateTime> m_start;
    bool m_timeOn = false;
};

// Step 2: the category, the flags, the remark and the images of the plan's bills.
class InstallmentSubmitPage1 : public BaseInstallmentSubmitPage
{
    Q_OBJECT
public:
    struct Values
    {
        Category category;
        QString remark;
        int billFlag = 0;
        std::optional<QStringList> images;
    };
    InstallmentSubmitPage1(const QString &initialRemark, std::function<void(const Values &)> onNext,
                           QWidget *parent = nullptr);

    PNTextField *remarkField() const { return m_remark; }
    BillFlagSettingWidget *flagRow() const { return m_flagRow; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    bool isImagePanelOpen() const { return m_imageOpen; }

    void _chooseCategory();
    void onCategoryChosen(const Category &category);
    void _toggleImagePanel();
    void _onNext();

private:
    void rebuildCategoryRow();
    void rebuildImageRow();

    std::function<void(const Values &)> m_onNext;
    std::optional<Category> m_category;
    int m_billFlag = 0;
    PNTextField *m_remark = nullptr;
    BillFlagSettingWidget *m_flagRow = nullptr;
    QVBoxLayout *m_categoryBox = nullptr;
    QWidget *m_categoryRow = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    bool m_imageOpen = false;
    RouteHandle m_bookSheet;
};

// Step 3: the amounts, the periods and the rules with their tips; the plan preview and, once
// it has been shown, the save.
class InstallmentSubmitPage2 : public BaseInstallmentSubmitPage
{
    Q_OBJECT
public:
    // How long after the first preview the save button shows.
    static constexpr int kSaveRevealMs = 1000;

    // save runs the submit with the checked installment and whether it counts in the card's
    // debt; it reports the end through the page's setSaving(false) on a failure.
    InstallmentSubmitPage2(Installment installment, std::function<void(const Installment &, bool inCount)> save,
                           QWidget *parent = nullptr);

    const Installment &installment() const { return m_installment; }
    PNTextField *moneyField() const { return m_money; }
    PNTextField *countField() const { return m_count; }
    PNTextField *executedField() const { return m_executed; }
    PNTextField *feeField() const { return m_fee; }
    PNSwitchWidget *inCountSwitch() const { return m_inCount; }
    QWidget *planButton() const { return m_planButton; }
    // Null until the first preview's second has passed.
    ProcessButton *saveButton() const { return m_saveButton; }
    // The tips shown ("" when a tip does not apply).
    QString moneyTipText() const;
    QString feeTipText() const;

    // Checks the fields and writes them into the installment; false (with a toast) at the first
    // failure.
    bool _preCheck();
    void _showPlan();
    void _onSave();
    void _chooseFeeType();
    void _chooseLeftType();
    void setSaving(bool saving);

private:
    void refreshTips();
    void rebuildRuleRows();
    void revealSave();

    Installment m_installment;
    std::function<void(const Installment &, bool)> m_save;
    PNSwitchWidget *m_inCount = nullptr;
    bool m_inCountOn = true;
    PNTextField *m_money = nullptr;
    PNTextField *m_count = nullptr;
    PNTextField *m_executed = nullptr;
    PNTextField *m_fee = nullptr;
    QLabel *m_moneyTip = nullptr;
    QLabel *m_feeTip = nullptr;
    QVBoxLayout *m_feeTypeBox = nullptr;
    QWidget *m_feeTypeRow = nullptr;
    QVBoxLayout *m_leftTypeBox = nullptr;
    QWidget *m_leftTypeRow = nullptr;
    QWidget *m_planButton = nullptr;
    QVBoxLayout *m_buttons = nullptr;
    ProcessButton *m_saveButton = nullptr;
    QTimer *m_revealTimer = nullptr;
    bool m_saving = false;
};

// The installment form: three steps, each reporting its values before the next one shows; there
// is no way back (leaving drops the plan). The last step submits the plan; the server answers
// with the stored plan and the bills it booked at once, which are stored before the page
// closes and the lists reload.
class InstallmentSubmitPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit InstallmentSubmitPage(QWidget *parent = nullptr);
    ~InstallmentSubmitPage() override;

    int step() const { return m_step; }
    const Installment &installment() const { return m_installment; }
    QWidget *stepPage() const { return m_stepPage; }
    bool isSaving() const { return m_saving; }

    QCoro::Task<> _doSave(Installment installment, bool inCount);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showStep(int step);

    int m_step = 0;
    Installment m_installment;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_stepPage;
    bool m_saving = false;
};
