/*
 * Makes the chips of the bill entry page and the row that scrolls them sideways. The chips tied to
 * a bill keep a reference to one SubmitBillForm, so the form must outlive them. They listen to its
 * notifiers and either refresh their label, look and visibility or just repaint. A tap goes the
 * other way: clicked gives the haptic click, calls the virtual onTapped and ends in a callback,
 * and what the chip then shows comes back through the form. The book chip alone writes to the form
 * itself. Colours are kept as functions and asked for at each paint, so they follow the theme and
 * the form without being set again.
 */
#include "ui/bill/add_bill_chips.h"

#include "core/bean/bill.h"
#include "core/bill/calculate_panel_state.h"
#include "core/config/user_api_configs.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {
constexpr int kPaddingH = 12;
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;

// Hides the account chip and shows the fee chip, so a type added here changes both at once.
bool isTransferType(int type)
{
    return type == Bill::TRANSFER || type == Bill::CREDIT_REPAY;
}

// Handed to the chips as a function, not as a colour, so that a paint after a theme change gets
// the new value.
QColor cardColor()
{
    return ThemeManager::current().cardColor;
}

QColor bodyColor()
{
    return ThemeManager::current().textTheme.bodyMedium.color;
}
} // namespace

// ---- chip base

AddBillChipBase::AddBillChipBase(QWidget *parent)
    : QAbstractButton(parent), m_surface(cardColor), m_labelColor(bodyColor)
{
    // Tab reaches a chip but a click does not focus it, so a tap leaves the keyboard focus where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Space on a focused chip and a call of click() take this path as well as the mouse. onTapped
    // is resolved when the tap comes, long after the subclass has been built.
    connect(this, &QAbstractButton::clicked, this, [this] {
        vibrate_click();
        onTapped();
    });
}

void AddBillChipBase::setLabel(const QString &label)
{
    // Refreshes often bring the same text again; stopping here spares the row a new layout.
    if (label == text())
        return;
    setText(label);
    updateGeometry();
    update();
}

void AddBillChipBase::setSemanticsLabel(const QString &label)
{
    setAccessibleName(label);
}

void AddBillChipBase::setColors(std::function<QColor()> surface, std::function<QColor()> labelColor, bool bold)
{
    m_surface = std::move(surface);
    m_labelColor = std::move(labelColor);
    // Of the three settings only the weight changes the text's width, so the layout is asked again
    // just when it flips. New colours need no more than a repaint.
    if (bold != m_bold) {
        m_bold = bold;
        updateGeometry();
    }
    update();
}

void AddBillChipBase::setTrailingIcon(const QIcon &icon, const QString &tooltip)
{
    m_trailing = icon;
    m_trailingTooltip = tooltip;
    // A mark coming or going changes the hint by 20 (gap 4 and icon 16), and the fixed size policy
    // makes the layout follow the hint.
    updateGeometry();
    update();
}

void AddBillChipBase::setLeadingIcon(const QIcon &icon, std::function<QColor()> color)
{
    m_leading = icon;
    m_leadingColor = std::move(color);
    updateGeometry();
    update();
}

QColor AddBillChipBase::leadingIconColor() const
{
    // Without a function of its own the icon follows the label's colour, also when setColors
    // changes that later.
    return m_leadingColor ? m_leadingColor() : labelColor();
}

QColor AddBillChipBase::labelColor() const
{
    return m_labelColor ? m_labelColor() : bodyColor();
}

QColor AddBillChipBase::surfaceColor() const
{
    return m_surface ? m_surface() : cardColor();
}

// Both sizeHint and paintEvent take the font from here. If they differed in size or weight, the
// label would be cut or leave a gap.
QFont AddBillChipBase::labelFont() const
{
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(m_bold ? QFont::Bold : QFont::Normal);
    return f;
}

QSize AddBillChipBase::sizeHint() const
{
    // An icon alone gives a square of 32 by 32, which the half-height corner radius turns into a
    // circle.
    if (!m_leading.isNull() && text().isEmpty() && m_trailing.isNull())
        return {kHeight, kHeight};
    const QFontMetrics metrics(labelFont());
    // The cap applies to the text alone, before icons are added. A label 60 wide gives 24 + 61 =
    // 85; one 200 wide gives 24 + 150 = 174, or 194 with a trailing mark, and paintEvent elides
    // what does not fit.
    int width = kPaddingH * 2 + qMin(metrics.horizontalAdvance(text()) + 1, kMaxLabelWidth);
    if (!m_leading.isNull())
        width += kIconSize + kIconGap;
    if (!m_trailing.isNull())
        width += kIconGap + kIconSize;
    return {width, kHeight};
}

// Painting and the tooltip's hit test share this place, so the two cannot drift apart. In a chip
// 100 wide and 32 high the mark sits at x 72, y 8; without a mark the rectangle is null, which
// callers test for.
QRect AddBillChipBase::trailingIconRect() const
{
    if (m_trailing.isNull())
        return {};
    return QRect(width() - kPaddingH - kIconSize, (height() - kIconSize) / 2, kIconSize, kIconSize);
}

void AddBillChipBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel is taken off each side to keep the smoothed edge inside the widget. At a height
    // of 32 the box is 31 high and the radius 15.5, so both ends are half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(surfaceColor());
    p.drawRoundedRect(box, radius, radius);
    // One translucent layer serves hover, focus and press; a press only raises its alpha, from 16
    // to 36 on a dark theme and from 10 to 24 on a light one.
    if (isDown() || underMouse() || hasFocus()) {
        p.setBrush(isDarkTheme() ? QColor(255, 255, 255, isDown() ? 36 : 16) : QColor(0, 0, 0, isDown() ? 24 : 10));
        p.drawRoundedRect(box, radius, radius);
    }
    // A pen paints half its width to each side of the path, so the box shrinks by 0.6 to keep the
    // 1.2 ring inside the surface.
    if (hasFocus()) {
        QPen pen(ThemeManager::current().scheme.secondary);
        pen.setWidthF(1.2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), radius, radius);
    }
    const QColor color = labelColor();
    int left = kPaddingH;
    if (!m_leading.isNull()) {
        // The same condition that makes sizeHint return a square; the two must change together.
        // The icon is then centred at (32 - 16) / 2 = 8.
        const bool alone = text().isEmpty() && m_trailing.isNull();
        const QRect leadRect(alone ? (width() - kIconSize) / 2 : kPaddingH, (height() - kIconSize) / 2, kIconSize,
                             kIconSize);
        p.drawPixmap(leadRect.topLeft(),
                     tintedPixmap(m_leading, leadRect.size(), devicePixelRatioF(), leadingIconColor()));
        // QRect::right() is the last pixel inside, hence the + 1: an icon from 12 ends at 27 and
        // the label starts at 32.
        left = leadRect.right() + 1 + kIconGap;
    }
    const QFont f = labelFont();
    p.setFont(f);
    p.setPen(color);
    const QRect iconRect = trailingIconRect();
    const int right = iconRect.isNull() ? width() - kPaddingH : iconRect.left() - kIconGap;
    const QRect textRect(left, 0, right - left, height());
    // Cut to the width really left between the icons, so that a long label ends in an ellipsis
    // instead of running under the mark.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
    if (!iconRect.isNull())
        p.drawPixmap(iconRect.topLeft(), tintedPixmap(m_trailing, iconRect.size(), devicePixelRatioF(), color));
}

void AddBillChipBase::setChipVisible(bool visible)
{
    m_chipVisible = visible;
    if (parentWidget())
        setVisible(visible);
}

bool AddBillChipBase::event(QEvent *event)
{
    // Qt hides a widget when its parent changes, so the remembered state has to be applied again.
    // A chip taken out of its parent has none and stays hidden.
    if (event->type() == QEvent::ParentChange && parentWidget())
        setVisible(m_chipVisible);
    // The closing mark has a tooltip of its own.
    if (event->type() == QEvent::ToolTip && !m_trailing.isNull()) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The area reaches 4 past the icon on each side and 8 above and below, which is the chip's
        // full height of 32. Elsewhere the event goes on to the chip's own tooltip.
        if (trailingIconRect().adjusted(-4, -8, 4, 8).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_trailingTooltip, this);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

// ---- flag chip

SubmitBillFlagChip::SubmitBillFlagChip(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent)
    : AddBillActionChip(
          {.onTap = std::move(onTap), .semanticsLabel = S::bill_flag_title(), .tooltip = S::bill_flag_title()}, parent),
      m_form(form)
{
    setObjectName(QStringLiteral("submitBillFlagChip"));
    // The colour is worked out from the form at each paint, so the connection below needs only a
    // repaint: with an icon alone, the flag does not change the chip's size.
    setLeadingIcon(PNIcons::flag(), [this] {
        const ThemeData &t = ThemeManager::current();
        return isMarked() ? t.scheme.secondary : t.hintColor;
    });
    connect(&m_form.billFlagNotifier, &ChangeNotifier::changed, this, [this] { update(); });
}

// ---- action and choice chips

AddBillActionChip::AddBillActionChip(Options options, QWidget *parent)
    : AddBillChipBase(parent), m_onTap(std::move(options.onTap))
{
    setLabel(options.label);
    setSemanticsLabel(options.semanticsLabel.isEmpty() ? options.label : options.semanticsLabel);
    setToolTip(options.tooltip);
    if (!options.visible)
        setChipVisible(false);
}

void AddBillActionChip::onTapped()
{
    if (m_onTap) {
        const auto onTap = m_onTap; // the action may replace the chip's
        onTap();
    }
}

AddBillChoiceChip::AddBillChoiceChip(Options options, QWidget *parent)
    : AddBillChipBase(parent), m_onSelected(std::move(options.onSelected))
{
    setLabel(options.label);
    setToolTip(options.tooltip);
    // Both functions look at m_selected when they are called, so setSelected has only to repaint
    // and does not set colours again.
    setColors([this] { return m_selected ? ThemeManager::current().scheme.secondary : cardColor(); },
              [this] { return m_selected ? ThemeManager::current().scheme.onSecondary : bodyColor(); });
    // Must come after setLabel: the spoken text is built from the label, and only setSelected
    // rebuilds it.
    setSelected(options.selected);
    if (!options.visible)
        setChipVisible(false);
}

void AddBillChoiceChip::setSelected(bool selected)
{
    m_selected = selected;
    refreshSemantics();
    update();
}

void AddBillChoiceChip::refreshSemantics()
{
    setSemanticsLabel(label() + u' ' + (m_selected ? S::a11y_switch_on() : S::a11y_switch_not()));
}

void AddBillChoiceChip::onTapped()
{
    if (m_onSelected) {
        // Called from a local copy, which lives on even if the owner drops the chip during the
        // call.
        const auto onSelected = m_onSelected;
        onSelected(!m_selected);
    }
}

// ---- account chip

SubmitBillAssetWidget::SubmitBillAssetWidget(SubmitBillForm &form, bool shown, std::function<void()> onTap,
                                             QWidget *parent)
    : AddBillActionChip({.onTap = std::move(onTap), .tooltip = S::a11_current_asset(), .visible = shown}, parent),
      m_form(form), m_shown(shown)
{
    setObjectName(QStringLiteral("submitBillAssetChip"));
    connect(&form.outAssetProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    connect(&form.billTypeProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    // The connections cover later changes; this call takes over the form's state as it is now. The
    // other chips with a refresh end their constructors the same way.
    refresh();
}

// With several currencies on, an account "Cash" in USD reads "Cash USD"; one without a code of its
// own reads "Cash CNY" when the base currency is CNY. With them off it is "Cash" in both cases.
QString SubmitBillAssetWidget::labelFor(const std::optional<Asset> &asset, bool multiCurrency,
                                        const QString &baseCurrency)
{
    if (!asset)
        return S::asset_none();
    const QString name = asset->name.value_or(QString());
    if (!multiCurrency)
        return name;
    const QString code = asset->ownCurrency().value_or(QString());
    return name + u' ' + (code.isEmpty() ? baseCurrency : code);
}

void SubmitBillAssetWidget::refresh()
{
    const std::optional<Asset> &asset = m_form.outAssetProvider.value();
    setLabel(labelFor(asset, UserApiConfigs::isMultiCurrencyOpen(), UserApiConfigs::getBaseCurrency()));
    // The spoken text names the field first and leaves out the currency code, since the account's
    // name alone would not say what the chip is for.
    setSemanticsLabel(S::a11_current_asset() + u' ' + (asset ? asset->name.value_or(QString()) : S::asset_none()));
    // m_shown is fixed when the chip is made, while the type may change: going to a transfer hides
    // the chip, and going back shows it again if the page shows accounts at all.
    setChipVisible(m_shown && !isTransferType(m_form.billTypeProvider.value()));
}

// ---- book chip

SubmitBillBookWidget::SubmitBillBookWidget(SubmitBillForm &form, std::function<void(QWidget *)> showSheet,
                                           QWidget *parent)
    : AddBillActionChip({.tooltip = S::book()}, parent), m_form(form), m_showSheet(std::move(showSheet))
{
    setObjectName(QStringLiteral("submitBillBookChip"));
    setOnTap([this] { _showChooseBook(); });
    connect(&form.selectBookProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void SubmitBillBookWidget::refresh()
{
    const std::optional<Book> &book = m_form.selectBookProvider.value();
    const QString name = book ? book->name.value_or(QString()) : QString();
    // A book without a name falls back to the general word, as an empty label would leave nothing
    // but padding.
    setLabel(name.isEmpty() ? S::book() : name);
    setSemanticsLabel(S::book() + name);
    setChipVisible(CurrentUser::isLogin() && book.has_value());
}

void SubmitBillBookWidget::_showChooseBook()
{
    const std::optional<Book> &book = m_form.selectBookProvider.value();
    // The chooser can outlive the chip. A QPointer turns null when the chip is deleted, and it is
    // tested only after the sheet was told to close, so a chip lost on the way is noticed too.
    QPointer<SubmitBillBookWidget> self(this);
    // The callback has to exist before the sheet that it closes. It therefore captures a shared
    // slot, which is filled right after the sheet is made and reads null once the sheet is gone.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseBookSheet(
        [self, sheet](const Book &chosen) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->_selectBook(chosen);
        },
        S::title_choose_book(), 1, book ? book->bookid : std::nullopt);
    chooser->setObjectName(QStringLiteral("submitBillBookSheet"));
    *sheet = chooser;
    if (m_showSheet)
        m_showSheet(chooser);
}

void SubmitBillBookWidget::_selectBook(const Book &book)
{
    const std::optional<Book> &current = m_form.selectBookProvider.value();
    // Picking the book already chosen ends here, so the form is not written and nothing that
    // listens to it has to run.
    if (current && current->bookid == book.bookid)
        return;
    // The label is not touched here; it follows through the chip's own connection to
    // selectBookProvider.
    m_form.selectBookProvider.set(book);
}

// ---- reimbursement chip

SubmitBaoXaioWidget::SubmitBaoXaioWidget(SubmitBillForm &form, std::function<void(bool)> onSelected, QWidget *parent)
    : AddBillChoiceChip({.label = S::baoxiao(), .tooltip = S::baoxiao(), .onSelected = std::move(onSelected)}, parent),
      m_form(form), m_offered(CurrentUser::isLogin() && UserApiConfigs::isBaoXiaoOpen())
{
    setObjectName(QStringLiteral("submitBillBaoxiaoChip"));
    connect(&form.billTypeProvider, &ChangeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

void SubmitBaoXaioWidget::refresh()
{
    const int type = m_form.billTypeProvider.value();
    // setSelected does not call onSelected, so following the form cannot loop back into the page's
    // callback.
    setSelected(type == Bill::BAOXIAO);
    // Both types have to count: if BAOXIAO hid the chip, it would vanish as soon as it was
    // selected and could not be switched off.
    setChipVisible(m_offered && (type == Bill::SPEND || type == Bill::BAOXIAO));
}

// ---- fee and coupon chips

FeeChipWidget::FeeChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent)
    : FeeChipWidget(form, false, std::move(onTap), parent)
{}

// Does the work for both kinds of chip. m_coupon picks the name, the providers read, the colour
// and the rule for showing, and stays the same for the chip's life.
FeeChipWidget::FeeChipWidget(SubmitBillForm &form, bool coupon, std::function<void()> onTap, QWidget *parent)
    : AddBillActionChip({.onTap = std::move(onTap), .tooltip = coupon ? S::coupon() : S::fee()}, parent), m_form(form),
      m_coupon(coupon)
{
    setObjectName(coupon ? QStringLiteral("submitBillCouponChip") : QStringLiteral("submitBillFeeChip"));
    // A chip hears the other kind's state and value as well; such a refresh only repeats the
    // result it already had.
    for (ChangeNotifier *n : std::initializer_list<ChangeNotifier *>{&form.billTypeProvider, &form.feeCheckProvider,
                                                                     &form.couponCheckProvider, &form.feeValueProvider,
                                                                     &form.couponValueProvider})
        connect(n, &ChangeNotifier::changed, this, [this] { refresh(); });
    onThemeChanged(this, [this] { update(); });
    refresh();
}

QString FeeChipWidget::closedLabel(const QString &name, const QString &valueText)
{
    const double value = CalculatePanelState::calculateValue(valueText);
    // Written as a negated test so that NaN is caught together with zero and negative values;
    // value <= 0 would let NaN through into the label.
    if (!(value > 0))
        return name;
    MoneyFormat f;
    f.withThousands = false;
    return name + u'(' + formatMoney(value, f) + u')';
}

void FeeChipWidget::refresh()
{
    const int type = m_form.billTypeProvider.value();
    const bool open = m_coupon ? m_form.couponCheckProvider.value() : m_form.feeCheckProvider.value();
    const QString name = m_coupon ? S::coupon() : S::fee();
    const int colorType = m_coupon ? Bill::INCOME : Bill::SPEND;
    if (open) {
        setLabel(name);
        // These functions are called at later paints, long after this method has returned, so they
        // capture the type by value.
        setColors([colorType] { return withOpacity(getBillColor(colorType), 0.2); },
                  [colorType] { return getBillColor(colorType); }, true);
        setTrailingIcon(PNIcons::check(), m_coupon ? S::coupon_panel_close_tips() : S::transfee_panel_close_tips());
    } else {
        setLabel(closedLabel(name, m_coupon ? m_form.couponValueProvider.value() : m_form.feeValueProvider.value()));
        // Undoes the bold weight, the colours and the mark of the open look. Whatever was left out
        // here would stay behind after closing.
        setColors(cardColor, bodyColor, false);
        setTrailingIcon(QIcon());
    }
    setSemanticsLabel(label());
    // For a transfer both the fee and the coupon chip show, for spending only the coupon chip, for
    // income neither.
    setChipVisible(m_coupon ? type != Bill::INCOME : isTransferType(type));
}

CouponChipWidget::CouponChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent)
    : FeeChipWidget(form, true, std::move(onTap), parent)
{}

// ---- chip row

SubmitBillChipRow::SubmitBillChipRow(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("submitBillChipRow"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content fills the viewport while the chips are few and grows past it when they need more
    // room, which gives the row its scroll range.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("submitBillChipRowContent"));
    m_content->setAutoFillBackground(false);
    // The content also covers the space beside the chips, so a tap there arrives at it and is
    // picked up in eventFilter.
    m_content->installEventFilter(this);
    m_layout = new QHBoxLayout(m_content);
    m_layout->setContentsMargins(m_margin, 6, 2 * m_margin, 6);
    m_layout->setSpacing(m_margin);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWidget(m_content);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
}

void SubmitBillChipRow::appendChip(QWidget *chip)
{
    // A chip made without a parent is moved onto the content here, which raises ParentChange and
    // lets AddBillChipBase::event apply the stored visibility.
    m_layout->addWidget(chip, 0, Qt::AlignVCenter);
    m_chips << chip;
}

void SubmitBillChipRow::removeChip(QWidget *chip)
{
    // Ends the layout's hold only: the chip is still a child of the content and stays on screen
    // until it is deleted.
    m_layout->removeWidget(chip);
    m_chips.removeAll(chip);
}

void SubmitBillChipRow::setMargin(int margin)
{
    if (margin == m_margin)
        return;
    m_margin = margin;
    // The same figures as in the constructor; the two places must change together.
    m_layout->setContentsMargins(m_margin, 6, 2 * m_margin, 6);
    m_layout->setSpacing(m_margin);
}

QSize SubmitBillChipRow::sizeHint() const
{
    // The 12 stands for the layout's margins of 6 above and 6 below, giving 32 + 12 = 44; a change
    // to those margins has to be made here too.
    return {QScrollArea::sizeHint().width(), AddBillChipBase::kHeight + 12};
}

void SubmitBillChipRow::scrollChipIntoView(QWidget *chip, bool opening)
{
    // The geometry below is read in the content's coordinates, so a chip with another parent would
    // give a meaningless position.
    if (!chip || !chip->isVisible() || chip->parentWidget() != m_content)
        return;
    QScrollBar *bar = horizontalScrollBar();
    // An opening chip is about to grow by its closing mark: 28 more.
    const int right = chip->geometry().right() + 1 + (opening ? 28 : 0);
    // The viewport's right edge in content coordinates. A viewport 300 wide scrolled by 40 ends at
    // 340; an opening chip that ends at 350 needs 378, so the row scrolls by 38, to 78.
    const int visibleRight = viewport()->width() + bar->value();
    if (right <= visibleRight)
        return;
    // Not limited to the row's present end: the row grows with the opening chip while it scrolls.
    const int target = bar->value() + right - visibleRight;
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setDuration(200);
        // Fast out, slow in.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
        m_scroll->setEasingCurve(curve);
        // The scroll bar clamps each value to the range it has at that moment, so a target beyond
        // the present end does no harm and is reached as the range grows.
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { horizontalScrollBar()->setValue(value.toInt()); });
    }
    // A scroll still running is dropped, and the new one starts from where the bar stands now,
    // without a jump.
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

bool SubmitBillChipRow::eventFilter(QObject *watched, QEvent *event)
{
    // A tap on the row's free space.
    if (watched == m_content && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && m_onFreeTap)
            m_onFreeTap();
    }
    // The base class has to see the event as well: QScrollArea watches its widget through this
    // same filter and updates the scroll range when the widget is resized.
    return QScrollArea::eventFilter(watched, event);
}

void SubmitBillChipRow::wheelEvent(QWheelEvent *event)
{
    // A vertical wheel moves the row sideways.
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    // A wheel notch of 120 moves the row by 60. Turning down gives a negative step, so the value
    // rises and later chips come into view.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    // Accepted even when the row is at its end, so the wheel does not go on to a parent that
    // scrolls.
    event->accept();
}
