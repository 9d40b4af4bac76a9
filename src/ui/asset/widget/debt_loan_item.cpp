/*
 * Lays out the row of a debt or loan account: name above start date on the left, amount and arrow
 * on the right. The content sits on an inner tile, so the tile alone can be wrapped for swiping
 * while the outer widget keeps the gap of 8 below it, dropped in the compact form. Texts are
 * computed once, from the account given at construction.
 */
#include "ui/asset/widget/debt_loan_item.h"

#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_slidable_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

// Without loan information the text is empty; with it but without a start date, it is a single
// space.
QString DebtLoanItemWidget::subtitleText(const Asset &asset)
{
    if (!asset.loanInfo)
        return QString();
    return asset.loanInfo->startdate.value_or(QString()) + QLatin1Char(' ');
}

DebtLoanItemWidget::DebtLoanItemWidget(const Asset &asset, Callback onTap, Callback sortCallback, bool compact,
                                       QWidget *parent)
    : QWidget(parent), m_asset(asset), m_compact(compact)
{
    setObjectName(QStringLiteral("debtLoanItem"));
    setAccessibleName(asset.name.value_or(QString()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, compact ? 0 : 8);
    outer->setSpacing(0);

    m_tile = new PNInkWell;
    m_tile->setObjectName(QStringLiteral("debtLoanTile"));
    m_tile->setSurface([] { return ThemeManager::current().cardColor; }, buildRoundCorner({.size = 8}));
    m_tile->setMinimumHeight(compact ? 56 : 64);
    auto *row = new QHBoxLayout(m_tile);
    row->setContentsMargins(16, compact ? 8 : 12, 12, compact ? 8 : 12);
    row->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = new ElidedLabel(asset.name.value_or(QString()),
                             [] { return ThemeManager::current().textTheme.bodyMedium.withSize(16); });
    m_name->setObjectName(QStringLiteral("debtLoanName"));
    // Keeps a long name from claiming its full width, so that the amount and the arrow keep their
    // room.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_name);
    auto *below = new QHBoxLayout;
    below->setSpacing(4);
    m_date = new StyledLabel(subtitleText(asset), [] { return buildHintTextStyle(QColor(), 13); });
    m_date->setObjectName(QStringLiteral("debtLoanDate"));
    below->addWidget(m_date);
    if (asset.incount != 1)
        below->addWidget(buildNotIncountLabel(), 0, Qt::AlignVCenter);
    below->addStretch(1);
    texts->addLayout(below);
    row->addLayout(texts, 1);
    // The sign is dropped, so balances of -500 and 500 show the same figure.
    m_money = new StyledLabel(formatMoney(std::abs(asset.getDebtLoanMoney())),
                              [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(600); });
    m_money->setObjectName(QStringLiteral("debtLoanMoney"));
    row->addWidget(m_money, 0, Qt::AlignVCenter);
    row->addWidget(new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().hintColor; }), 0,
                   Qt::AlignVCenter);
    // Lets presses on the labels and the arrow fall through to the tile, which handles the tap. It
    // has to follow the layout calls above, because only children already attached to the tile are
    // found.
    for (QWidget *w : m_tile->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The hand cursor is set together with the handler, so a row without a callback does not look
    // clickable.
    if (onTap) {
        m_tile->setCursor(Qt::PointingHandCursor);
        m_tile->setOnTap([this, onTap] { onTap(m_asset); });
    }

    if (sortCallback) {
        // The action keeps its own copy of the account, since the constructor's reference is gone
        // by the time it runs.
        const Asset copy = asset;
        auto *slidable = new PNSlidableRow(
            m_tile,
            {SlideAction{S::common_sort(), ThemeManager::current().scheme.secondary,
                         [sortCallback, copy] { sortCallback(copy); }}},
            0.3);
        outer->addWidget(slidable);
    } else {
        outer->addWidget(m_tile);
    }
}
