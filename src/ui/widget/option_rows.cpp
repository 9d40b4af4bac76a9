/*
 * Builds the rows of forms and lists: each constructor takes an options struct, sets the surface,
 * lays out title and trailing part and, in the tappable rows, hands the tap over. Colours and text
 * styles are mostly passed as functions that read the current theme when called, while insets and
 * margins are read once during construction. Views are created or received without regard to a
 * parent and come to belong to the row through its layout. Only OptionEditItem has work left
 * afterwards: theme changes, the hint, and focus.
 */
#include "ui/widget/option_rows.h"

#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>

namespace {
// Handed to labels as a function, not as a value, so that each call reads the theme current at
// that moment.
TextStyle bodyMedium()
{
    return ThemeManager::current().textTheme.bodyMedium;
}

TextStyle bodySmall()
{
    return ThemeManager::current().textTheme.bodySmall;
}

// A title with an optional second line under it, aligned to the start.
QWidget *titleColumn(QLabel *title, QLabel *subtitle)
{
    // The title comes back bare, so callers must treat the result as a plain widget: it is either
    // the label itself or a box holding both labels.
    if (!subtitle)
        return title;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(title);
    column->addWidget(subtitle);
    return box;
}
} // namespace

int tileInset()
{
    const QMargins &padding = ThemeManager::current().listTilePadding;
    // Paddings of 16 and 24 give 20 on both sides; an odd total loses the half, so 15 and 16 give
    // 15.
    return (padding.left() + padding.right()) / 2;
}

OptionItem::OptionItem(const QString &title, OptionItemOptions options, QWidget *parent) : PNInkWell(parent)
{
    if (options.decoration) {
        // The brush is copied because options ends with the constructor while the surface function
        // lives on. A given decoration thus keeps its colour through theme changes, unlike the
        // card colour below.
        const QBrush fill = options.decoration->fill;
        setSurface([fill] { return fill.color(); }, options.decoration->radii);
    } else {
        setSurface([] { return ThemeManager::current().cardColor; });
        setDividers(0, 0.5);
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    QLabel *titleLabel = new StyledLabel(title, bodyMedium);
    if (!options.subTitle.isEmpty())
        m_subTitle = new StyledLabel(options.subTitle, bodySmall);
    row->addWidget(titleColumn(titleLabel, m_subTitle), 1);
    // An empty label in the hint style stands in when no view is given, so trailing() has a widget
    // to return in that case too.
    m_trailing = options.trailingWidget ? options.trailingWidget
                                        : new StyledLabel(QString(), [] { return buildHintTextStyle(); });
    row->addWidget(m_trailing);
    setOnTap(std::move(options.onTap));
}

OptionEditItem::OptionEditItem(const QString &title, PNTextField *controller, OptionEditItemOptions options,
                               QWidget *parent)
    : PNInkWell(parent), m_field(controller ? controller : new PNTextField), m_focusNode(options.focusNode),
      m_autoFocus(options.autoFocus)
{
    if (options.bgDecoration) {
        const QBrush fill = options.bgDecoration->fill;
        setSurface([fill] { return fill.color(); }, options.bgDecoration->radii);
    } else {
        setSurface([] { return ThemeManager::current().cardColor; });
    }
    auto *row = new QHBoxLayout(this);
    // The default leaves the other three sides at 0, since the style sheet below gives the field
    // its own padding.
    row->setContentsMargins(options.padding.value_or(QMargins(16, 0, 0, 0)));
    row->setSpacing(8);
    QLabel *titleLabel = new StyledLabel(title, bodyMedium);
    QLabel *subtitle = options.subTitleText.isEmpty()
                           ? nullptr
                           : new StyledLabel(options.subTitleText, [] { return buildHintTextStyle(); });
    row->addWidget(titleColumn(titleLabel, subtitle));

    // An explicit input type wins over isMoney for the keyboard alone; the money rules below still
    // apply.
    if (options.textInputType)
        m_field->setKeyboardType(*options.textInputType);
    else
        m_field->setKeyboardType(options.isMoney ? KeyboardType::Decimal : KeyboardType::Text);
    TextInputFormatters rules;
    if (options.isMoney) {
        rules << std::make_shared<AmountCharactersFormatter>() << std::make_shared<PrecisionLimitFormatter>(2);
    }
    if (options.lengthLimit > 0)
        rules << std::make_shared<LengthLimitingTextInputFormatter>(options.lengthLimit);
    // Set even when the list is empty, so a caller's field takes its rules from these options.
    m_field->setInputFormatters(rules);
    // The default of -1 becomes 1, which makes a single-line field; a maxLine of 4 gives a range
    // of 1 to 4 lines.
    m_field->setLineRange(1, qMax(options.maxLine, 1));
    m_field->setEnabled(options.isEnabled);
    m_field->setProperty("pnField", QStringLiteral("plain"));
    // QPlainTextEdit has no alignment setting of its own, so it goes through the document. The
    // option is returned as a copy and has to be set back.
    QTextOption textOption = m_field->document()->defaultTextOption();
    textOption.setAlignment(Qt::AlignRight);
    m_field->document()->setDefaultTextOption(textOption);
    // Captures the field and not the row, as the field is also the object the handler is
    // registered for. The font is set directly and the colour through the style sheet, written
    // with its alpha so that a translucent colour survives.
    onThemeChanged(m_field, [field = m_field] {
        const ThemeData &t = ThemeManager::current();
        TextStyle style = t.textTheme.bodyMedium.withColor(t.scheme.secondary);
        if (const auto weight = FontConfigs::getFontWeightForSpan())
            style.weight = *weight;
        field->setFont(style.font(field->font()));
        // The theme's content padding of input fields on every side.
        field->setStyleSheet(
            QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: %1px; color: %2; }")
                .arg(t.inputContentPadding)
                .arg(style.color.name(QColor::HexArgb)));
    });
    if (options.onFieldSubmitted) {
        connect(m_field, &PNTextField::submitted, this,
                [field = m_field, submit = options.onFieldSubmitted] { submit(field->text()); });
    }
    // The hint stands at the end like the text (the field's own placeholder would not).
    auto *fieldCell = new QGridLayout;
    fieldCell->setContentsMargins(0, 0, 0, 0);
    // Field and hint share one grid cell and overlap. The hint lets the mouse through, so a click
    // on it reaches the field.
    fieldCell->addWidget(m_field, 0, 0);
    QLabel *hint = nullptr;
    if (!options.hintText.isEmpty()) {
        hint = new StyledLabel(options.hintText, [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodyMedium.withColor(t.hintColor);
        });
        hint->setObjectName(QStringLiteral("pnEditHint"));
        hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The right margin repeats what lies between the field's edge and its text, so the hint
        // ends where typed text ends: a padding of 8 and a document margin of 4 give 12.
        hint->setContentsMargins(
            0, 0, ThemeManager::current().inputContentPadding + int(m_field->document()->documentMargin()), 0);
        fieldCell->addWidget(hint, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
        connect(m_field, &QPlainTextEdit::textChanged, hint,
                [hint, field = m_field] { hint->setVisible(field->text().isEmpty()); });
    }
    row->addLayout(fieldCell, 1);
    // Only now is the hint a child of the row: shown before, it would open as a window of its own
    // and take the activation from the application's window.
    if (hint)
        hint->setVisible(m_field->text().isEmpty());
    // A tap on the row outside the field focuses the focus node.
    setOnTap([this] { requestFocus(); });
    setCursor(Qt::ArrowCursor);
    // The row itself takes no focus, so a tap leaves it to requestFocus to decide where the focus
    // goes.
    setFocusPolicy(Qt::NoFocus);
}

void OptionEditItem::requestFocus()
{
    // The pointer turns null when the focus node is destroyed, which may happen before the row
    // goes; a disabled node is passed over.
    if (m_focusNode && m_focusNode->isEnabled())
        m_focusNode->setFocus(Qt::MouseFocusReason);
}

void OptionEditItem::showEvent(QShowEvent *event)
{
    PNInkWell::showEvent(event);
    if (m_autoFocus) {
        // Cleared at the first show, so that hiding the row and showing it again does not pull the
        // focus back to the field.
        m_autoFocus = false;
        m_field->setFocus(Qt::OtherFocusReason);
    }
}

OptionGroup::OptionGroup(OptionGroupOptions options, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    auto *card = new PNInkWell;
    card->setSurface([] { return ThemeManager::current().cardColor; }, buildRoundCorner({.onlyTop = true}));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(tileInset(), 8, tileInset(), 8);
    // Both builders run once, here. titleBuilder has to return a view, while trailingBuilder may
    // return null, which adds nothing.
    QWidget *titleView = options.titleBuilder
                             ? options.titleBuilder()
                             : new StyledLabel(options.title, [] { return bodyMedium().withWeight(700); });
    row->addWidget(titleView, 1);
    if (options.trailingBuilder) {
        if (QWidget *trailing = options.trailingBuilder())
            row->addWidget(trailing);
    }
    outer->addWidget(card);
}

PNListTile::PNListTile(PNListTileOptions options, QWidget *parent) : PNInkWell(parent)
{
    const QColor color = options.color;
    const ShapeBorder shape = options.shape.value_or(ShapeBorder{});
    // The colour is tested when the surface asks for it, so a tile without its own colour reads
    // the card colour from the current theme.
    setSurface([color] { return color.isValid() ? color : ThemeManager::current().cardColor; });
    setSurfaceShape(shape);
    const bool withSubtitle = !options.subtitle.isEmpty();
    // The cast accepts a null trailing view. It sees the trailing widget itself, so a switch
    // wrapped in another widget does not count.
    const bool switchAtEnd = qobject_cast<ExcludeSemanticsSwitch *>(options.trailing) != nullptr;
    // The subtitle is tested first: a tile with both a subtitle and a switch gets 12, not 8.
    m_verticalInset = withSubtitle ? 12 : (switchAtEnd ? 8 : 16);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(tileInset(), m_verticalInset, tileInset(), m_verticalInset);
    // With no spacing from the layout, the gap of 12 after the leading view is the only one; the
    // trailing view follows the title directly.
    row->setSpacing(0);
    if (options.leading) {
        row->addWidget(options.leading);
        row->addSpacing(12);
    }
    QLabel *title = options.titleWidget ? options.titleWidget : new StyledLabel(options.title, bodyMedium);
    QLabel *subtitle = withSubtitle ? new StyledLabel(options.subtitle, bodySmall) : nullptr;
    row->addWidget(titleColumn(title, subtitle), 1);
    if (options.trailing)
        row->addWidget(options.trailing);
    setOnTap(std::move(options.onTap));
}

ListTileWithLongTrailing::ListTileWithLongTrailing(ListTileWithLongTrailingOptions options, QWidget *parent)
    : PNInkWell(parent)
{
    setSurface([] { return ThemeManager::current().cardColor; });
    setSurfaceShape(options.shape.value_or(ShapeBorder{}));
    if (options.withDivider)
        setDividers(0, 0.5);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(tileInset(), 16, tileInset(), 16);
    row->setSpacing(0);
    QLabel *title = new StyledLabel(options.title, bodyMedium);
    QLabel *subtitle =
        options.subtitle.isEmpty() ? nullptr : new StyledLabel(options.subtitle, [] { return buildHintTextStyle(); });
    QWidget *titlePart = titleColumn(title, subtitle);
    // A long explanation under the title wraps, so that the value beside it keeps its width.
    if (subtitle)
        subtitle->setWordWrap(true);
    // The subtitle decides who gives way. Without one the title is fixed at its natural width and
    // the trailing text takes the rest; with one the title part stretches and wraps.
    titlePart->setSizePolicy(subtitle ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(titlePart, subtitle ? 1 : 0);
    row->addSpacing(12);

    // Trailing views win over a trailing text, and no arrow is made for them, so arrow() returns
    // null.
    if (!options.trailingWidgets.isEmpty()) {
        if (options.trailingWidgets.size() == 1) {
            // A single view is used without a container, so trailingPart() returns the caller's
            // own widget.
            m_trailing = options.trailingWidgets.first();
        } else {
            m_trailing = new QWidget;
            auto *trailingRow = new QHBoxLayout(m_trailing);
            trailingRow->setContentsMargins(0, 0, 0, 0);
            for (QWidget *widget : std::as_const(options.trailingWidgets))
                trailingRow->addWidget(widget);
        }
        row->addStretch(1);
        row->addWidget(m_trailing, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else if (!options.trailingText.isNull()) {
        // The test above is for null, not empty: an empty string that is not null still gets a
        // label and an arrow, while an unset one gets neither.
        const std::optional<TextStyle> style = options.trailingStyle;
        m_trailing = new ElidedLabel(
            options.trailingText, [style] { return style ? *style : bodyMedium(); }, Qt::AlignRight);
        // Ignored drops the text's own width from the layout, so a long text cannot push the
        // title. With 300 inside the margins, a title of 80, the gap of 12 and an arrow of 20, the
        // text gets 188 and is cut to that.
        m_trailing->setSizePolicy(subtitle ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(m_trailing, subtitle ? 0 : 1);
        // The arrow follows the colour of the given style; without a style an invalid colour is
        // passed.
        m_arrow = buildArrowIndicator(style ? style->color : QColor());
        row->addWidget(m_arrow);
    } else {
        row->addStretch(1);
    }
    setOnTap(std::move(options.onTap));
}
