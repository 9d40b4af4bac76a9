#pragma once

#include "core/bean/card.h"
#include "core/mvp/mvp.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// What the card form holds when the user saves.
struct CardFormInput
{
    int type = 0;
    QString name;
    QString number;
    QString owner;
    QString remark;
};

// The message of each field whose check failed; null texts for fields that pass.
struct CardFormErrors
{
    QString name;
    QString number;
    QString owner;
    QString remark;

    bool ok() const { return name.isNull() && number.isNull() && owner.isNull() && remark.isNull(); }
};

// The rules of the card form.
namespace CardForm {
inline constexpr int kNameMax = 20;
inline constexpr int kNumberField = 24; // what the number field takes, blanks included
inline constexpr int kNumberMax = 30;
inline constexpr int kOwnerMax = 20;
inline constexpr int kRemarkMax = 100;

// Texts are measured after trimming: name and number are required, holder and remark not.
CardFormErrors check(const CardFormInput &input);
// The card to post: the edited card (keeping its id, user, time and sort) or a new one, with
// the trimmed texts and the number without blanks.
Card build(const CardFormInput &input, const std::optional<Card> &editing);
// The name row: "证券公司" for a securities account, else "银行名称".
QString nameLabel(int type);
QString nameHint(int type);
} // namespace CardForm

// The card form as its presenter sees it.
class SubmitCardView : public IView
{
public:
    // The save has ended; on success the card is on the server and on the device.
    virtual void onSubmitFinished(bool success) = 0;
};

// Posts a card and stores the card the server returns.
class SubmitCardPresenterImpl : public QObject, public IPresenter<SubmitCardView>
{
    Q_OBJECT
public:
    explicit SubmitCardPresenterImpl(SubmitCardView *view, QObject *parent = nullptr);

    // The card is an edit when its id is above 0. On success the returned card is stored and
    // "card.submit" sent (once the write succeeded); the view hears the outcome.
    QCoro::Task<bool> startSubmit(Card card);
};
