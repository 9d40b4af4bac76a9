/*
 * Fetches the invitation code of one book for the current account and presents it as a list of
 * zero or one row. The loading hooks leave the network as the sole source of rows: the local read
 * has nothing to offer, and the refresh question is answered yes whatever rows it is given. The
 * row made by buildItem hands its code to _copyInviteCode from two separate tap areas.
 */
#include "ui/book/book_invite_code_sheet.h"

#include "core/account/account_manager.h"
#include "core/config/api_configs.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/common/clipboard_utils.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QVBoxLayout>

BookInviteCodeSheet::BookInviteCodeSheet(qint64 bookId, const QString &title, QWidget *parent)
    : AbsListSheetState<QString>({.title = title, .shrinkWrap = true}, parent), m_bookId(bookId)
{
    setObjectName(QStringLiteral("bookInviteCodeSheet"));
}

QCoro::Task<std::optional<QList<QString>>> BookInviteCodeSheet::loadFromDB()
{
    co_return std::nullopt;
}

QCoro::Task<bool> BookInviteCodeSheet::needRefresh(QList<QString>)
{
    co_return true;
}

QCoro::Task<std::optional<QList<QString>>> BookInviteCodeSheet::loadFromAPI()
{
    const APIResult result = co_await BookAPI::getInviteCode(AccountManager::instance().userId(), m_bookId);
    QList<QString> codes;
    if (result.isSuccess()) {
        // Three things must hold before a row is made: the data pointer is not null, the optional
        // holds a value, and the text is not empty. A code "ABC" gives one row, an empty text
        // gives none.
        const auto *code = result.dataAs<std::optional<QString>>();
        if (code && *code && !(*code)->isEmpty())
            codes << **code;
    }
    // A refused request also ends here with an empty list rather than nullopt.
    co_return codes;
}

QWidget *BookInviteCodeSheet::buildItem(const QString &code, int)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("bookInviteCodeItem"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);

    auto *codeView = new PNInkWell;
    codeView->setObjectName(QStringLiteral("bookInviteCode"));
    auto *codeLayout = new QVBoxLayout(codeView);
    codeLayout->setContentsMargins(0, 32, 0, 32);
    auto *codeLabel = new StyledLabel(code, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withSize(24).withWeight(700).withColor(t.scheme.secondary);
    });
    codeLabel->setObjectName(QStringLiteral("bookInviteCodeText"));
    codeLabel->setAlignment(Qt::AlignCenter);
    // Without text selection the label leaves the press to the ink well around it.
    codeLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    codeLayout->addWidget(codeLabel);
    // The code is captured by value, because a tap can come long after the reference passed to
    // buildItem has ended.
    codeView->setOnTap([this, code] { _copyInviteCode(code); });
    column->addWidget(codeView);

    auto *hint = new PNInkWell;
    hint->setObjectName(QStringLiteral("bookInviteCodeHint"));
    auto *hintLayout = new QVBoxLayout(hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    auto *hintLabel = new StyledLabel(S::book_member_invite_code_tips(), [] { return buildHintTextStyle(); });
    hintLabel->setWordWrap(true);
    hintLayout->addWidget(hintLabel);
    hint->setOnTap([this, code] { _copyInviteCode(code); });
    column->addWidget(hint);

    // Plain pointers into the row's widget tree, which owns both views. Each built row overwrites
    // them, and loadFromAPI yields at most one.
    m_codeView = codeView;
    m_hintView = hint;
    return box;
}

QList<ActionItem> BookInviteCodeSheet::buildActions()
{
    return {ActionItem{QString(), PNIcons::help(),
                       [this] { openWebPage(this, S::book_share_title(), ApiConfigs::getShareBookGuideUrl()); }}};
}

void BookInviteCodeSheet::_copyInviteCode(const QString &code)
{
    // The light haptic click comes with the copy.
    copyToClipboard(code, S::book_invite_code_copied());
}
