/*
 * Shows the base currency row with its guide line and carries a change of currency through. A tap
 * opens the currency sheet, _switchBase drops a choice that changes nothing and asks for
 * confirmation, and doChangeBaseCurrency sends the new code to the server. After a successful
 * reply the local setting, the shared notifier and two refresh events follow in that order; the
 * notifier is what updates the code shown here. The sheet and dialog callbacks can run after the
 * widget has gone, so they hold it through a QPointer.
 */
#include "ui/currency/base_currency_widget.h"

#include "core/bean/currency.h"
#include "core/bean/json_map.h"
#include "core/config/user_api_configs.h"
#include "core/config/vibrate.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/network/api/user_api.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/currency/base_currency_provider.h"
#include "ui/currency/currency_list_sheets.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

// Tells a tap from a hold with a single-shot timer started by the press. If the 500 ms pass first,
// longPressed is sent while the button is still down and the later release sends no tapped; a
// release after 200 ms stops the timer and sends tapped.
PressableLabel::PressableLabel(const QString &text, QWidget *parent) : QLabel(text, parent), m_hold(new QTimer(this))
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    m_hold->setSingleShot(true);
    m_hold->setInterval(500);
    connect(m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        Q_EMIT longPressed();
    });
}

void PressableLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    m_held = false;
    m_hold->start();
    // Accepting keeps the press from travelling on to the parent and makes this label receive the
    // matching release.
    event->accept();
}

void PressableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // Copied before the reset below, since the decision about tapped comes after it.
    const bool wasHeld = m_held;
    m_hold->stop();
    m_held = false;
    event->accept();
    // Releasing outside the label cancels the tap.
    if (!wasHeld && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

namespace {
// Used by both the guide row's margins and guideLineHeight, so the measured height matches the
// layout.
constexpr int kGuidePaddingV = 8;

// "What is base currency" in the small accent style.
PressableLabel *buildGuideLabel()
{
    auto *guide = new PressableLabel(S::currency_base_guide());
    applyTextStyle(guide, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodySmall.withColor(t.scheme.secondary);
    });
    return guide;
}
} // namespace

BaseCurrencyWidget::BaseCurrencyWidget(std::optional<ShapeBorder> shape, bool inside, QWidget *parent)
    : QWidget(parent), m_inside(inside)
{
    setObjectName(QStringLiteral("baseCurrencyWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(8, 0, 0, 0);
    trailingRow->setSpacing(2);
    m_code = new StyledLabel(QString(), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withWeight(700).withColor(t.scheme.secondary);
    });
    m_code->setObjectName(QStringLiteral("baseCurrencyCode"));
    trailingRow->addWidget(m_code);
    trailingRow->addWidget(new ArrowIndicator(ThemeManager::current().scheme.secondary));

    auto *title = new StyledLabel(S::currency_base(), [inside] {
        const TextStyle body = ThemeManager::current().textTheme.bodyMedium;
        return inside ? body.withWeight(700) : body;
    });
    title->setObjectName(QStringLiteral("baseCurrencyTitle"));
    // Inside another panel the row has no icon, and its title is bold instead.
    QWidget *leading = nullptr;
    if (!inside) {
        leading = new PNIconView(PNIcons::asset(QStringLiteral("assets/settings/setting_currency_base.svg")), 24);
        leading->setObjectName(QStringLiteral("baseCurrencyIcon"));
    }
    m_tile = new PNListTile({.leading = leading,
                             .subtitle = S::currency_base_hint(),
                             .trailing = trailing,
                             .titleWidget = title,
                             .shape = shape.value_or(buildOptionBg()),
                             .onTap = [this] { _chooseBase(); }});
    m_tile->setObjectName(QStringLiteral("baseCurrencyTile"));
    column->addWidget(m_tile);

    m_guide = buildGuideLabel();
    m_guide->setObjectName(QStringLiteral("baseCurrencyGuide"));
    connect(m_guide, &PressableLabel::tapped, this, [this] { _showBaseCurrencyTips(); });
    connect(m_guide, &PressableLabel::longPressed, this, [this] {
        vibrate_click();
        _showBaseCurrencyTips();
    });
    auto *guideRow = new QHBoxLayout;
    guideRow->setContentsMargins(16, kGuidePaddingV, 16, kGuidePaddingV);
    guideRow->addWidget(m_guide);
    guideRow->addStretch(1);
    column->addLayout(guideRow);

    // Last, because it writes into m_code, which must exist by now.
    refreshCode();
}

// Measures a throwaway label from the same builder as the real one and adds the padding above and
// below: a label 18 high gives 18 + 2 * 8 = 34. The label has no parent, so the unique_ptr deletes
// it.
int BaseCurrencyWidget::guideLineHeight()
{
    const std::unique_ptr<PressableLabel> label(buildGuideLabel());
    return label->sizeHint().height() + 2 * kGuidePaddingV;
}

void BaseCurrencyWidget::refreshCode()
{
    // The observable of whoever is logged in when the row is made; the connection ends with
    // this widget.
    StringValueNotifier &provider = baseCurrencyProvider();
    // The signal reports later changes only, so the present value is set by hand first.
    m_code->setText(provider.value());
    connect(&provider, &ChangeNotifier::changed, this, [this, p = QPointer<StringValueNotifier>(&provider)] {
        if (p)
            m_code->setText(p->value());
    });
}

void BaseCurrencyWidget::_chooseBase()
{
    vibrate_click();
    QPointer<BaseCurrencyWidget> guard(this);
    // The callback needs the sheet it is being passed to, which does not exist yet; it captures
    // this shared holder, filled once the constructor returns. The QPointer inside does not own
    // the sheet and turns null when the sheet is destroyed.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    *sheet = new ChooseCurrencyListSheet(S::currency_base_choose(), [guard, sheet](const Currency &currency) {
        // The sheet closes before _switchBase runs, so the confirmation does not open on top of
        // it.
        if (*sheet)
            closeRoute(*sheet);
        if (guard)
            guard->_switchBase(currency);
    });
    showSheet(this, *sheet);
}

void BaseCurrencyWidget::_showBaseCurrencyTips()
{
    const QStringList items{S::currency_base_guide_message1(), S::currency_base_guide_message2(),
                            S::currency_base_guide_message3()};
    showSheet(this, new IndexTipsListSheet(
                        S::currency_base(), items,
                        {.confirmText = S::common_i_see(), .onConfirm = [](QWidget *tips) { closeRoute(tips); }}));
}

void BaseCurrencyWidget::_switchBase(const Currency &currency)
{
    // A currency without a symbol becomes empty text and is ignored, as is the current code: with
    // USD set, choosing USD ends here, while EUR goes on to the confirmation.
    const QString code = currency.symbol.value_or(QString());
    if (code.isEmpty() || code == baseCurrencyProvider().value())
        return;
    QPointer<BaseCurrencyWidget> guard(this);
    // Nothing is changed or sent until the user confirms. The callback keeps its own copy of the
    // code, because the currency reference may be gone by then.
    showDialogReact(this, S::common_tips(), S::currency_base_change_tips(),
                    {.confirmCallback =
                         [guard, code] {
                             if (guard)
                                 doChangeBaseCurrency(guard, code);
                         },
                     .confirmText = S::currency_base_change_confirm(),
                     .themeColor = ThemeManager::current().errorColor});
}

// Uses context only before the first co_await, so the widget may be destroyed while the request
// runs. Gives true only when the server accepted the change and the same user is still logged in.
QCoro::Task<bool> doChangeBaseCurrency(const QWidget *context, QString code)
{
    const QString uid = CurrentUser::id();
    // Closing the box by a tap does not stop the request; the handle only learns it is gone.
    const RouteHandle loading = showLoadingDialog(context, true);
    JsonMap changes;
    changes.insert(QStringLiteral("basecur"), code);
    const APIResult result = co_await UserAPI::updateConfig(uid, changes);
    bool changed = false;
    // The reply of another session is not this user's setting.
    if (result.isSuccess() && CurrentUser::id() == uid) {
        // The setting is written before the notifier and the events, so whoever reacts to them and
        // reads it finds the new code.
        UserApiConfigs::updateBaseCurrency(code);
        baseCurrencyProvider(uid).setValue(code);
        eventBus().sendEvent(QString::fromLatin1(Events::assetRefreshLocal));
        eventBus().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
        changed = true;
    }
    // Reached after success, failure and a change of user alike, so the loading box does not stay
    // open.
    loading.close();
    co_return changed;
}
