#include "ui/home_page/header/main_header_widget.h"

#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/account/account_manager.h"
#include "pennora/build_settings.h"
#include "ui/base/decorations.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"

#include <QPainter>

MainHeaderWidget::MainHeaderWidget(MonthBillList monthBillList, std::optional<QString> cover, bool preview,
                                   QWidget *parent)
    : QWidget(parent), m_monthBillList(std::move(monthBillList)), m_cover(std::move(cover)), m_preview(preview)
{
    setObjectName(QStringLiteral("mainHeaderWidget"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    onThemeChanged(this, [this] {
        if (m_picture)
            m_picture->setOverlay(FontConfigs::getImageOverlay());
        update();
    });
    rebuild();
}

QString MainHeaderWidget::defaultHeaderImage()
{
    return QString::fromUtf8(BuildSettings::defaultHeaderImage);
}

bool MainHeaderWidget::isPictureCover(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("-") && address != QLatin1String("--");
}

QString MainHeaderWidget::coverAddress() const
{
    if (!AccountManager::instance().isLogin())
        return defaultHeaderImage();
    if (m_cover)
        return *m_cover;
    const std::optional<Book> &book = BookManager::instance().currentBook();
    if (!book)
        return UserApiConfigs::getDefaultHeaderImage();
    return book->getCover();
}

void MainHeaderWidget::setCover(const QString &cover)
{
    m_cover = cover;
    rebuild();
}

void MainHeaderWidget::rebuild()
{
    const QString address = coverAddress();
    if (m_picture && m_picture->address() == address)
        return;
    if (m_picture) {
        // Its load, still running or not, ends with the view.
        m_picture->hide();
        m_picture->deleteLater();
        m_picture = nullptr;
    }
    if (isPictureCover(address)) {
        m_picture = new NetworkCoverImage(address, kRadius, this);
        m_picture->setObjectName(QStringLiteral("mainHeaderPicture"));
        m_picture->setOverlay(FontConfigs::getImageOverlay());
        m_picture->setGeometry(cardRect());
        m_picture->show();
    }
    update();
}

QRect MainHeaderWidget::cardRect() const
{
    return QRect(0, kTopGap, width(), qMax(0, height() - kTopGap));
}

int MainHeaderWidget::heightForWidth(int width) const
{
    return kTopGap + qRound(width / kRatio);
}

QSize MainHeaderWidget::sizeHint() const
{
    return QSize(347, heightForWidth(347));
}

QSize MainHeaderWidget::minimumSizeHint() const
{
    return QSize(100, heightForWidth(100));
}

void MainHeaderWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_picture)
        m_picture->setGeometry(cardRect());
}

void MainHeaderWidget::paintEvent(QPaintEvent *)
{
    if (m_picture)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(cardRect()), buildCardBg({.cornerSize = kRadius}));
}
