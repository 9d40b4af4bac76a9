/*
 * Lets the user choose a new PIN by typing it twice, with digits from on-screen keys or the
 * keyboard. Both sources meet in _onDigit(), which feeds m_entry; the entry decides which step is
 * current and whether the two inputs match. The view holds no state of its own beyond that:
 * _refresh() writes title, error line and dots from the entry after each accepted digit. The
 * finished PIN leaves through the callback.
 */
#include "ui/auth/local_auth_code_set_widget.h"

#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/auth/pin_dots.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

PinCodePanel::PinCodePanel(std::function<void(const QString &)> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("pinCodePanel"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Starting at 0 makes the index in m_keys equal the digit, which the placement below uses.
    for (int d = 0; d <= 9; ++d) {
        const QString digit = QString::number(d);
        auto *key = new PNButtonBase;
        key->setObjectName(QStringLiteral("pinCodeKey") + digit);
        key->addLabel(digit, [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodyMedium.withSize(18).withColor(t.hintColor);
        });
        key->setPadding(QMargins(16, 12, 16, 12));
        key->setMinimumButtonSize(QSize(64, 0));
        key->setVeilColor([] { return ThemeManager::current().scheme.secondary; });
        // Without a receiver the key returns before the vibration, so it gives no feedback for a
        // tap that does nothing. The vibration belongs to these on-screen keys; digits from the
        // keyboard reach the entry without it.
        key->setOnPressed([this, digit] {
            if (!m_onTap)
                return;
            vibrate_click();
            m_onTap(digit);
        });
        m_keys << key;
    }
    // The digits 1 to 9 fill three rows: 8 gives row 7 / 3 = 2 and column 7 % 3 = 1, directly
    // above the 0 in row 3.
    for (int d = 1; d <= 9; ++d)
        grid->addWidget(m_keys[d], (d - 1) / 3, (d - 1) % 3, Qt::AlignCenter);
    grid->addWidget(m_keys[0], 3, 1, Qt::AlignCenter);
}

LocalAuthCodeSetWidget::LocalAuthCodeSetWidget(std::function<void(const QString &)> onDone, QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone)),
      m_title(new StyledLabel(S::security_code_step_1(),
                              [] { return ThemeManager::current().textTheme.bodyMedium.withSize(15); })),
      m_error(new StyledLabel(QString(),
                              [] {
                                  const ThemeData &t = ThemeManager::current();
                                  return t.textTheme.bodyMedium.withSize(14).withColor(t.errorColor);
                              })),
      m_dots(new PinDots(PinDots::setterLook(), PinSetEntry::kLength)),
      m_pad(new PinCodePanel([this](const QString &digit) { _onDigit(digit); }))
{
    setObjectName(QStringLiteral("localAuthCodeSetWidget"));
    m_title->setObjectName(QStringLiteral("codeSetTitle"));
    m_error->setObjectName(QStringLiteral("codeSetError"));
    m_dots->setObjectName(QStringLiteral("codeSetDots"));
    m_title->setAlignment(Qt::AlignCenter);
    m_error->setAlignment(Qt::AlignCenter);
    // The error line keeps its height while empty, so nothing moves when it shows.
    m_error->setMinimumHeight(m_error->fontMetrics().height());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(4);
    column->addWidget(m_error);
    column->addSpacing(12);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    setFocusPolicy(Qt::StrongFocus);
}

void LocalAuthCodeSetWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // keyPressEvent() is reached only with the focus, so it is taken at each show where a hardware
    // keyboard is supported.
    if (DeviceUtils::isSupportRawKeyboard())
        setFocus(Qt::OtherFocusReason);
}

void LocalAuthCodeSetWidget::keyPressEvent(QKeyEvent *event)
{
    // Takes a single plain digit and leaves combinations such as Ctrl+1 to the base class, so
    // shortcuts are not swallowed. Shift and the number pad's modifier are not in the mask, so
    // digits typed with them count.
    const QString text = event->text();
    if (DeviceUtils::isSupportRawKeyboard() && text.size() == 1 && text[0] >= u'0' && text[0] <= u'9' &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->accept();
        _onDigit(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void LocalAuthCodeSetWidget::_onDigit(const QString &digit)
{
    // Guards the digit[0] below, which needs at least one character.
    if (digit.size() != 1)
        return;
    const PinSetEntry::Typed typed = m_entry.type(digit[0]);
    if (typed == PinSetEntry::Typed::Ignored)
        return;
    // A mismatch goes on to _refresh() as well, since that is what puts the error text on screen.
    if (typed == PinSetEntry::Typed::Mismatch)
        vibrate_error();
    _refresh();
    // Comes after the redraw, so the dots already show the final state when the receiver gets the
    // PIN.
    if (typed == PinSetEntry::Typed::Done && m_onDone)
        m_onDone(m_entry.pin());
}

// Dots count the input of the current step, so they start over when the entry moves on to the
// repetition.
void LocalAuthCodeSetWidget::_refresh()
{
    m_title->setText(m_entry.step() == 1 ? S::security_code_step_1() : S::security_code_step_2());
    m_error->setText(m_entry.hasError() ? S::security_code_step_error() : QString());
    m_dots->setFilled(int(m_entry.current().size()));
}
