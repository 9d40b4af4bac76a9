/*
 * Builds the card form and takes the input from the fields to the presenter and back. The
 * constructor creates the type row, four fields with a label and an error line each, and the save
 * button; for an edited card the values follow once the page has started. Saving reads all fields,
 * shows the result of the check and, if nothing failed, hands a built card to the presenter, which
 * answers through onSubmitFinished. m_saving spans that time and blocks a second save, while
 * m_type holds the chosen type because no field does.
 */
#include "ui/card/submit/card_submit.h"

#include "core/i18n/s.h"
#include "ui/base/base.h"
#include "ui/card/card_type.h"
#include "ui/card/submit/card_number_formatter.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/abs_list_sheet.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
TextStyle labelStyle()
{
    return buildHintTextStyle(QColor(), 13);
}

TextStyle errorStyle()
{
    return buildHintTextStyle(ThemeManager::current().errorColor, 12);
}

// One line or a few of plain text at most maxLength characters long.
PNTextField *textField(const QString &name, const QString &hint, int maxLength, int maxLines = 1)
{
    auto *field = new PNTextField;
    field->setObjectName(name);
    field->setHint(hint);
    field->setLineRange(1, maxLines);
    field->setKeyboardType(KeyboardType::Text);
    field->setInputFormatters({std::make_shared<LengthLimitingTextInputFormatter>(maxLength)});
    return field;
}
} // namespace

// m_type is read from m_card, not from the moved-from parameter, so m_card has to stay declared
// before m_type in the class.
CardSubmit::CardSubmit(std::optional<Card> card, QWidget *parent)
    : QWidget(parent), m_card(std::move(card)), m_type(m_card ? m_card->type.value_or(0) : 0),
      m_presenter(new SubmitCardPresenterImpl(this, this))
{
    setObjectName(QStringLiteral("cardSubmit"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(AppTheme::buildAppBar(S::card_manage_title()));

    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(0);

    // The type row.
    auto *typeRow = new PNInkWell;
    typeRow->setObjectName(QStringLiteral("cardTypeRow"));
    // Colours are passed as functions that read the current theme when called, not as fixed
    // values.
    typeRow->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    typeRow->setCursor(Qt::PointingHandCursor);
    auto *typeLayout = new QHBoxLayout(typeRow);
    typeLayout->setContentsMargins(16, 14, 12, 14);
    typeLayout->setSpacing(8);
    typeLayout->addWidget(new StyledLabel(S::card_type(), [] { return ThemeManager::current().textTheme.bodyMedium; }),
                          1);
    m_typeValue = new StyledLabel(CardType::name(m_type), [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(ThemeManager::current().scheme.secondary);
    });
    m_typeValue->setObjectName(QStringLiteral("cardTypeValue"));
    typeLayout->addWidget(m_typeValue);
    typeLayout->addWidget(buildArrowIndicator());
    // Labels and arrow let mouse events through, so a click anywhere on the row reaches the ink
    // well. The loop must come after the last addWidget, as it sees only children that already
    // exist.
    for (QWidget *w : typeRow->findChildren<QWidget *>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    typeRow->setOnTap([this] { chooseType(); });
    m_typeRow = typeRow;
    column->addWidget(typeRow);
    column->addSpacing(12);

    // The fields, on one card.
    auto *fields = new QWidget;
    fields->setObjectName(QStringLiteral("cardFields"));
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(16, 12, 16, 12);
    fieldColumn->setSpacing(4);
    // Wraps a field with its label and hidden error line and registers the pair for errorOf. The
    // object names derive from the field's, cardNo giving cardNoLabel and cardNoError, so the
    // field must be named before this call.
    const auto addField = [&](QLabel *label, PNTextField *field) {
        label->setObjectName(field->objectName() + QStringLiteral("Label"));
        auto *error = new StyledLabel(QString(), errorStyle);
        error->setObjectName(field->objectName() + QStringLiteral("Error"));
        error->setWordWrap(true);
        error->hide();
        fieldColumn->addWidget(label);
        fieldColumn->addWidget(field);
        fieldColumn->addWidget(error);
        fieldColumn->addSpacing(12);
        m_errors.append({field, error});
        // Typing into a field takes its message away at once (the next save checks again). Its
        // line keeps its room until then: the fields below stay where they are while the user
        // types, so a click aimed at the next field lands on it.
        connect(field, &PNTextField::edited, error, [field, error] {
            if (!error->isVisible())
                return;
            // The order matters: the height is taken while the message is still there, so a
            // message wrapped onto two lines keeps the room of two. Clearing the text first would
            // lose that measure.
            QSizePolicy keep = error->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            error->setSizePolicy(keep);
            error->setMinimumHeight(error->height());
            error->hide();
            error->clear();
            // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the
            // field is unpolished and polished again to pick up the new value.
            field->setProperty("pnError", false);
            field->style()->unpolish(field);
            field->style()->polish(field);
        });
    };
    m_nameLabel = new StyledLabel(CardForm::nameLabel(m_type), labelStyle);
    m_name = textField(QStringLiteral("cardName"), CardForm::nameHint(m_type), CardForm::kNameMax);
    addField(m_nameLabel, m_name);

    m_number = new PNTextField;
    m_number->setObjectName(QStringLiteral("cardNo"));
    m_number->setLineRange(1, 1);
    m_number->setKeyboardType(KeyboardType::Number);
    m_number->setInputFormatters({std::make_shared<CardNumberFormatter>()});
    addField(new StyledLabel(QStringLiteral("卡号"), labelStyle), m_number);

    m_owner = textField(QStringLiteral("cardOwner"), QString(), CardForm::kOwnerMax);
    addField(new StyledLabel(QStringLiteral("持卡人（非必填）"), labelStyle), m_owner);

    m_remark = textField(QStringLiteral("cardRemark"), QString(), CardForm::kRemarkMax, 3);
    // Replaces the plain text keyboard that textField set, since this field grows to three lines.
    m_remark->setKeyboardType(KeyboardType::MultilineText);
    addField(new StyledLabel(QStringLiteral("备注（非必填）"), labelStyle), m_remark);

    // Enter moves on to the next field.
    connect(m_name, &PNTextField::submitted, m_number, [this] { m_number->setFocus(); });
    connect(m_number, &PNTextField::submitted, m_owner, [this] { m_owner->setFocus(); });
    connect(m_owner, &PNTextField::submitted, m_remark, [this] { m_remark->setFocus(); });
    // Enter in the last field saves, the form's one action.
    connect(m_remark, &PNTextField::submitted, this, [this] { onSave(); });

    auto *fieldsCard = new PNInkWell;
    fieldsCard->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii::all(8));
    auto *cardLayout = new QVBoxLayout(fieldsCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(fields);
    column->addWidget(fieldsCard);
    column->addSpacing(24);

    m_save = new ProcessButton(S::common_save(), [this] { onSave(); });
    m_save->setObjectName(QStringLiteral("cardSave"));
    column->addWidget(m_save);
    // Takes up the spare height when the window is taller than the form, so the rows stay together
    // at the top.
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The form already has its layout here, which QScrollArea needs before setWidget. The app bar
    // sits outside the scroll area and stays in place while the form scrolls.
    scroll->setWidget(form);
    page->addWidget(scroll, 1);
}

QLabel *CardSubmit::errorOf(const PNTextField *field) const
{
    for (const auto &[f, error] : m_errors) {
        if (f == field)
            return error;
    }
    // Reached for null or a field that addField did not register; callers that pass other fields
    // must check for it.
    return nullptr;
}

void CardSubmit::onStateStarted()
{
    // An edited card fills the fields after the first frame.
    if (m_card)
        QTimer::singleShot(0, this, [this] { fillIn(); });
}

// Runs only for an edited card, as it reads m_card without checking. Missing values become empty
// fields.
void CardSubmit::fillIn()
{
    m_name->setText(m_card->bank.value_or(QString()));
    // Old blanks go before grouping, because group counts every character: "12 345" would become
    // "12 3 45", while the stripped "12345" becomes "1234 5".
    m_number->setText(CardNumberFormatter::group(m_card->cardno.value_or(QString()).remove(u' ')));
    m_owner->setText(m_card->owner.value_or(QString()));
    m_remark->setText(m_card->remark.value_or(QString()));
    setType(m_type);
}

void CardSubmit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void CardSubmit::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the fields puts the keyboard away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

// Updates the texts that depend on the type together with m_type, for the type sheet and for
// fillIn. What the user typed as the name stays.
void CardSubmit::setType(int type)
{
    m_type = type;
    m_typeValue->setText(CardType::name(type));
    m_nameLabel->setText(CardForm::nameLabel(type));
    m_name->setHint(CardForm::nameHint(type));
}

void CardSubmit::chooseType()
{
    // The names are listed in type order from 0, so the index the sheet reports is the type
    // itself. Sorting or leaving out entries would break that.
    QStringList names;
    for (int type = 0; type < CardType::kCount; ++type)
        names << CardType::name(type);
    // The callback needs the route before showSheet has returned it, so it captures a shared,
    // still empty handle that is filled in below. The guard covers a form that is gone by the time
    // an option is chosen.
    auto route = std::make_shared<RouteHandle>();
    QPointer guard(this);
    auto *sheet = new SimpleOptionListSheet(names, S::card_type(), [route, guard](int index, const QString &) {
        route->close();
        if (guard)
            guard->setType(index);
    });
    sheet->setObjectName(QStringLiteral("cardTypeSheet"));
    *route = showSheet(this, sheet);
}

void CardSubmit::showErrors(const CardFormErrors &errors)
{
    // The order is that of the form from top to bottom and decides the focus: if number and remark
    // both fail, the number gets it. Each field listed must have been registered through addField,
    // since errorOf's result is used unchecked.
    const QList<QPair<PNTextField *, QString>> messages{
        {m_name, errors.name}, {m_number, errors.number}, {m_owner, errors.owner}, {m_remark, errors.remark}};
    bool focused = false;
    for (const auto &[field, message] : messages) {
        QLabel *error = errorOf(field);
        // The room a message gone while typing kept closes now, with the save.
        QSizePolicy policy = error->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        error->setSizePolicy(policy);
        error->setMinimumHeight(0);
        // Passing fields go through the same steps with an empty message, which removes an error
        // left from the previous save.
        error->setText(message);
        error->setVisible(!message.isEmpty());
        field->setProperty("pnError", !message.isEmpty());
        field->style()->unpolish(field);
        field->style()->polish(field);
        // The first field whose check failed takes the focus.
        if (!message.isEmpty() && !focused) {
            field->setFocus();
            focused = true;
        }
    }
}

void CardSubmit::onSave()
{
    // The button and Enter in the remark field both lead here, so a save under way is stopped by
    // this flag and not by the button alone.
    if (m_saving)
        return;
    const CardFormInput input{m_type, m_name->text(), m_number->text(), m_owner->text(), m_remark->text()};
    const CardFormErrors errors = CardForm::check(input);
    showErrors(errors);
    if (!errors.ok())
        return;
    // Set before startSubmit, because the coroutine starts running inside the call and its answer
    // resets the flag.
    m_saving = true;
    m_save->setLoading(true);
    m_presenter->startSubmit(CardForm::build(input, m_card));
}

void CardSubmit::onSubmitFinished(bool success)
{
    // On success m_saving stays true, so no further save can start while the form closes. Only a
    // failure frees the button for another try, with the fields untouched.
    if (success) {
        closeRoute(this);
        return;
    }
    m_saving = false;
    m_save->setLoading(false);
}
