/*
 * Asks what to do when editing an account changed its balance: record the difference as a bill or
 * leave it. The page derives the amount, the bill type and the default remark from the two
 * balances, then lets the user pick a category and flags and edit the remark. The constructor
 * shows the rows at once with the stored flags; the book and the starting category follow one turn
 * of the event loop after onStateStarted. The choosers write to m_category and m_flags, and the
 * update methods redraw the rows from these. _confirmResult closes the page and passes one answer
 * to the callback.
 */
#include "ui/asset/diff/asset_diff_page.h"

#include "core/asset/asset_form_rules.h"
#include "core/book/book_manager.h"
#include "core/config/user_api_configs.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/kv/kv.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/billflag/bill_flag_dialog.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int kRemarkMax = 500;

// The colour is a function and not a value, so the icon can ask for it again after the theme or
// the selection has changed.
QWidget *arrow(std::function<QColor()> color)
{
    return new PNIconView(PNIcons::arrowRight(), 16, std::move(color));
}

TextStyle bodyStyle()
{
    return ThemeManager::current().textTheme.bodyMedium;
}

// A line of the guide: a small square bullet before the wrapped text.
QWidget *buildIndexTipsTitle(const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);
    auto *bullet = new QWidget;
    bullet->setFixedSize(5, 5);
    bullet->setStyleSheet(
        QStringLiteral("background: %1;").arg(ThemeManager::current().textTheme.bodyMedium.color.name()));
    auto *bulletBox = new QVBoxLayout;
    // The 7 pixels on top bring the bullet down to the first line of text, and the stretch below
    // keeps it there when the text wraps onto more lines.
    bulletBox->setContentsMargins(0, 7, 0, 0);
    bulletBox->addWidget(bullet);
    bulletBox->addStretch(1);
    layout->addLayout(bulletBox);
    auto *label = new StyledLabel(text, [] { return buildHintTextStyle(QColor(), 13); });
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

// A label at the end of a row, and the row's arrow, in the secondary or the hint colour.
struct TrailingText
{
    QWidget *box;
    StyledLabel *label;
    QWidget *arrow;
};

// Label and arrow ask the same isHint, so they change colour together. The text starts empty;
// updateCategory and updateFlag fill it and restyle the label, as isHint can give another answer
// by then.
TrailingText trailingText(std::function<bool()> isHint)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *label = new StyledLabel(QString(), [isHint] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(isHint() ? t.hintColor : t.textTheme.bodyMedium.color);
    });
    row->addWidget(label);
    QWidget *icon = arrow([isHint] {
        const ThemeData &t = ThemeManager::current();
        return isHint() ? t.hintColor : t.textTheme.bodyMedium.color;
    });
    row->addWidget(icon);
    return {box, label, icon};
}
} // namespace

// The widget does not hide itself or save anything: its button just runs onClose, and the page
// that owns the guide does both there.
AssetDiffHintWidget::AssetDiffHintWidget(std::function<void()> onClose, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetDiffHint"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 12, 16);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new StyledLabel(S::common_tips(), [] { return bodyStyle().withWeight(700); }), 1);
    auto *closeIcon = new PNIconView(PNIcons::close(), 14, [] { return ThemeManager::current().hintColor; });
    auto *close = PNSecondaryButton::createSmall(std::move(onClose), closeIcon);
    close->setObjectName(QStringLiteral("assetDiffHintClose"));
    close->setToolTip(S::common_close());
    close->setAccessibleName(S::common_close());
    m_close = close;
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);
    auto *hint = new StyledLabel(S::asset_money_diff_hint(), [] { return buildHintTextStyle(QColor(), 13); });
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(new StyledLabel(S::common_option(), [] { return bodyStyle().withWeight(700).withSize(13); }));
    column->addWidget(buildIndexTipsTitle(S::asset_money_diff_not_hint()));
    column->addWidget(buildIndexTipsTitle(S::asset_money_diff_yes_hint()));
}

// The card is painted by hand as a rounded rectangle, with the theme colour read at each paint.
// The area outside the corners is left alone, so the page background shows there.
void AssetDiffHintWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, ThemeManager::current().cardColor);
}

// The bill type is fixed here for the life of the page, since both balances are. The flags start
// from the last stored ones, or 0 for none. The default book is a stand-by until _loadInitData
// puts the right one in place.
AssetDiffPage::AssetDiffPage(double oldBalance, double newBalance, OnResult onResult, QWidget *parent)
    : QWidget(parent), m_old(oldBalance), m_new(newBalance), m_onResult(std::move(onResult)),
      m_billType(AssetDiffRules::billType(oldBalance, newBalance)),
      m_flags(int(KV::getUserInt(AssetDiffRules::kLastBillFlag, 0).value_or(0))),
      m_flagOpen(UserApiConfigs::isBillFlagOpen()), m_book(Book::newDefaultBook())
{
    setObjectName(QStringLiteral("assetDiffPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::asset_money_diff_title(), {.centerTitle = false, .withDivider = true}));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 24);
    column->setSpacing(0);

    // With nothing stored the guide is shown. Once it was closed, m_guide stays null, so users of
    // guide() have to expect that.
    if (KV::getUserBool(AssetDiffRules::kShowGuide, true)) {
        auto *guideBox = new QWidget;
        auto *guideLayout = new QVBoxLayout(guideBox);
        guideLayout->setContentsMargins(12, 0, 12, 0);
        QPointer<QWidget> box(guideBox);
        // The close button hides the outer box, so its margins go as well. Hiding instead of
        // deleting keeps the button alive while its own click handler runs.
        m_guide = new AssetDiffHintWidget([this, box] {
            KV::saveUserBool(AssetDiffRules::kShowGuide, false);
            if (box)
                box->hide();
        });
        guideLayout->addWidget(m_guide);
        column->addWidget(guideBox);
    }

    auto *group = new OptionGroup({.title = S::asset_money_diff_bill_group()});
    column->addWidget(group);

    // The difference, in the colour of the bill type.
    const double diff = AssetDiffRules::difference(m_old, m_new);
    // A local copy lets the style function work without a pointer to the page.
    const int type = m_billType;
    m_difference = new StyledLabel(formatMoney(diff), [type] { return bodyStyle().withColor(getBillColor(type)); });
    m_difference->setObjectName(QStringLiteral("assetDiffValue"));
    auto *diffRow = new OptionItem(S::asset_money_diff_bill_value(), {.trailingWidget = m_difference});
    column->addWidget(diffRow);

    // Type 1 reads as income, and every other value as spending.
    m_typeText = new StyledLabel(m_billType == 1 ? S::income() : S::spend(), bodyStyle);
    m_typeText->setObjectName(QStringLiteral("assetDiffType"));
    column->addWidget(new OptionItem(S::str_type(), {.trailingWidget = m_typeText}));

    // The style functions below are held by child widgets, so they go through this pointer and
    // fall back to the hint colour once the page is gone.
    QPointer<AssetDiffPage> self(this);
    const TrailingText category = trailingText([self] { return !self || !self->m_category; });
    m_categoryText = category.label;
    m_categoryText->setObjectName(QStringLiteral("assetDiffCategory"));
    m_categoryRow =
        new OptionItem(S::category(), {.onTap = [this] { _chooseCategory(); }, .trailingWidget = category.box});
    m_categoryRow->setObjectName(QStringLiteral("assetDiffCategoryRow"));
    column->addWidget(m_categoryRow);

    const TrailingText flag = trailingText([self] { return !self || self->m_flags == 0; });
    m_flagText = flag.label;
    m_flagText->setObjectName(QStringLiteral("assetDiffFlag"));
    m_flagRow =
        new OptionItem(S::bill_flag_title(), {.onTap = [this] { _openBillFlagDialog(); }, .trailingWidget = flag.box});
    m_flagRow->setObjectName(QStringLiteral("assetDiffFlagRow"));
    column->addWidget(m_flagRow);

    // Enter in the remark only drops the focus. It does not confirm, because the answer needs a
    // choice between the two buttons.
    m_remark = new PNTextField;
    m_remark->setObjectName(QStringLiteral("assetDiffRemark"));
    column->addWidget(new OptionEditItem(S::bill_remark_title(), m_remark,
                                         {.focusNode = m_remark,
                                          .lengthLimit = kRemarkMax,
                                          .hintText = S::common_click_to_input(),
                                          .onFieldSubmitted = [this](const QString &) { m_remark->clearFocus(); },
                                          .maxLine = 1}));
    // The default remark, made once.
    m_remark->setText(AssetDiffRules::defaultRemark(m_old, m_new));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 32, 16, 0);
    buttons->setSpacing(16);
    auto *no =
        new PNSecondaryButton({.text = S::asset_money_diff_no(), .onPressed = [this] { _confirmResult(false); }});
    no->setObjectName(QStringLiteral("assetDiffNo"));
    m_no = no;
    auto *yes = new ProcessButton(S::asset_money_diff_yes(), [this] { _confirmResult(true); });
    yes->setObjectName(QStringLiteral("assetDiffYes"));
    m_yes = yes;
    buttons->addWidget(no, 1);
    buttons->addWidget(yes, 1);
    column->addLayout(buttons);
    column->addStretch(1);

    auto *scroll = new ContentScrollArea(body, true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);

    // The category and flag labels are still empty at this point. The category reads as not
    // selected until _loadInitData has run.
    updateCategory();
    updateFlag();
}

// The look-ups wait for the next turn of the event loop, so starting the page is not held up by
// them.
void AssetDiffPage::onStateStarted()
{
    QPointer<AssetDiffPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->_loadInitData();
    });
}

void AssetDiffPage::_loadInitData()
{
    const QString uid = CurrentUser::id();
    // The book comes first, because the starting category is looked up in it and the chooser opens
    // with it.
    m_book = AssetDiffRules::categoryBook(BookManager::instance().currentBook(), uid);
    // A category that is already set is kept, so this late load does not replace a choice made
    // before it.
    if (!m_category)
        m_category = AssetDiffRules::initialCategory(uid, m_book, m_billType);
    updateCategory();
}

void AssetDiffPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// An unset category and one without a name differ: the first shows the "not selected" text, the
// second an empty label.
void AssetDiffPage::updateCategory()
{
    m_categoryText->setText(m_category ? m_category->name.value_or(QString()) : S::common_not_select());
    // The cast holds because trailingText created the label as a StyledLabel. The restyle is
    // needed since the hint colour depends on m_category.
    static_cast<StyledLabel *>(m_categoryText)->restyle();
    m_categoryRow->update();
}

void AssetDiffPage::updateFlag()
{
    // Only the row disappears when the option is off; m_flags keeps its bits for when it is
    // switched on again.
    m_flagRow->setVisible(m_flagOpen);
    m_flagText->setText(AssetDiffRules::flagText(m_flags));
    static_cast<StyledLabel *>(m_flagText)->restyle();
    m_flagRow->update();
}

void AssetDiffPage::setCategory(const Category &category)
{
    m_category = category;
    updateCategory();
}

void AssetDiffPage::_chooseCategory()
{
    // The callback must close a sheet that does not exist yet when the callback is made. The
    // shared pointer is captured empty and filled after the constructor returns.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    QPointer<AssetDiffPage> self(this);
    auto *chooser = new ChooseCategorySheetWidget(
        S::choose_category(), m_book.bookid.value_or(Book::DEFAULT_BOOK_ID), 2, m_billType,
        [self, sheet](const Category &category, const std::optional<Book> &) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->setCategory(category);
        },
        {}, true);
    chooser->setObjectName(QStringLiteral("assetDiffCategorySheet"));
    *sheet = chooser;
    showSheet(this, chooser);
}

void AssetDiffPage::_openBillFlagDialog()
{
    QPointer<AssetDiffPage> self(this);
    BillFlagDialog::show(this, m_flags, m_billType, [self](bool switchOn, int flags) {
        if (self)
            self->onFlagAnswer(switchOn, flags);
    });
}

// Both values have to match for the answer to be ignored. With flags 2 before and after but the
// switch turned off, the update still runs and hides the row.
void AssetDiffPage::onFlagAnswer(bool switchOn, int flags)
{
    if (switchOn == m_flagOpen && flags == m_flags)
        return;
    m_flagOpen = switchOn;
    m_flags = flags;
    updateFlag();
}

// m_done lets one answer through, so a second click while the page closes has no effect. It is not
// set when the category is missing, which leaves the user free to pick one and confirm again.
void AssetDiffPage::_confirmResult(bool create)
{
    if (m_done)
        return;
    if (!create) {
        m_done = true;
        // The callback is copied to a local before the route closes, since closing may destroy the
        // page and m_onResult with it. Nothing after closeRoute touches a member.
        OnResult onResult = m_onResult;
        closeRoute(this);
        if (onResult)
            onResult(std::nullopt);
        return;
    }
    // A bill needs a category: without one the chooser opens instead.
    if (!m_category || !m_category->id) {
        _chooseCategory();
        return;
    }
    m_done = true;
    // Bits hidden with the flag option off are not sent.
    const int flags = m_flagOpen ? m_flags : 0;
    // The remark is read here, while the field still exists, and not after the route is closed.
    const AssetDiffParams params = AssetDiffRules::buildParams(*m_category->id, flags, m_remark->text());
    // The unmasked flags go in here. With m_flags 3 and the option off, the parameters carry 0 but
    // 3 is passed on to be remembered.
    AssetDiffRules::remember(m_billType, *m_category->id, m_flags);
    OnResult onResult = m_onResult;
    closeRoute(this);
    if (onResult)
        onResult(params);
}
