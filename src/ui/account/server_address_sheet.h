#pragma once

#include "core/network/server_probe.h"

#include <QCoroTask>
#include <QWidget>

class AccountInputField;
class ProcessButton;
class PNSecondaryButton;
class PNTextLinkButton;
class QLabel;

// The login page's "服务器" sheet: the address of the server this installation talks to. "使用"
// checks the address (https, or http only to this machine) and, for https, looks at the
// server's certificate: one the system's authorities vouch for, or the one trusted before for
// that address, is used at once; a self-signed or unknown one shows its SHA-256 fingerprint
// and is used only after "信任此证书" (then pinned for the address). A certificate other than
// the one trusted before is told as a change, with its fingerprint. Choosing a server opens
// its own data (nobody is logged in here) and closes the sheet.
class ServerAddressSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ServerAddressSheet(QWidget *parent = nullptr);

    AccountInputField *addressField() const { return m_address; }
    ProcessButton *useButton() const { return m_use; }
    ProcessButton *trustButton() const { return m_trust; }
    PNTextLinkButton *defaultLink() const { return m_default; }
    // The state or error shown under the field; the fingerprint while one waits for trust.
    QString message() const;
    QString fingerprint() const { return m_fingerprint; }

    // How long a look at a server may take.
    static constexpr int kProbeTimeoutMs = 10000;

protected:
    // Tab and Shift+Tab go round the sheet's own controls, as they are shown.
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<> _use();
    void _trust();
    void _choose(const QString &address);
    void showMessage(const QString &text, bool error);

    AccountInputField *m_address;
    QLabel *m_message;
    ProcessButton *m_use;
    ProcessButton *m_trust;
    PNTextLinkButton *m_default;
    PNSecondaryButton *m_close;
    QString m_pending;     // the address waiting for the user's trust
    QString m_fingerprint; // its certificate's
    bool m_working = false;
};
