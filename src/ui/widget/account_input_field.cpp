/*
 * Draws a one-line form field whose outline and label are painted by the widget itself around a
 * frameless QLineEdit. The line edit holds the text and the focus, and its focus changes are
 * watched so that the outline is repainted. validate() passes the text to the validator and stores
 * the outcome in the error label, whose hidden state then decides what errorText(), hasError() and
 * the painted colours report. validateFields() does this for a whole form.
 */
#include "ui/widget/account_input_field.h"

#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kInset = 12;     // text from the outline's sides
constexpr int kLabelSize = 12; // the label in the top line
constexpr int kLabelGap = 4;   // free line on each side of the label
constexpr int kTextSize = 15;

// These hints guide an on-screen keyboard; they do not reject characters typed or pasted, so the
// validator still has to check the value.
Qt::InputMethodHints hintsFor(KeyboardType keyboard, bool obscure)
{
    Qt::InputMethodHints hints;
    switch (keyboard) {
    case KeyboardType::Number:
        hints |= Qt::ImhDigitsOnly;
        break;
    case KeyboardType::Decimal:
    case KeyboardType::SignedDecimal:
        hints |= Qt::ImhFormattedNumbersOnly;
        break;
    default:
        break;
    }
    if (obscure)
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhHiddenText;
    return hints;
}
} // namespace

AccountInputField::AccountInputField(AccountInputFieldOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)),
      m_decoration(buildAccountInputDecoration(m_options.label, m_options.hint)), m_edit(new QLineEdit),
      m_box(new QWidget), m_row(new QHBoxLayout(m_box)), m_error(new QLabel)
{
    auto *column = new QVBoxLayout(this);
    // The label is centred on the outline's top line, so its upper half needs room above the box.
    // With a label 14 high the margin is 7, and the label starts at y 0 instead of being cut off.
    const int labelHalf = m_options.label.isEmpty() ? 0 : QFontMetrics(labelFont()).height() / 2;
    column->setContentsMargins(0, labelHalf, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_box);
    column->addWidget(m_error);

    m_row->setContentsMargins(kInset, kInset, kInset - 4, kInset);
    m_row->setSpacing(8);
    m_row->addWidget(m_edit, 1);

    m_edit->setObjectName(QStringLiteral("accountInputEdit"));
    m_edit->setPlaceholderText(m_decoration.hint);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0px; }"));
    m_edit->setInputMethodHints(hintsFor(m_options.keyboard, m_options.obscure));
    if (m_options.obscure)
        m_edit->setEchoMode(QLineEdit::Password);
    if (m_options.maxLength > 0)
        m_edit->setMaxLength(m_options.maxLength);
    // The outline belongs to this widget, which gets no focus events of its own when the line edit
    // gains or loses the focus.
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &AccountInputField::submitted);

    m_error->setObjectName(QStringLiteral("accountInputError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(kInset, 0, kInset, 0);
    m_error->hide();
    applyTextStyle(m_error, [] {
        return ThemeManager::current().textTheme.bodySmall.withColor(ThemeManager::current().errorColor);
    });
    onThemeChanged(m_edit, [edit = m_edit] {
        QFont font = edit->font();
        font.setPixelSize(kTextSize);
        edit->setFont(font);
    });
    // Giving the focus to the field as a whole passes it on to the line edit.
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString AccountInputField::text() const
{
    return m_edit->text();
}

void AccountInputField::setText(const QString &text)
{
    m_edit->setText(text);
}

// Replaces the view at the end; null just removes it. The previous view is deleted, so callers
// must not go on using it. Deletion is deferred, which lets a button replace itself from its own
// click.
void AccountInputField::setTrailing(QWidget *view)
{
    if (m_trailing) {
        m_row->removeWidget(m_trailing);
        m_trailing->deleteLater();
    }
    m_trailing = view;
    int vertical = kInset;
    if (view) {
        m_row->addWidget(view, 0, Qt::AlignVCenter);
        // A view taller than the text takes its room from the inset, so the field keeps its height.
        const int extra = view->sizeHint().height() - m_edit->sizeHint().height();
        vertical = qMax(2, kInset - qMax(0, extra) / 2);
    }
    m_row->setContentsMargins(kInset, vertical, kInset - 4, vertical);
}

bool AccountInputField::validate()
{
    const QString error = m_options.validator ? m_options.validator(m_edit->text()) : QString();
    setError(error);
    // A null text means valid, and so does having no validator. An empty text that is not null
    // counts as an error.
    return error.isNull();
}

QString AccountInputField::errorText() const
{
    // isHidden() looks at the label's own flag, so an error is reported even while the window
    // around the field is not shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AccountInputField::focusField()
{
    m_edit->setFocus(Qt::OtherFocusReason);
}

void AccountInputField::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isNull());
    m_edit->setProperty("pnError", !error.isNull());
    update();
}

QFont AccountInputField::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(kLabelSize);
    return font;
}

QRectF AccountInputField::outlineRect() const
{
    return QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
}

QRect AccountInputField::labelRect() const
{
    const QFontMetrics metrics(labelFont());
    const QRect box = m_box->geometry();
    const int width = metrics.horizontalAdvance(m_decoration.label);
    // The gap is taken off the start so that the label's text lines up with the field's text at
    // kInset. A label 40 wide gets a rectangle from 8 to 56, with its text from 12 to 52.
    return QRect(box.x() + kInset - kLabelGap, box.y() - metrics.height() / 2, width + 2 * kLabelGap, metrics.height());
}

void AccountInputField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focus = m_edit->hasFocus();
    const bool error = hasError();
    // Supplies the radius and line width; the colour comes from the border made below.
    const InputBorder border = error ? (focus ? m_decoration.focusedErrorBorder : m_decoration.errorBorder)
                                     : (focus ? m_decoration.focusedBorder : m_decoration.enabledBorder);
    // The colours of the look in use now (the decoration was made with the look at its start).
    const InputBorder now = buildAccountInputBorder(error, focus);

    if (!m_decoration.label.isEmpty())
        p.setClipRegion(QRegion(rect()) - QRegion(labelRect()));
    QPainterPath outline;
    outline.addRoundedRect(outlineRect(), border.radius, border.radius);
    p.setPen(QPen(now.color, border.width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
    p.setClipping(false);

    if (!m_decoration.label.isEmpty()) {
        const ThemeData &t = ThemeManager::current();
        p.setFont(labelFont());
        p.setPen(error ? t.errorColor : focus ? t.scheme.secondary : t.hintColor);
        p.drawText(labelRect(), Qt::AlignCenter, m_decoration.label);
    }
}

bool AccountInputField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is watched, not consumed, so the line edit still handles its focus change.
    return QWidget::eventFilter(watched, event);
}

bool validateFields(const QList<AccountInputField *> &fields)
{
    bool valid = true;
    // No early exit at the first invalid field, since the later ones would then keep an outdated
    // error state. Null entries are skipped and do not make the form invalid.
    for (AccountInputField *field : fields) {
        if (field && !field->validate())
            valid = false;
    }
    return valid;
}
