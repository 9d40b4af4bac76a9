#pragma once

#include "ui/base/decorations.h"
#include "ui/widget/pn_text_field.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

struct AccountInputFieldOptions
{
    QString label;
    QString hint;
    KeyboardType keyboard = KeyboardType::Text;
    // Hidden text, no autocorrection and no suggestions.
    bool obscure = false;
    // Above 0: at most this many characters; longer input is cut.
    int maxLength = -1;
    // The error text of a value, or a null text when it is valid.
    std::function<QString(const QString &)> validator;
};

// A field of the account forms (login, registration, passwords): a one-line field in the
// outline of buildAccountInputDecoration with its label set into the top line and the hint
// inside, an optional view at its end inside the outline, and under it the error text of the
// last validation that failed. It is checked only when asked (validate()).
class AccountInputField : public QWidget
{
    Q_OBJECT
public:
    explicit AccountInputField(AccountInputFieldOptions options, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString &text);
    QString label() const { return m_decoration.label; }

    // Puts the view at the end of the field, inside the outline (a button as a rule).
    void setTrailing(QWidget *view);

    // Runs the validator and shows its error under the field (or hides it). True when valid.
    bool validate();
    // The error shown; null when none.
    QString errorText() const;
    bool hasError() const { return !errorText().isNull(); }

    void focusField();

Q_SIGNALS:
    // Enter was pressed in the field (the keyboard's "next" or "done").
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setError(const QString &error);
    // The outline of the field within the widget.
    QRectF outlineRect() const;
    QRect labelRect() const;
    QFont labelFont() const;

    AccountInputFieldOptions m_options;
    InputDecoration m_decoration;
    QLineEdit *m_edit;
    QWidget *m_box;
    QHBoxLayout *m_row;
    QLabel *m_error;
    QWidget *m_trailing = nullptr;
};

// Validates every field (each shows its own error), as a form does. True when all are valid.
bool validateFields(const QList<AccountInputField *> &fields);
