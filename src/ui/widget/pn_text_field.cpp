/*
 * A plain-text field that grows with its content and passes each edit through a chain of
 * formatters. m_lastValue holds the last accepted text and caret, which the formatters get as the
 * old value. m_applying is set while the field changes its own text, so those changes don't count
 * as user edits. The height follows the wrapped line count within the line range, and Enter
 * submits.
 */
#include "ui/widget/pn_text_field.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>

PNTextField::PNTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    setProperty("pnField", QStringLiteral("underline"));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    setKeyboardType(KeyboardType::MultilineText);
    connect(this, &QPlainTextEdit::textChanged, this, &PNTextField::onTextChanged);
    // The rules see where the caret was before an edit, also after the user moved it.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // The caret signal can come before textChanged during an edit. The text then already
        // differs from m_lastValue, and the comparison keeps the caret from before the edit.
        if (!m_applying && toPlainText() == m_lastValue.text)
            m_lastValue.cursor = textCursor().position();
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PNTextField::updateHeight);
    updateHeight();
}

void PNTextField::setText(const QString &text)
{
    // Mutes onTextChanged, so the text skips the formatters and edited isn't emitted; m_lastValue
    // is therefore set by hand.
    m_applying = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    m_lastValue = {text, int(text.size())};
    m_applying = false;
}

void PNTextField::setLineRange(int minLines, int maxLines)
{
    // Bad ranges are raised to fit: (0, 0) becomes 1 to 1, and (3, 1) becomes 3 to 3.
    m_minLines = qMax(1, minLines);
    m_maxLines = qMax(m_minLines, maxLines);
    updateHeight();
}

void PNTextField::setKeyboardType(KeyboardType type)
{
    switch (type) {
    case KeyboardType::MultilineText:
        setInputMethodHints(Qt::ImhMultiLine);
        break;
    case KeyboardType::Text:
        setInputMethodHints(Qt::ImhNone);
        break;
    case KeyboardType::Number:
        setInputMethodHints(Qt::ImhDigitsOnly);
        break;
    case KeyboardType::Decimal:
    case KeyboardType::SignedDecimal:
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        break;
    }
}

void PNTextField::setInputFormatters(TextInputFormatters formatters)
{
    m_formatters = std::move(formatters);
    // The present text isn't reformatted; it becomes the old value for the next edit.
    m_lastValue = {toPlainText(), textCursor().position()};
}

void PNTextField::onTextChanged()
{
    if (m_applying)
        return;
    const TextEditingValue typed{toPlainText(), textCursor().position()};
    TextEditingValue kept = typed;
    // Each formatter gets the same old value but the result of the one before it, so their order
    // matters.
    for (const auto &formatter : m_formatters) {
        if (formatter)
            kept = formatter->formatEditUpdate(m_lastValue, kept);
    }
    if (kept.text != typed.text) {
        m_applying = true;
        setPlainText(kept.text);
        QTextCursor cursor = textCursor();
        // A negative caret means the end, and one past the end is pulled back: for "12", both -1
        // and 5 give 2.
        const int position = kept.cursor < 0 ? int(kept.text.size()) : qMin(kept.cursor, int(kept.text.size()));
        cursor.setPosition(position);
        setTextCursor(cursor);
        m_applying = false;
    }
    // A rejected edit is not reported: if "12x" is cut back to "12", the text equals the last
    // value.
    const bool changed = kept.text != m_lastValue.text;
    m_lastValue = {kept.text, textCursor().position()};
    if (changed)
        Q_EMIT edited(kept.text);
}

void PNTextField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        // No line break is typed, whatever the modifiers; long text still wraps.
        Q_EMIT submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PNTextField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

int PNTextField::visibleLines() const
{
    // The plain-text layout measures its height in lines, wrapped lines included.
    const int lines = qRound(document()->documentLayout()->documentSize().height());
    return qBound(m_minLines, lines, m_maxLines);
}

QSize PNTextField::sizeHint() const
{
    const int lineHeight = fontMetrics().lineSpacing();
    // The contents margins hold the frame and any padding of the style sheet.
    const int margins =
        2 * int(document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom() + 2;
    return QSize(200, visibleLines() * lineHeight + margins);
}

void PNTextField::updateHeight()
{
    const int h = sizeHint().height();
    // The check ends the loop in which setFixedHeight triggers resizeEvent, which calls this
    // again.
    if (h != height() || minimumHeight() != h)
        setFixedHeight(h);
}
