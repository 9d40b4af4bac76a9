#pragma once

#include "core/bean/book.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class OptionEditItem;
class PNTextField;
class ProcessButton;
class QVBoxLayout;

// Joining another user's book with an invitation code, in two steps: the code (digits only)
// is looked up on the server and the book it opens is shown; then the user joins it. The
// joined book is stored and the book list hears of it ("book_refresh_local"); the current
// book stays as it was.
class JoinBookPage : public QWidget
{
    Q_OBJECT
public:
    // Codes are this long; a shorter one is not sent.
    static constexpr int kMinCodeLength = 8;

    explicit JoinBookPage(QWidget *parent = nullptr);

    const std::optional<Book> &foundBook() const { return m_book; }
    const QString &foundCode() const { return m_code; }
    bool isLookingUp() const { return m_lookingUp; }
    bool isJoining() const { return m_joining; }

    // Step 1 (null once a book was found).
    OptionEditItem *codeRow() const { return m_codeRow; }
    PNTextField *codeField() const { return m_codeField; }
    ProcessButton *confirmButton() const { return m_confirmButton; }
    QWidget *guideButton() const { return m_guideButton; }
    // Step 2 (null before).
    QWidget *bookCard() const { return m_bookCard; }
    ProcessButton *joinButton() const { return m_joinButton; }

    QCoro::Task<> _startGetBookInfo();
    QCoro::Task<> _startJoin();
    void _showInviteCodeGuideSheet();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildStep1();
    void buildStep2();

    std::optional<Book> m_book;
    QString m_code;
    bool m_lookingUp = false;
    bool m_joining = false;
    bool m_focused = false;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_step = nullptr;
    OptionEditItem *m_codeRow = nullptr;
    PNTextField *m_codeField = nullptr;
    ProcessButton *m_confirmButton = nullptr;
    QWidget *m_guideButton = nullptr;
    QWidget *m_bookCard = nullptr;
    ProcessButton *m_joinButton = nullptr;
};
