#pragma once

#include "ui/widget/abs_list_sheet.h"

// The invitation code of a book, asked of the server each time the sheet opens (nothing is
// kept on the device): the code large and centred with the hint under it; a tap on either
// copies the code. A refused request shows no code. The help icon in the title row opens the
// guide to shared books.
class BookInviteCodeSheet : public AbsListSheetState<QString>
{
    Q_OBJECT
public:
    BookInviteCodeSheet(qint64 bookId, const QString &title, QWidget *parent = nullptr);

    qint64 bookId() const { return m_bookId; }
    // The code's view and the hint's (null before a code is shown).
    QWidget *codeView() const { return m_codeView; }
    QWidget *hintView() const { return m_hintView; }

    void _copyInviteCode(const QString &code);

protected:
    QCoro::Task<std::optional<QList<QString>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<QString> localRows) override;
    QWidget *buildItem(const QString &code, int index) override;
    QList<ActionItem> buildActions() override;

private:
    qint64 m_bookId;
    QWidget *m_codeView = nullptr;
    QWidget *m_hintView = nullptr;
};
