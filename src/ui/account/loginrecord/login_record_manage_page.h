#pragma once

#include "core/bean/login_record.h"
#include "ui/base/base_state.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

// The devices on which the user account is logged in, as the server lists them each time the
// page opens: the current device marked, every other one with a button that removes its
// login. A spinner shows until a list has come.
class LoginRecordManagePage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit LoginRecordManagePage(QWidget *parent = nullptr);
    ~LoginRecordManagePage() override;

    // The records shown; none until a list has come.
    const std::optional<QList<LoginRecord>> &records() const { return m_records; }
    bool isSpinnerShown() const;
    // The row views in order (each named "loginRecordRow").
    QList<QWidget *> rows() const;
    QWidget *tipsAction() const { return m_tipsAction; }

    // Loads the list from the server; the newest load alone counts.
    QCoro::Task<> load();
    void showTips();
    // The confirmation, then the removal of the record's login.
    void confirmRemove(const LoginRecord &record);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _remove(LoginRecord record);
    void redraw();

    QStackedWidget *m_stack;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    QWidget *m_spinner;
    QWidget *m_tipsAction;
    std::optional<QList<LoginRecord>> m_records;
    int m_loadGeneration = 0;
};
