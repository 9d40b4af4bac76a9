/*
 * Paints the month's balance, income and spend on a card, over a cover picture or on a plain
 * background. The constructor, setCover and the book events all go through rebuild, which picks
 * the cover address, replaces the picture view if the address has changed, refreshes the texts and
 * places the children. A separate layer above the picture paints the texts by calling back into
 * paintFigures, and the book chip is a child of that layer. In preview mode neither layer nor chip
 * is created, leaving just the picture or the plain card.
 */
#include "ui/home_page/header/main_header_widget.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/config/configs.h"
#include "core/config/user_api_configs.h"
#include "core/currency/currency_helper.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "pennora/build_settings.h"
#include "ui/base/decorations.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/network_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
constexpr int kEdge = 16;         // the top part's distance from the card's edges
constexpr int kStripLeft = 16;    // the bottom line's padding
constexpr int kStripRight = 8;
constexpr int kStripPicture = 8;  // above and below, over a picture
constexpr int kStripPlain = 16;   // above and below, on the plain card
constexpr qreal kValueSize = 22;

// The layer of the texts over the card (above the picture view); its painting is the card's.
class FiguresLayer : public QWidget
{
public:
    using Painter = std::function<void(QPainter &, const QRect &)>;
    // Child widgets are painted over their parent, so texts painted by the header itself would
    // vanish under the picture. This layer is a sibling of the picture instead and can be raised
    // above it.
    FiguresLayer(Painter painter, QWidget *parent) : QWidget(parent), m_painter(std::move(painter))
    {
        setObjectName(QStringLiteral("mainHeaderFigures"));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // rect() starts at 0, 0, so the painter function works in the layer's own coordinates,
        // without the gap above the card.
        m_painter(p, rect());
    }

private:
    Painter m_painter;
};

// The chip naming the current book: 12-point text padded 12 × 6 on a fully rounded shape.
class BookChip : public QPushButton
{
public:
    explicit BookChip(QWidget *parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("mainHeaderBookChip"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(S::a11y_book_entry_button());
    }
    void setOnPicture(bool onPicture)
    {
        m_onPicture = onPicture;
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(chipFont());
        // 24 and 12 are the padding of both sides together: a text of 50 by 15 asks for 74 by 27.
        return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 12);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A light veil over a picture; on the plain card a tint of the text colour, which shows
        // in both looks.
        QColor back = m_onPicture ? QColor(Qt::white) : FontConfigs::getTextColorMain();
        // Out of 255: 51 is 20 percent, 20 is about 8 percent.
        back.setAlpha(m_onPicture ? 51 : 20);
        QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height gives fully round ends; the 24 takes effect only on boxes taller than
        // 48.
        const qreal radius = qMin<qreal>(24, box.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? back.darker(115) : back);
        p.drawRoundedRect(box, radius, radius);
        p.setFont(chipFont());
        p.setPen(m_onPicture ? QColor(Qt::white) : FontConfigs::getTextColorMain());
        // The text is elided to this width because placeChildren may make the chip narrower than
        // its sizeHint.
        const QRect inner = rect().adjusted(12, 0, -12, 0);
        p.drawText(inner, Qt::AlignCenter,
                   QFontMetrics(chipFont()).elidedText(text(), Qt::ElideRight, inner.width()));
    }

private:
    QFont chipFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }
    bool m_onPicture = false;
};

QFont fontOf(const TextStyle &style, const QFont &base)
{
    return style.font(base);
}
} // namespace

MainHeaderWidget::MainHeaderWidget(MonthBillList monthBillList, std::optional<QString> cover, bool preview,
                                   QWidget *parent)
    : QWidget(parent), m_monthBillList(std::move(monthBillList)), m_cover(std::move(cover)), m_preview(preview)
{
    setObjectName(QStringLiteral("mainHeaderWidget"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!m_preview) {
        m_figures = new FiguresLayer([this](QPainter &p, const QRect &card) { paintFigures(p, card); }, this);
        auto *chip = new BookChip(m_figures);
        m_chip = chip;
        // The callback is looked up on each click, so it may be set or replaced after
        // construction, or left empty.
        connect(m_chip, &QPushButton::clicked, this, [this] {
            if (m_onBookChip)
                m_onBookChip();
        });
    }
    // The overlay is handed to the picture as a value and has to be set again; the colours of the
    // card and the texts are read while painting, so a repaint is enough for them.
    onThemeChanged(this, [this] {
        if (m_picture)
            m_picture->setOverlay(FontConfigs::getImageOverlay());
        update();
        if (m_figures)
            m_figures->update();
    });
    // Has to follow the creation of the layer and the chip, which refreshTexts and placeChildren
    // use.
    rebuild();
    startState();
}

MainHeaderWidget::~MainHeaderWidget()
{
    // Pairs with startState at the end of the constructor; at this point the members the event
    // handlers reach still exist.
    endState();
}

BaseState::EventMap MainHeaderWidget::initEventBus()
{
    EventMap events;
    events.emplace_back(QString::fromLatin1(Events::bookSubmit), [this](const QVariant &payload) {
        if (!payload.canConvert<Book>())
            return;
        const Book submitted = payload.value<Book>();
        const std::optional<Book> &current = BookManager::instance().currentBook();
        // The payload only decides whether to act: rebuild reads name and cover from BookManager.
        // A submitted book without an id never counts as the current one.
        if (current && submitted.bookid && current->bookid == submitted.bookid)
            rebuild();
    });
    // The chip and the cover show the current book: they follow every switch.
    events.emplace_back(QString::fromLatin1(Events::bookSwitch), [this](const QVariant &) {
        if (!m_preview)
            rebuild();
    });
    return events;
}

QString MainHeaderWidget::defaultHeaderImage()
{
    return Configs::builtInAddress(QString::fromUtf8(BuildSettings::defaultHeaderImage));
}

bool MainHeaderWidget::isPictureCover(const QString &address)
{
    // An empty address, "-" and "--" all stand for no picture; rebuild then leaves the plain card.
    return !address.isEmpty() && address != QLatin1String("-") && address != QLatin1String("--");
}

QString MainHeaderWidget::coverAddress() const
{
    // The order is the priority: without a login the default picture wins even over a cover from
    // setCover. Next comes the explicit cover, even an empty one, then the user's default if there
    // is no book, and last the book's own.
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
    // From here on this cover takes precedence over the current book's, also after a book switch.
    m_cover = cover;
    rebuild();
}

QString MainHeaderWidget::balanceText() const
{
    return formatMoney(m_monthBillList.getYuE(), {.currencySign = CurrencyHelper::getCommonCurrencySign()});
}

QString MainHeaderWidget::stripText() const
{
    const MoneyFormat format{.currencySign = CurrencyHelper::getCommonCurrencySign()};
    return S::month_income() + QStringLiteral(": ") + formatMoney(m_monthBillList.totalIncome(), format) +
           QStringLiteral("  ") + S::month_spend() + QStringLiteral(": ") +
           formatMoney(m_monthBillList.totalSpend(), format);
}

void MainHeaderWidget::rebuild()
{
    const QString address = coverAddress();
    // An unchanged address keeps the existing view, so a rebuild for a new book name does not load
    // the picture again.
    if (!m_picture || m_picture->address() != address) {
        if (m_picture) {
            // Its load, still running or not, ends with the view.
            m_picture->hide();
            // The view lives on until the event loop deletes it, which is why it is hidden first
            // and the pointer cleared at once.
            m_picture->deleteLater();
            m_picture = nullptr;
        }
        if (isPictureCover(address)) {
            m_picture = new NetworkCoverImage(address, kRadius, this);
            m_picture->setObjectName(QStringLiteral("mainHeaderPicture"));
            m_picture->setOverlay(FontConfigs::getImageOverlay());
            m_picture->setGeometry(cardRect());
            // A child added to a parent that is already visible stays hidden until it is shown.
            m_picture->show();
        }
    }
    // This order matters: the texts depend on whether there is a picture, and the chip's width
    // depends on its new text.
    refreshTexts();
    placeChildren();
    update();
}

void MainHeaderWidget::refreshTexts()
{
    // Has to return before m_chip and m_figures are used, which a preview does not have.
    if (m_preview) {
        setAccessibleName(QString());
        return;
    }
    // The card reads as one element; the chip stays a button of its own.
    setAccessibleName(S::a11y_home_header_image() + QStringLiteral(": ") + S::month_balance() + u' ' +
                      balanceText() + u' ' + stripText());
    const bool login = AccountManager::instance().isLogin();
    if (login) {
        const std::optional<Book> &book = BookManager::instance().currentBook();
        const QString name = book && book->name && !book->name->isEmpty() ? *book->name : S::book_default_name();
        m_chip->setText(name);
    }
    // The constructor makes m_chip a BookChip, so the cast holds.
    static_cast<BookChip *>(m_chip)->setOnPicture(m_picture != nullptr);
    m_chip->setVisible(login);
    // A picture created after the layer is stacked on top of it; raising the layer brings the
    // texts and the chip back above.
    m_figures->raise();
    m_figures->update();
}

void MainHeaderWidget::placeChildren()
{
    const QRect card = cardRect();
    if (m_picture)
        m_picture->setGeometry(card);
    if (!m_figures)
        return;
    m_figures->setGeometry(card);
    const QSize chip = m_chip->sizeHint();
    // The chip gets at most half the card less the edge: on a card 347 wide that is 173 - 16 =
    // 157.
    const int maxWidth = qMax(0, card.width() / 2 - kEdge);
    const int width = qMin(chip.width(), maxWidth);
    // Relative to the layer, which already sits on the card, so the top gap is not added.
    m_chip->setGeometry(card.width() - kEdge - width, kEdge, width, chip.height());
}

QRect MainHeaderWidget::cardRect() const
{
    // The gap belongs to the header but not to the card; qMax keeps the height from going negative
    // when the header is lower than the gap.
    return QRect(0, kTopGap, width(), qMax(0, height() - kTopGap));
}

int MainHeaderWidget::heightForWidth(int width) const
{
    // The ratio describes the card alone, so the gap is added after the division.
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
    placeChildren();
}

void MainHeaderWidget::paintEvent(QPaintEvent *)
{
    // The picture view covers the whole card, so the box is needed only without one.
    if (m_picture)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBox(p, QRectF(cardRect()), buildCardBg({.cornerSize = kRadius}));
}

void MainHeaderWidget::paintFigures(QPainter &p, const QRect &card) const
{
    const bool onPicture = m_picture != nullptr;
    const ThemeData &theme = ThemeManager::current();
    const QColor white(Qt::white);
    const TextStyle hint = buildHintTextStyle(onPicture ? white : QColor());
    const TextStyle body = theme.textTheme.bodyMedium.withColor(onPicture ? white : FontConfigs::getTextColorMain());
    const TextStyle value = body.withSize(kValueSize).withWeight(700);

    // Top left: the balance label over its value, clear of the chip.
    const int chipLeft = m_chip->isVisible() ? m_chip->geometry().left() - 8 : card.width() - kEdge;
    // On a card 347 wide, a chip of 80 starts at 251, so the text ends at 243 and gets 227;
    // without the chip it gets 331 - 16 = 315.
    const int textWidth = qMax(0, chipLeft - kEdge);
    const QFont hintFont = fontOf(hint, font());
    const QFont valueFont = fontOf(value, font());
    const QFontMetrics hintMetrics(hintFont);
    const QFontMetrics valueMetrics(valueFont);
    p.setFont(hintFont);
    p.setPen(hint.color);
    p.drawText(QRect(kEdge, kEdge, textWidth, hintMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               hintMetrics.elidedText(S::month_balance(), Qt::ElideRight, textWidth));
    p.setFont(valueFont);
    p.setPen(value.color);
    p.drawText(QRect(kEdge, kEdge + hintMetrics.height() + 2, textWidth, valueMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, valueMetrics.elidedText(balanceText(), Qt::ElideRight, textWidth));

    // Bottom: income and spend on one line, on a dark band over a picture.
    const QFont stripFont = fontOf(body, font());
    const QFontMetrics stripMetrics(stripFont);
    const int padding = onPicture ? kStripPicture : kStripPlain;
    // A text 20 high makes a strip of 36 over a picture and of 52 on the plain card.
    const int stripHeight = stripMetrics.height() + 2 * padding;
    const QRect strip(0, card.height() - stripHeight, card.width(), stripHeight);
    if (onPicture) {
        QPainterPath band;
        const QRectF r(strip);
        // The upper corners stay square, as the band meets the picture there; the lower two are
        // rounded by the picture's kRadius to follow the card's corners.
        band.moveTo(r.topLeft());
        band.lineTo(r.topRight());
        band.lineTo(r.right(), r.bottom() - kRadius);
        band.quadTo(r.bottomRight(), QPointF(r.right() - kRadius, r.bottom()));
        band.lineTo(r.left() + kRadius, r.bottom());
        band.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - kRadius));
        band.closeSubpath();
        p.fillPath(band, QColor(0, 0, 0, 51));
    }
    // Takes off the same padding that was added to the strip's height, which leaves exactly one
    // text line.
    const QRect line = strip.adjusted(kStripLeft, padding, -kStripRight, -padding);
    p.setFont(stripFont);
    p.setPen(body.color);
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, stripMetrics.elidedText(stripText(), Qt::ElideRight, line.width()));
}
