#pragma once

#include "platform/device_info.h"
#include "ui/base/base_state.h"

#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <functional>

class QScrollArea;

// The navigation keys of the side, in the order of its items.
namespace NavKeys {
inline const QString bills = QStringLiteral("bills");
inline const QString assets = QStringLiteral("assets");
inline const QString budgets = QStringLiteral("budgets");
inline const QString baoxiao = QStringLiteral("baoxiao");
inline const QString search = QStringLiteral("search");
inline const QString cards = QStringLiteral("cards");
inline const QString feedback = QStringLiteral("feedback");
inline const QString installRepeat = QStringLiteral("install_repeat");
inline const QString settings = QStringLiteral("settings");
} // namespace NavKeys

// What decides which items the side offers.
struct SideItemContext
{
    QSizeF window;
    bool login = false;
    bool assetOn = true;
    bool baoxiaoOn = false;
    OsKind os = OsKind::Linux;
};

// The keys of the items shown, in order: "bills" and "assets" (accounts switch on) outside a
// mobile screen or in landscape; "budgets" except on macOS with nobody logged in;
// "baoxiao" logged in with the reimbursement switch on; "search" below the desktop width in
// portrait; "cards"; "feedback" on Android and iOS, logged in; "install_repeat" logged in;
// "settings".
QStringList sideItemKeys(const SideItemContext &context);

// The application's navigation: who is logged in, then one item per navigation key. The
// permanent left side of the tablet and desktop arrangements, and the phone home's drawer.
// Outside a mobile screen the selected item is highlighted on a rounded tile; on a mobile
// screen (shorter window side below 500) the tiles stand plain on the drawer surface.
class MainLeftSide : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QString &key)>;

    explicit MainLeftSide(Callback callback = {}, QWidget *parent = nullptr);
    ~MainLeftSide() override;

    void setCallback(Callback callback) { m_callback = std::move(callback); }
    // Asked before another key is selected: it runs proceed when the page shown may be left
    // (after its question, when it holds unsaved changes), else nothing and the item stays.
    using LeaveCheck = std::function<void(std::function<void()> proceed)>;
    void setLeaveCheck(LeaveCheck check) { m_leaveCheck = std::move(check); }
    const QString &selectedKey() const { return m_selected; }
    // The keys of the items shown now.
    const QStringList &itemKeys() const { return m_keys; }
    // The item of a key, or null when it is not shown.
    QWidget *item(const QString &key) const;
    QWidget *header() const { return m_header; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // Whether the side is drawn as on a mobile screen (plain tiles, no highlight).
    bool isMobileLook() const { return m_mobile; }
    // Whether the item of the key is drawn highlighted.
    bool isHighlighted(const QString &key) const;

    // A picked item or a switch event: "feedback" opens the feedback page; the selected item
    // again does nothing outside a mobile screen; otherwise, once the page shown may be left,
    // the key is selected and reported.
    void _onTabIndex(const QString &key);
    // A tap on the header: the login page for nobody logged in, the account page otherwise.
    void _onTabHeader();

protected:
    EventMap initEventBus() override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void rebuildIfChanged();
    void restoreScroll();
    QWidget *buildHeader();
    QWidget *buildItem(const QString &key);
    SideItemContext context() const;

    Callback m_callback;
    LeaveCheck m_leaveCheck;
    QString m_selected;
    QStringList m_keys;
    bool m_mobile = false;
    int m_scrollTop = 0;
    int m_wantedScroll = -1;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_header;
    QList<QPair<QString, QWidget *>> m_items;
};
