#pragma once

#include "core/bean/card.h"
#include "ui/base/base_state.h"
#include "ui/card/submit/submit_card_presenter.h"

#include <QWidget>

#include <optional>

class PNTextField;
class ProcessButton;
class QLabel;

// The card form: adds a card to the notebook, or edits one. The type row opens a sheet of the
// four types; the name, the number (digits in groups of four), the holder and the remark are
// checked when the user saves. The card goes to the server first; the card the server returns
// is stored and "card.submit" sent, and the form closes. A failed save keeps the input.
class CardSubmit : public QWidget, public BaseState, public SubmitCardView
{
    Q_OBJECT
public:
    explicit CardSubmit(std::optional<Card> card = std::nullopt, QWidget *parent = nullptr);

    const std::optional<Card> &editedCard() const { return m_card; }
    int chosenType() const { return m_type; }
    bool isSaving() const { return m_saving; }

    QWidget *typeRow() const { return m_typeRow; }
    QLabel *typeValue() const { return m_typeValue; }
    QLabel *nameLabel() const { return m_nameLabel; }
    PNTextField *nameField() const { return m_name; }
    PNTextField *numberField() const { return m_number; }
    PNTextField *ownerField() const { return m_owner; }
    PNTextField *remarkField() const { return m_remark; }
    // The message under a field (hidden while it passes).
    QLabel *errorOf(const PNTextField *field) const;
    ProcessButton *saveButton() const { return m_save; }

    // Chooses the type as the type sheet does.
    void setType(int type);

    // SubmitCardView
    void onSubmitFinished(bool success) override;

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void chooseType();
    void fillIn();
    void onSave();
    void showErrors(const CardFormErrors &errors);

    std::optional<Card> m_card;
    int m_type = 0;
    bool m_saving = false;
    SubmitCardPresenterImpl *m_presenter;
    QWidget *m_typeRow = nullptr;
    QLabel *m_typeValue = nullptr;
    QLabel *m_nameLabel = nullptr;
    PNTextField *m_name = nullptr;
    PNTextField *m_number = nullptr;
    PNTextField *m_owner = nullptr;
    PNTextField *m_remark = nullptr;
    QList<QPair<PNTextField *, QLabel *>> m_errors;
    ProcessButton *m_save = nullptr;
};
