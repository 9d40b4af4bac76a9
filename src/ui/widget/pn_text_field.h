#pragma once

#include "ui/widget/text_input_formatter.h"

#include <QPlainTextEdit>

// The kind of text a field asks for; input methods get the matching hints.
enum class KeyboardType { MultilineText, Text, Number, Decimal, SignedDecimal };

// A text field drawn as an underline that grows from one line up to six, submits on Enter
// and applies its input rules on every edit.
class PNTextField : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PNTextField(QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    // Sets the text without running the input rules (they judge the user's edits).
    void setText(const QString &text);

    void setHint(const QString &hint) { setPlaceholderText(hint); }
    void setLineRange(int minLines, int maxLines);
    void setKeyboardType(KeyboardType type);
    void setInputFormatters(TextInputFormatters formatters);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // Enter was pressed (the keyboard's "done").
    void submitted();
    // The user changed the text; it is given as the input rules kept it. setText does not
    // count, nor an edit the rules refused.
    void edited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTextChanged();
    int visibleLines() const;
    void updateHeight();

    TextInputFormatters m_formatters;
    TextEditingValue m_lastValue;
    bool m_applying = false;
    int m_minLines = 1;
    int m_maxLines = 6;
};
