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

    // Registration point of the feedback page ("缺失银行反馈") that the feedback row "没有找到银行？"
    // opens. That row ends every list on phones and tablets only; desktops never show it.
    //
    // The page that owns the feedback form registers a factory once, at start-up, from its own
    // folder (this sheet sits below it and may not include it):
    //
    //     ChooseBankSheetWidget::setFeedbackPage([](const QString &site, const QString &title,
    //                                               const QString &post) { return new MyFeedbackPage(site, title, post); });
    //
    // A tap on the row calls the factory with the feedback service's site address, the title
    // "缺失银行反馈" and its post address (the build settings PENNORA_BANK_FEEDBACK_SITE_URL and
    // PENNORA_BANK_FEEDBACK_POST_URL), and pushes the page it returns with gotoPage; the
    // navigator owns it from then on. Without a registration, or when the factory returns
    // nullptr, the row does nothing. A new registration replaces the last one; an empty
    // function removes it (tests do this in their cleanup).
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
