#pragma once

#include "core/bean/repeat_task.h"
#include "core/cycle/repeat_task_form.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class BillFlagSettingWidget;
class ImagePanelWidget;
class ProcessButton;
class PNTextField;
class QLabel;
class QVBoxLayout;

// The form of a repeat task: a new one (no task) or the given task to edit. The schedule (start,
// rule, end) and the bill template (book, type and category, accounts, amount with fee or
// coupon, time, remark, flags). Saving, suspending or resuming and deleting go to the server
// first; on success the page stores the task and the bills the server made at once, tells the
// other pages and (for a save or a deletion) closes. A reply that arrives after the page closed
// changes nothing on the device.
class RepeatTaskSubmitPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // How long after opening an existing task its book, category and accounts are read.
    static constexpr int kLoadDelayMs = 250;

    explicit RepeatTaskSubmitPage(std::optional<RepeatTask> task = std::nullopt, QWidget *parent = nullptr);
    ~RepeatTaskSubmitPage() override;

    const std::optional<RepeatTask> &task() const { return m_task; }
    const RepeatTaskFormValues &form() const { return m_form; }
    bool isSaving() const { return m_saving; }
    bool isToggling() const { return m_toggling; }
    bool isTimeRowShown() const { return m_timeOn; }
    // Whether the delayed load of an existing task has run.
    bool isLoaded() const { return m_loaded; }

    // The account rows' titles by type.
    static QString fromAccountTitle(int type);

    // Rows, for the tests that drive the page as a person does; rebuilt on every change.
    QWidget *row(const char *name) const;
    // The value text a row shows.
    QString rowValue(const char *name) const;
    PNTextField *remarkField() const { return m_remark; }
    BillFlagSettingWidget *flagRow() const { return m_flagRow; }
    ProcessButton *saveButton() const { return m_saveButton; }
    ProcessButton *suspendButton() const { return m_suspendButton; }
    QWidget *deleteAction() const { return m_deleteAction; }
    QWidget *imageRow() const { return m_imageRow; }
    ImagePanelWidget *imagePanel() const { return m_imagePanel; }
    bool isImagePanelOpen() const { return m_imageOpen; }

    void _chooseStartDate();
    void _chooseRepeat();
    void _chooseEnd();
    void _chooseEndDate();
    void _chooseEndCount();
    void _chooseBook();
    void _chooseType();
    void _chooseCategory();
    void _chooseAccount(bool receiving);
    void _inputMoney();
    void _chooseTime();
    void _toggleImagePanel();
    QCoro::Task<> _onSave();
    void _startToggle();
    QCoro::Task<> _toggle();
    void _startDelete();
    QCoro::Task<> _doDelete();

    // The choices the sheets hand back.
    void onTypeChosen(int type);
    void onAccountChosen(bool receiving, const std::optional<Asset> &asset);
    void onEndCountEntered(const QString &text);

protected:
    void onStateStarted() override;

private:
    QCoro::Task<> loadRelations();
    void rebuild();
    QWidget *buildRows();
    QWidget *buildButtons();
    QWidget *buildAccountRow(bool receiving);
    void dropRemarkFocus();
    void rebuildImageRow();

    std::optional<RepeatTask> m_task;
    RepeatTaskFormValues m_form;
    bool m_timeOn = false;
    bool m_flagOn = true;
    bool m_saving = false;
    bool m_toggling = false;
    bool m_loaded = false;

    QVBoxLayout *m_rowsBox = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_buttonsBox = nullptr;
    QWidget *m_buttons = nullptr;
    PNTextField *m_remark = nullptr;
    BillFlagSettingWidget *m_flagRow = nullptr;
    ProcessButton *m_saveButton = nullptr;
    ProcessButton *m_suspendButton = nullptr;
    QWidget *m_deleteAction = nullptr;
    QVBoxLayout *m_imageRowBox = nullptr;
    QWidget *m_imageRow = nullptr;
    ImagePanelWidget *m_imagePanel = nullptr;
    bool m_imageOpen = false;
};
