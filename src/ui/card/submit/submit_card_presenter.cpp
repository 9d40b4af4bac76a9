/*
 * Checks the form's input, turns it into a card and submits that card. CardForm holds the rules
 * and texts and touches no widget or network; the form calls check first and build only when it
 * passed. startSubmit then sends the card, stores the one the server returned, announces it on the
 * event bus and reports to the view.
 */
#include "ui/card/submit/submit_card_presenter.h"

#include "core/account/account_manager.h"
#include "core/db/card_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/network/api/card_api.h"
#include "core/utils/text_utils.h"
#include "ui/card/card_type.h"

#include <QPointer>

CardFormErrors CardForm::check(const CardFormInput &input)
{
    CardFormErrors errors;
    errors.name =
        validateInput(input.name, QStringLiteral("名称不能为空"), QStringLiteral("名称不能超过20个字符"), kNameMax);
    errors.number =
        validateInput(input.number, QStringLiteral("卡号不能为空"), QStringLiteral("卡号不能超过30个字符"), kNumberMax);
    // Holder and remark are optional, so only a message for excess length is given.
    errors.owner = validateInput(input.owner, QString(), QStringLiteral("持卡人不能超过20个字符"), kOwnerMax);
    errors.remark = validateInput(input.remark, QString(), QStringLiteral("备注不能超过100个字符"), kRemarkMax);
    return errors;
}

Card CardForm::build(const CardFormInput &input, const std::optional<Card> &editing)
{
    // Starting from the edited card keeps what the form does not show, such as its id and sort.
    Card card = editing.value_or(Card());
    card.bank = input.name.trimmed();
    card.cardno = input.number.trimmed().remove(u' ');
    card.owner = input.owner.trimmed();
    card.remark = input.remark.trimmed();
    card.type = input.type;
    return card;
}

QString CardForm::nameLabel(int type)
{
    return type == CardType::kSecurities ? QStringLiteral("证券公司") : QStringLiteral("银行名称");
}

QString CardForm::nameHint(int type)
{
    return type == CardType::kSecurities ? QStringLiteral("输入证券公司名称（比如 招商证券 ）")
                                         : QStringLiteral("输入银行名称（比如 招商银行 ）");
}

SubmitCardPresenterImpl::SubmitCardPresenterImpl(SubmitCardView *view, QObject *parent)
    : QObject(parent), IPresenter<SubmitCardView>(view)
{}

QCoro::Task<bool> SubmitCardPresenterImpl::startSubmit(Card card)
{
    QPointer guard(this);
    const APIResult result = co_await CardAPI::submit(AccountManager::instance().userId(), card);
    const auto *saved = result.dataAs<std::optional<Card>>();
    // Tested from the outside in: the reply's type, then a card in it, then its id. A reply
    // without an id counts as failed.
    const bool success = result.isSuccess() && saved && *saved && (*saved)->id;
    // The server has the card: it is stored also when the form was closed meanwhile. An edited
    // card whose row is missing on the device is stored anew.
    if (success && CardDao().insertOrReplace(**saved))
        eventBus().sendEvent(QString::fromLatin1(Events::cardSubmit));
    // The view hears the server's result even if the local write failed; in that case only the
    // event is missing.
    if (guard && view())
        view()->onSubmitFinished(success);
    co_return success;
}
