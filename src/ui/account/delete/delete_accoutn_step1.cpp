/*
 * Lays out the risk texts in one scrolling column and, on the button, swaps itself for the page
 * that proves identity. Which page that is depends on the platform number of the current user,
 * read at the moment of the press rather than when the page is built.
 */
#include "ui/account/delete/delete_accoutn_step1.h"

#include "core/account/account_manager.h"
#include "core/i18n/s.h"
#include "ui/account/delete/delete_account_by_auth.h"
#include "ui/account/delete/delete_account_by_pwd.h"
#include "ui/account/login_rules.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The label is returned without a parent; the layout it is added to gives it one. The style comes
// as a function that reads the theme when called, not as a fixed value.
QLabel *wrapped(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setWordWrap(true);
    return label;
}
} // namespace

DeleteAccoutnStep1::DeleteAccoutnStep1(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deleteAccountStep1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::cancel_account_risk()));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    QLabel *head = wrapped(S::cancel_account_risk_hint(),
                           [] { return ThemeManager::current().textTheme.bodyMedium.withSize(22).withWeight(700); });
    head->setObjectName(QStringLiteral("deleteRiskHead"));
    column->addWidget(head);
    column->addSpacing(24);
    const QList<std::pair<QString, QString>> risks{
        {S::cancel_account_risk_1_title(), S::cancel_account_risk_1_hint()},
        {S::cancel_account_risk_3_title(), S::cancel_account_risk_3_hint()},
        {S::cancel_account_risk_4_title(), S::cancel_account_risk_4_hint()},
    };
    // The wide gap goes between risks, not before the first: three risks get two gaps of 16, and
    // each title stands 4 above its hint.
    for (qsizetype i = 0; i < risks.size(); ++i) {
        if (i > 0)
            column->addSpacing(16);
        column->addWidget(
            wrapped(risks[i].first, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); }));
        column->addSpacing(4);
        column->addWidget(wrapped(risks[i].second, [] {
            return ThemeManager::current().textTheme.bodyMedium.withSize(14).withColor(
                ThemeManager::current().hintColor);
        }));
    }
    column->addSpacing(50);
    auto *next = new ProcessButton(S::cancel_account_risk_next(), [this] { _next(); },
                                   {.bgColor = ThemeManager::current().scheme.error});
    next->setObjectName(QStringLiteral("deleteRiskNext"));
    // The member has no default value, so nextButton() is valid only from here on.
    m_next = next;
    column->addWidget(next);
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
}

void DeleteAccoutnStep1::_next()
{
    const std::optional<User> &user = AccountManager::instance().user();
    const int kind = user ? user->platform.value_or(0) : 0;
    // Looked up while the page is still in its route, because it is needed after closeRoute, when
    // the page may no longer lead to it.
    Navigator *navigator = Navigator::of(this);
    // The two pages have different pointer types, so both branches are cast to QWidget * to give
    // the conditional one type.
    QWidget *proof = kind == LoginRules::kKindPhone || kind == LoginRules::kKindEmail
                         ? static_cast<QWidget *>(new DeleteAccountByPwd)
                         : static_cast<QWidget *>(new DeleteAccountByAuth);
    // Closing before pushing puts the proof in this page's place, so leaving the proof does not
    // lead back to the risks.
    closeRoute(this);
    navigator->push(proof);
}

void DeleteAccoutnStep1::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().cardColor);
}
