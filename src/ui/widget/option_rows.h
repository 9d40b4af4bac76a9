#pragma once

#include "ui/base/decorations.h"
#include "ui/theme/text_style.h"
#include "ui/widget/pn_ink_well.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class PNTextField;
class QLabel;
enum class KeyboardType;

// Half of the horizontal total of the theme's list-tile padding: the left and right inset
// of group heads and list tiles.
int tileInset();

struct OptionItemOptions
{
    QString subTitle;
    std::function<void()> onTap;
    QWidget *trailingWidget = nullptr;
    std::optional<BoxDecoration> decoration; // none: the card colour with a bottom divider
};

// A tappable form row: the title (with the subtitle under it when given) and a trailing
// view after a gap of 8, inset 16 by 12.
class OptionItem : public PNInkWell
{
    Q_OBJECT
public:
    OptionItem(const QString &title, OptionItemOptions options = {}, QWidget *parent = nullptr);
    QLabel *subTitleLabel() const { return m_subTitle; }
    QWidget *trailing() const { return m_trailing; }

private:
    QLabel *m_subTitle = nullptr;
    QWidget *m_trailing;
};

struct OptionEditItemOptions
{
    QString subTitleText;
    // What a tap on the row focuses (the field as a rule); none: a tap does nothing.
    QWidget *focusNode = nullptr;
    int lengthLimit = -1; // above 0: at most this many characters
    bool isMoney = false; // the amount characters and at most 2 decimals
    QString hintText;
    std::function<void(const QString &)> onFieldSubmitted;
    std::optional<KeyboardType> textInputType;
    bool autoFocus = false;
    std::optional<BoxDecoration> bgDecoration; // none: the card colour
    int maxLine = -1;
    bool isEnabled = true;
    std::optional<QMargins> padding; // none: 16 on the left
};

// A form row with the title on the left and a borderless, end-aligned text field taking the
// rest of the width, its text in the secondary colour.
class OptionEditItem : public PNInkWell
{
    Q_OBJECT
public:
    // controller: the caller's field, which the row sets up and shows; one is made when null.
    OptionEditItem(const QString &title, PNTextField *controller, OptionEditItemOptions options = {},
                   QWidget *parent = nullptr);
    PNTextField *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void requestFocus();

    PNTextField *m_field;
    QPointer<QWidget> m_focusNode;
    bool m_autoFocus;
};

struct OptionGroupOptions
{
    QString title;
    std::function<QWidget *()> titleBuilder;    // wins over the title
    std::function<QWidget *()> trailingBuilder; // a view at the end of the head
};

// The head of a group of rows: the title in bold (or the built view) and an optional
// trailing view, on the card colour with the two top corners rounded, 12 below the rows
// above it.
class OptionGroup : public QWidget
{
    Q_OBJECT
public:
    explicit OptionGroup(OptionGroupOptions options, QWidget *parent = nullptr);
};

struct PNListTileOptions
{
    QWidget *leading = nullptr;
    QString title;
    QString subtitle;
    QWidget *trailing = nullptr;
    QLabel *titleWidget = nullptr; // wins over the title
    std::optional<ShapeBorder> shape;
    QColor color; // invalid: the card colour
    std::function<void()> onTap;
};

// A list tile on the card colour (or a colour) with its shape: leading view and a gap of 12,
// the title (and the subtitle in the small body style), the trailing view. Inset 16 above
// and below without a subtitle (8 with a switch at the end), 12 with one.
class PNListTile : public PNInkWell
{
    Q_OBJECT
public:
    explicit PNListTile(PNListTileOptions options, QWidget *parent = nullptr);
    int verticalInset() const { return m_verticalInset; }

private:
    int m_verticalInset;
};

struct ListTileWithLongTrailingOptions
{
    QString title;
    QString subtitle;
    QString trailingText;
    std::function<void()> onTap;
    std::optional<ShapeBorder> shape;
    std::optional<TextStyle> trailingStyle;
    bool withDivider = false;
    QList<QWidget *> trailingWidgets;
};

// A row with the title (natural width), and after a gap of 12 either the trailing views or a
// long end-aligned one-line text cut with an ellipsis followed by an arrow.
class ListTileWithLongTrailing : public PNInkWell
{
    Q_OBJECT
public:
    explicit ListTileWithLongTrailing(ListTileWithLongTrailingOptions options, QWidget *parent = nullptr);
    // What stands after the title's gap: the single trailing view, the row of them, the
    // trailing text, or null.
    QWidget *trailingPart() const { return m_trailing; }
    QWidget *arrow() const { return m_arrow; }

private:
    QWidget *m_trailing = nullptr;
    QWidget *m_arrow = nullptr;
};
