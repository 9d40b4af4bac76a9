/*
 * Builds the rows of the bill input area from the shared bill form: the source currency chip, the
 * remark and amount row, and the fee or coupon line that slides over that row. Typed remarks are
 * written to the form, and the widgets redraw when its notifiers report a change, so the form has
 * to outlive them. The input area gives the row and the line the same size and hides the row while
 * a fee or coupon is checked. The slide itself starts when showLine() or hideLine() is called; the
 * check flags alone do not move the line.
 */
#include "ui/bill/submit_bill_rows.h"

#include "core/bean/bill.h"
#include "core/bill/submit_bill_state.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "ui/currency/currency_widgets.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

// ---- currency chip

CurrencyChipWidget::CurrencyChipWidget(SubmitBillForm &form, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("submitBillCurrencyChip"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_chooser = new CurrencyChooseWidget(codeFor(form.currencyValueProvider.value(), UserApiConfigs::getBaseCurrency()),
                                         std::move(onTap), true, this);
    row->addWidget(m_chooser);
    // Both the values and the base currency are read again on every change, so the chip falls back
    // to the base currency once the form holds no source symbol.
    connect(&form.currencyValueProvider, &ChangeNotifier::changed, this, [this] {
        m_chooser->setCode(codeFor(m_form.currencyValueProvider.value(), UserApiConfigs::getBaseCurrency()));
    });
}

// A missing value set, an unset symbol and an empty symbol all count as "no choice" and give the
// base currency. With base "CNY", a source symbol "USD" gives "USD" and an empty one gives "CNY".
QString CurrencyChipWidget::codeFor(const std::optional<CurrencyValues> &values, const QString &baseCurrency)
{
    if (values && values->srcSymbol && !values->srcSymbol->isEmpty())
        return *values->srcSymbol;
    return baseCurrency;
}

// ---- remark and amount

SubmitRemarkAndMoneyWidget::SubmitRemarkAndMoneyWidget(SubmitBillForm &form, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_form(form), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("submitRemarkRow"));
    setMinimumHeight(56);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 0, 12, 0);
    h->setSpacing(0);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("submitRemarkField"));
    m_remark->setPlaceholderText(S::input_bill_remark_hint());
    m_remark->setFrame(false);
    // Filled before textChanged is connected below, so the initial text is not written back to the
    // form.
    m_remark->setText(form.remark.value());
    m_remark->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    if (const std::optional<int> weight = FontConfigs::getFontWeightForSpan()) {
        QFont f = m_remark->font();
        f.setWeight(QFont::Weight(*weight));
        m_remark->setFont(f);
    }
    connect(m_remark, &QLineEdit::textChanged, this, [this](const QString &text) { m_form.remark.set(text, false); });
    // The comparison ends the round trip between field and form. Without it, each keystroke would
    // come back as a setText(), which moves the cursor to the end and drops the selection and undo
    // history.
    connect(&form.remark, &ChangeNotifier::changed, this, [this] {
        if (m_remark->text() != m_form.remark.value())
            m_remark->setText(m_form.remark.value());
    });
    h->addWidget(m_remark, 1);
    h->addSpacing(12);

    m_amount = new QLabel(form.moneyProvider.value(), this);
    m_amount->setObjectName(QStringLiteral("submitAmount"));
    m_amount->setTextFormat(Qt::PlainText);
    QFont f = m_amount->font();
    f.setPixelSize(24);
    m_amount->setFont(f);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // QLabel has no click signal, so taps on the amount are picked up in eventFilter().
    m_amount->installEventFilter(this);
    h->addWidget(m_amount);
    connect(&form.moneyProvider, &ChangeNotifier::changed, this,
            [this] { m_amount->setText(m_form.moneyProvider.value()); });
    connect(&form.billTypeProvider, &ChangeNotifier::changed, this, [this] { refreshColor(); });
    onThemeChanged(this, [this] { refreshColor(); });

    // The setting is read once, at construction: switching multi-currency later neither adds nor
    // removes the chip on an existing row.
    if (UserApiConfigs::isMultiCurrencyOpen()) {
        h->addSpacing(4);
        m_currency = new CurrencyChipWidget(form, m_callbacks.onCurrencyTap, this);
        h->addWidget(m_currency);
    } else {
        h->addSpacing(12);
    }
}

void SubmitRemarkAndMoneyWidget::refreshColor()
{
    const QColor color = getBillColor(m_form.billTypeProvider.value());
    QPalette palette = m_amount->palette();
    palette.setColor(QPalette::WindowText, color);
    m_amount->setPalette(palette);
    m_amount->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

// Runs the amount callback, if one was given, on a left button release over the label. The event
// is then passed on to the base class rather than swallowed, so the label still gets its normal
// handling.
bool SubmitRemarkAndMoneyWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_amount && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_callbacks.onAmountTap)
        m_callbacks.onAmountTap();
    return QWidget::eventFilter(watched, event);
}

// ---- fee or coupon input line

SubmitTransFeeLayout::SubmitTransFeeLayout(SubmitBillState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("submitTransFeeLayout"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 4, 12, 4);
    h->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("submitFeeTitle"));
    applyTextStyle(m_title, [] { return ThemeManager::current().textTheme.bodyMedium.withSize(15).withWeight(700); });
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("submitFeeHint"));
    m_hint->setTextFormat(Qt::PlainText);
    applyTextStyle(m_hint, [] { return FontConfigs::getTextStyleCaptionForSpan(); });
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_hint);
    texts->addStretch(1);
    h->addLayout(texts, 1);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("submitFeeValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(m_value);

    // The animation moves the widget's own position inside its parent, so the line must not be
    // placed in a layout, which would set the position again.
    m_anim = new QPropertyAnimation(this, "pos", this);
    m_anim->setDuration(kSlideMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The line has to stay visible while it slides out, so it is hidden at the end, and only if
    // the last request was to hide. Stopping the animation early does not emit finished.
    connect(m_anim, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            setVisible(false);
    });

    SubmitBillForm &form = state.form();
    // The hint and the value depend on several parts of the form, so a change to any of these
    // notifiers recomputes the whole line.
    for (ChangeNotifier *n : std::initializer_list<ChangeNotifier *>{&form.billTypeProvider, &form.moneyProvider,
                                                                     &form.feeValueProvider, &form.couponValueProvider,
                                                                     &form.feeCheckProvider, &form.couponCheckProvider})
        connect(n, &ChangeNotifier::changed, this, [this] { refresh(); });
    onThemeChanged(this, [this] { refresh(); });
    setVisible(false);
    refresh();
}

// The fee flag alone picks the content: checked means fee texts in the spending colour, anything
// else means coupon texts in the income colour.
void SubmitTransFeeLayout::refresh()
{
    const SubmitBillForm &form = m_state.form();
    const bool fee = form.feeCheckProvider.value();
    m_title->setText(fee ? S::fee() : S::coupon());
    m_hint->setText(m_state.getFeeOrCouponHint());
    m_value->setText(fee ? form.feeValueProvider.value() : form.couponValueProvider.value());
    QFont f = m_value->font();
    f.setPixelSize(24);
    m_value->setFont(f);
    const QColor color = getBillColor(fee ? Bill::SPEND : Bill::INCOME);
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    // Income has no fee or coupon: the line shows nothing.
    const bool income = form.billTypeProvider.value() == Bill::INCOME;
    for (QWidget *w :
         {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_value)})
        w->setVisible(!income);
}

void SubmitTransFeeLayout::showLine()
{
    slide(true);
}

void SubmitTransFeeLayout::hideLine()
{
    slide(false);
}

// Starts the move towards the shown or hidden place; a repeated request for the same state is
// ignored, so it does not restart a running slide.
void SubmitTransFeeLayout::slide(bool in)
{
    if (in == m_shown)
        return;
    m_shown = in;
    // Twice the height puts the line fully below the area: a height of 60 starts it at y = 120.
    // The minimum of 1 keeps some travel before the widget has a height.
    const QPoint below(0, 2 * qMax(height(), 1));
    m_anim->stop();
    if (in) {
        setVisible(true);
        // The row is a sibling, so the line must be on top of it to cover it during the slide.
        raise();
        m_anim->setStartValue(below);
        m_anim->setEndValue(QPoint(0, 0));
    } else {
        // Starting from the current position lets a hide that interrupts a slide in turn around
        // without a jump.
        m_anim->setStartValue(pos());
        m_anim->setEndValue(below);
    }
    m_anim->start();
}

// The opaque background keeps whatever lies behind the line from showing through between its
// labels.
void SubmitTransFeeLayout::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void SubmitTransFeeLayout::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_onTap)
        m_onTap();
    QWidget::mouseReleaseEvent(event);
}

// ---- input area

SubmitInputArea::SubmitInputArea(SubmitBillForm &form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("submitInputArea"));
    // The fixed vertical policy makes a layout use exactly the height from sizeHint().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Takes the two widgets this area sizes by hand. Neither may be null, since both are used here
// without a check, and a second call would connect refresh() again.
void SubmitInputArea::setRows(SubmitRemarkAndMoneyWidget *row, SubmitTransFeeLayout *line)
{
    m_row = row;
    m_line = line;
    line->setVisible(false);
    for (ChangeNotifier *n :
         std::initializer_list<ChangeNotifier *>{&m_form.feeCheckProvider, &m_form.couponCheckProvider})
        connect(n, &ChangeNotifier::changed, this, [this] { refresh(); });
    refresh();
    // The size hint now depends on the rows, so the parent layout has to ask for it again.
    updateGeometry();
}

QSize SubmitInputArea::sizeHint() const
{
    if (!m_row || !m_line)
        return {0, 56};
    // The taller of the two decides, so the height does not change when the line replaces the row.
    // Hints of 48 and 62 give 62; 40 and 50 give the floor of 56.
    const int h = std::max({56, m_row->sizeHint().height(), m_line->sizeHint().height()});
    return {m_row->sizeHint().width(), h};
}

void SubmitInputArea::refresh()
{
    m_row->setVisible(!m_form.feeCheckProvider.value() && !m_form.couponCheckProvider.value());
}

// Stands in for a layout: the row fills the area, and the line takes the same size at its own
// position. A line that is not shown is parked at twice the height, so an area 56 high puts it at
// y = 112, where slide() also begins.
void SubmitInputArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_row || !m_line)
        return;
    m_row->setGeometry(rect());
    // The line keeps its place in the slide; only its size follows.
    const QPoint at = m_line->isShown() ? m_line->pos() : QPoint(0, 2 * height());
    m_line->setGeometry(QRect(at, size()));
}
