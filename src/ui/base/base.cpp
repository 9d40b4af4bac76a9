#include "ui/base/base.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "platform/device_info.h"
#include "ui/base/decorations.h"
#include "ui/base/dialog_card.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/base/sheet_geometry.h"
#include "ui/common/url_utils.h"
#include "ui/theme/theme_manager.h"

#include <QAbstractScrollArea>
#include <QDebug>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
WebViewPageFactory &webViewPageFactory()
{
    static WebViewPageFactory factory;
    return factory;
}

QRect roundRect(const QRectF &r)
{
    return QRect(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

// The bottom sheet's card: the theme's card colour, the top corners rounded.
class SheetFrame : public QWidget
{
public:
    explicit SheetFrame(QWidget *content)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(content);
    }

protected:
    // Enter that no widget of the sheet took clicks the sheet's confirm button.
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (QAbstractButton *confirm = confirmButtonIn(this)) {
                event->accept();
                if (!event->isAutoRepeat())
                    confirm->click();
                return;
            }
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const CornerRadii corners = buildRoundCorner({.onlyTop = true, .size = SheetGeometry::kCornerRadius});
        p.fillPath(roundedPath(rect(), corners), ThemeManager::current().cardColor);
    }
};
} // namespace

void gotoPage(const QWidget *context, QWidget *page)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) {
        qWarning() << "========= gotoPage without a navigator";
        delete page;
        return;
    }
    navigator->push(page);
}

RouteHandle showSheet(const QWidget *context, QWidget *content, SheetOptions options)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator || !content) {
        qWarning() << "========= showSheet without a navigator or content";
        delete content;
        return {};
    }
    const QSizeF window = navigator->size();
    if (SheetGeometry::presentation(window, options.compatForPC, DeviceUtils::isPCDevice()) ==
        SheetGeometry::Presentation::CentredDialog) {
        PNDialogReact::Options dialog;
        dialog.child = content;
        dialog.contentPadding = QMargins(0, 0, 0, 12);
        return showDialogCard(navigator, new PNDialogReact(std::move(dialog)), true, content);
    }
    auto *frame = new SheetFrame(content);
    ModalOptions modal;
    modal.dismissible = true;
    modal.placement = [isFullHeight = options.isFullHeight](const QSize &area, const QWidget *frame) {
        const auto limits = SheetGeometry::limits(area, isFullHeight);
        const int width = qRound(qMin(limits.maxWidth, qreal(area.width())));
        const int contentHeight =
            frame->hasHeightForWidth() ? frame->heightForWidth(width) : frame->sizeHint().height();
        return roundRect(SheetGeometry::rect(area, isFullHeight, contentHeight));
    };
    return navigator->showModal(frame, std::move(modal), content);
}

bool closeRoute(const QWidget *inside)
{
    Route *route = Route::of(inside);
    if (!route)
        return false;
    route->close();
    return true;
}

void setWebViewPage(WebViewPageFactory factory)
{
    webViewPageFactory() = std::move(factory);
}

void openWebPage(const QWidget *context, const QString &title, const QString &address)
{
    if (address.isEmpty() || !isWebAddress(address)) {
        toast(S::not_support());
        return;
    }
    const OsKind os = DeviceInfo::instance().os();
    if ((os == OsKind::Android || os == OsKind::IOS) && webViewPageFactory()) {
        gotoPage(context, webViewPageFactory()(title, address));
        return;
    }
    openUrl(address); // not awaited: the browser takes it from here
}

void commonScrollToTop(QAbstractScrollArea *area)
{
    if (!area || !area->verticalScrollBar())
        return;
    auto *animation = new QPropertyAnimation(area->verticalScrollBar(), "value", area->verticalScrollBar());
    animation->setDuration(1000);
    animation->setEasingCurve(QEasingCurve::OutCirc);
    animation->setEndValue(0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QCoro::Task<bool> isIpad()
{
#ifdef Q_OS_IOS
    co_return QSysInfo::machineHostName().toLower().contains(QLatin1String("ipad"));
#else
    co_return false;
#endif
}

QCoro::Task<int> getIosSystemVersionInt()
{
#ifdef Q_OS_IOS
    co_return parseIosMajorVersion(QSysInfo::productVersion());
#else
    co_return 0;
#endif
}

int parseIosMajorVersion(const QString &version)
{
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    bool ok = false;
    const int major = version.left(dot).toInt(&ok);
    if (!ok) {
        qWarning().noquote() << "========= unreadable system version:" << version;
        return 0;
    }
    return major;
}
