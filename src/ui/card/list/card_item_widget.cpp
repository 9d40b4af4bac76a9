/*
 * Builds one card tile from a copy of the Card: the constructor fills three labels once, and
 * nothing here updates them later, so a changed card needs a new widget. Colours and text styles
 * are handed over as functions that read ThemeManager::current() when called, not as fixed values.
 */
#include "ui/card/list/card_item_widget.h"

#include "ui/base/decorations.h"
#include "ui/card/card_type.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_labels.h"

#include <QVBoxLayout>

CardItemWidget::CardItemWidget(const Card &card, std::function<void()> onTap, QWidget *parent)
    : PNInkWell(parent), m_card(card)
{
    setObjectName(QStringLiteral("cardItem"));
    setProperty("cardId", card.id ? QVariant(*card.id) : QVariant());
    setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);

    auto *column = new QVBoxLayout(this);
    // Room on the right for a drag handle.
    column->setContentsMargins(16, 14, 48, 16);
    column->setSpacing(4);
    m_bank = new StyledLabel(card.bank.value_or(QString()),
                             [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16).withWeight(600); });
    m_bank->setObjectName(QStringLiteral("cardBank"));
    m_detail = new StyledLabel(detailText(card), [] { return buildHintTextStyle(QColor(), 12); });
    m_detail->setObjectName(QStringLiteral("cardDetail"));
    m_detail->setWordWrap(true);
    m_number = new StyledLabel(card.cardno.value_or(QString()),
                               [] { return ThemeManager::current().textTheme.bodyLarge.withSize(20).withWeight(500); });
    m_number->setObjectName(QStringLiteral("cardNumber"));
    m_number->setWordWrap(true);
    column->addWidget(m_bank);
    column->addWidget(m_detail);
    column->addSpacing(8);
    column->addWidget(m_number);
    // Mouse events pass through the labels to the ink well, so a click on the text counts as a tap
    // on the card.
    for (QLabel *label : {m_bank, m_detail, m_number})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CardItemWidget::detailText(const Card &card)
{
    QStringList parts;
    // A card without a type counts as type 0, so it reads "储蓄卡"; owner "A" and no remark then give
    // "储蓄卡 A", without a trailing blank.
    for (const QString &part :
         {CardType::name(card.type.value_or(0)), card.owner.value_or(QString()), card.remark.value_or(QString())}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}
