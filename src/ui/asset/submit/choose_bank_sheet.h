#pragma once

#include "core/bean/bank.h"
#include "ui/widget/abs_list_sheet.h"

#include <QLineEdit>

#include <functional>
#include <optional>

// The search field of the bank sheet: one borderless line (at most 24 characters) after a
// search icon, underlined in the accent colour while it has the focus. Every change of its
// text goes to onChanged.
class SearchBankInputWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 24;

    SearchBankInputWidget(QLineEdit *field, std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_field;
};

// The server's list of banks with a search over their names. Entries are banks; an empty entry
// is the feedback row that phones and tablets show at the end of every list. The sheet does
// not close itself: the caller gets the bank and closes it.
class ChooseBankSheetWidget : public AbsListSheetState<std::optional<Bank>>
{
    Q_OBJECT
public:
    // The wait after a keystroke before the search runs.
    static constexpr int kSearchDelayMs = 300;

    using ChooseCallback = std::function<void(const Bank &bank)>;
    explicit ChooseBankSheetWidget(ChooseCallback onChoose, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_searchField; }
    // The banks as last read locally or from the server; an empty search shows them.
    const QList<Bank> &allBanks() const { return m_allBanks; }

    // The feedback page the feedback row opens (site address, title, post address),
    // registered by the page that owns it; without a registration the row does nothing.
    using FeedbackPage = std::function<QWidget *(const QString &site, const QString &title, const QString &post)>;
    static void setFeedbackPage(FeedbackPage factory);

protected:
    QWidget *buildHeader() override;
    QCoro::Task<std::optional<QList<std::optional<Bank>>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<std::optional<Bank>>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<std::optional<Bank>> localRows) override;
    QWidget *buildItem(const std::optional<Bank> &row, int index) override;

private:
    // Runs a search kDelayMs after the keystroke unless a later keystroke came meanwhile.
    QCoro::Task<> search(QString text);
    // The banks as shown: on phones and tablets with the feedback row after them.
    static QList<std::optional<Bank>> withFeedbackRow(const QList<Bank> &banks);

    ChooseCallback m_onChoose;
    QLineEdit *m_searchField = nullptr;
    quint64 m_searchStamp = 0;
    QList<Bank> m_allBanks;
};
