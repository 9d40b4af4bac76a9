/*
 * Takes a server address, looks at the server where that is needed, and switches to it. _use
 * starts each attempt afresh and ends in _choose, in an error message, or in a fingerprint that
 * waits for _trust. The waiting address and fingerprint are held as a pair in m_pending and
 * m_fingerprint, and _trust pins exactly that pair. The default link, _use and _trust all switch
 * through _choose, which closes the sheet once the switch has succeeded.
 */
#include "ui/account/server_address_sheet.h"

#include "core/account/server_switch.h"
#include "core/config/server_address.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/account/account_widgets.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/account_input_field.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_buttons.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Turns normalize into a field validator, for which an empty string means that the text is
// accepted.
QString addressError(const QString &text)
{
    QString message;
    if (ServerAddress::normalize(text, &message))
        return QString();
    return message;
}
} // namespace

ServerAddressSheet::ServerAddressSheet(QWidget *parent)
    : QWidget(parent),
      m_address(new AccountInputField({.label = QStringLiteral("服务器地址"),
                                       .hint = QStringLiteral("https://books.example.org:8443/"),
                                       .validator = &addressError})),
      m_message(new QLabel), m_use(new ProcessButton(QStringLiteral("使用"), [this] { _use(); })),
      m_trust(new ProcessButton(QStringLiteral("信任此证书并使用"), [this] { _trust(); })),
      m_default(new PNTextLinkButton(QStringLiteral("恢复默认服务器"), [this] { _choose(ServerAddress::builtIn()); })),
      m_close(new PNSecondaryButton({.text = S::common_close(), .onPressed = [this] { closeRoute(this); }}))
{
    setObjectName(QStringLiteral("serverAddressSheet"));
    m_address->setObjectName(QStringLiteral("serverAddressField"));
    m_message->setObjectName(QStringLiteral("serverAddressMessage"));
    m_use->setObjectName(QStringLiteral("serverAddressUse"));
    m_trust->setObjectName(QStringLiteral("serverAddressTrust"));
    m_default->setObjectName(QStringLiteral("serverAddressDefault"));
    m_close->setObjectName(QStringLiteral("serverAddressClose"));
    m_close->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_close->setMinimumButtonSize(QSize(0, 36));
    m_address->setText(ServerAddress::current());
    // Plain text shows failure texts as they are, without reading markup in them. The label can be
    // selected so that a fingerprint can be copied for comparison.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
    m_trust->hide();
    // Set once is enough, because a successful switch closes the sheet.
    m_default->setVisible(!ServerAddress::isBuiltIn());
    connect(m_address, &AccountInputField::submitted, this, [this] { _use(); });

    // The fingerprint and messages make it tall: it scrolls in a small window.
    auto *body = new QWidget;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ContentScrollArea(body));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("服务器"));
    title->setObjectName(QStringLiteral("pnSheetTitle"));
    applyTextStyle(title, [] { return ThemeManager::current().textTheme.titleMedium; });
    column->addWidget(title);
    auto *note = new QLabel(QStringLiteral("其他设备上的服务器须使用 https。更换服务器后，各服务器的数据分开保存。"));
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    applyTextStyle(note, [] { return ThemeManager::current().textTheme.bodySmall; });
    column->addWidget(note);
    column->addWidget(m_address);
    column->addWidget(m_message);
    column->addWidget(m_use);
    column->addWidget(m_trust);
    column->addWidget(m_default, 0, Qt::AlignHCenter);
    column->addWidget(m_close);
}

bool ServerAddressSheet::focusNextPrevChild(bool next)
{
    // The controls top to bottom; past the last comes the first again, never the page under
    // the sheet, which takes no keys while the sheet is open.
    QList<QWidget *> controls;
    // The list follows the layout from top to bottom. Hidden and disabled controls drop out, so
    // the trust button takes part only while a fingerprint waits.
    for (QWidget *control : std::initializer_list<QWidget *>{m_address, m_use, m_trust, m_default, m_close})
        if (control->isVisible() && control->isEnabled())
            controls << control;
    const QWidget *focused = QApplication::focusWidget();
    qsizetype at = -1;
    // The focus may be on a child inside a control, such as an editor within the address field, so
    // ancestors count as well.
    for (qsizetype i = 0; i < controls.size(); ++i)
        if (focused && (focused == controls[i] || controls[i]->isAncestorOf(focused)))
            at = i;
    // With the focus outside these controls there is no place to count from, and Qt's own order
    // applies.
    if (controls.isEmpty() || at < 0)
        return QWidget::focusNextPrevChild(next);
    // Going back adds size - 1 instead of subtracting 1, so the sum is never negative. With 3
    // controls, forward from 2 gives 3 % 3 = 0, and back from 0 gives 2 % 3 = 2.
    const qsizetype to = (at + (next ? 1 : controls.size() - 1)) % controls.size();
    controls[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QString ServerAddressSheet::message() const
{
    // isVisible is also false while the sheet itself is not shown, so the result is empty then
    // too.
    return m_message->isVisible() ? m_message->text() : QString();
}

void ServerAddressSheet::showMessage(const QString &text, bool error)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    // error is captured by value, so the style function can be kept and called after showMessage
    // has returned.
    applyTextStyle(m_message, [error] {
        const TextStyle style = ThemeManager::current().textTheme.bodyMedium;
        return error ? style.withColor(ThemeManager::current().errorColor) : style;
    });
}

QCoro::Task<> ServerAddressSheet::_use()
{
    // Tested before anything is cleared, so a second submit leaves the running look alone.
    if (m_working)
        co_return;
    // What an earlier look found is dropped first. Otherwise the trust button could still pin a
    // former address while another one is being tried.
    m_trust->hide();
    m_pending.clear();
    m_fingerprint.clear();
    showMessage(QString(), false);
    if (!m_address->validate())
        co_return;
    // The dereference relies on validate, which runs addressError and so passes only text that
    // normalize accepts.
    const QString address = *ServerAddress::normalize(m_address->text());
    // Without https there is no certificate to look at, so the probe and the pinning are skipped.
    if (QUrl(address).scheme() != u"https") {
        // This machine's server proves itself at every call (the key file only its user reads).
        _choose(address);
        co_return;
    }
    m_working = true;
    m_use->setLoading(true);
    QPointer guard(this);
    const ServerProbe probe = co_await ServerProbe::look(QUrl(address), kProbeTimeoutMs);
    if (!guard)
        co_return;
    // Reset before the outcomes are told apart, so each return below leaves the sheet ready for
    // another try.
    m_working = false;
    m_use->setLoading(false);
    // The order of the tests matters: the certificate says something only once the server was
    // reached, and pinning is offered only where the certificate was not accepted already.
    if (!probe.reached) {
        showMessage(QStringLiteral("无法连接服务器：%1").arg(probe.failure), true);
        co_return;
    }
    if (probe.trusted()) {
        _choose(address);
        co_return;
    }
    if (!probe.mayBePinned()) {
        // The error list may be empty, and first() must not be called on an empty list; the
        // message then goes without a reason.
        showMessage(QStringLiteral("服务器证书无效：%1")
                        .arg(probe.errors.isEmpty() ? QString() : probe.errors.first().errorString()),
                    true);
        co_return;
    }
    // The address that was looked at is kept, so editing the field afterwards does not change what
    // the trust button pins.
    m_pending = address;
    m_fingerprint = ServerTrust::fingerprint(probe.certificate);
    const QString lead = probe.verdict == ServerTrust::Verdict::Changed
                             ? QStringLiteral("此地址的证书已变化，与您之前信任的不同。只有确认服务器确已更换证书时才信任它。")
                             : QStringLiteral("此服务器的证书不由系统信任的机构签发。请与服务器上显示的指纹核对，一致时再信任它。");
    // A changed certificate is shown in the error colour, an unknown one in the normal colour.
    showMessage(lead + QStringLiteral("\nSHA-256 指纹：\n") + m_fingerprint, probe.verdict == ServerTrust::Verdict::Changed);
    m_trust->show();
}

void ServerAddressSheet::_trust()
{
    // Nothing happens unless a look has left both values. _use clears them at its start, so a
    // press during a new look has no effect.
    if (m_pending.isEmpty() || m_fingerprint.isEmpty())
        return;
    // The pin is stored before the switch, so it is on record by the time the server changes.
    ServerAddress::pin(ServerAddress::pinKey(m_pending), m_fingerprint);
    _choose(m_pending);
}

void ServerAddressSheet::_choose(const QString &address)
{
    // A refused switch leaves the sheet open with the reason, and the user can try again after
    // logging out.
    if (!switchServer(address)) {
        showMessage(QStringLiteral("请先退出登录再更换服务器"), true);
        return;
    }
    // The address is read back after the switch, so the toast names the one now in force.
    toast(QStringLiteral("已使用服务器 %1").arg(ServerAddress::current()));
    closeRoute(this);
}
