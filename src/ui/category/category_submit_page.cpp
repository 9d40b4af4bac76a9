/*
 * Builds the category form and carries out its add, edit and add-several actions. buildPage()
 * creates the widgets once, rebuildRows() re-lays the upper rows for the current mode, and
 * _buildGroupList() rebuilds the icon area from m_groups, m_selectedGroup, m_multiple and
 * m_chosenIcons. The first show starts _initData(), which reads the stored catalogue and may go on
 * to _refreshData(); both deliver through _onGetData(). Saving enters at _onSubmit() and branches
 * by mode, with m_submitting holding off a second request. Each coroutine checks a QPointer after
 * its wait before it uses the page again.
 */
#include "ui/category/category_submit_page.h"

#include "core/category/category_presenter.h"
#include "core/i18n/s.h"
#include "core/kv/kv.h"
#include "core/kv/throttle.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/category/category_item.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_grid_view.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_switch.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"
#include "ui/widget/refresh_buttons.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <QCoroTimer>

#include <chrono>
#include <memory>

namespace {
// Once the tips are confirmed, a flag is kept under this key for the user; renaming the key would
// show the tips again to those who have already confirmed them.
const QString kMultiShowKey = QStringLiteral("category_multi_showv2");
constexpr int kMaxNameLength = 20;
// The smallest number of picked icons that needs a confirmation: 7 picks are sent straight away, 8
// bring up the question first.
constexpr int kMultipleAskFrom = 8;

// A box painted in a colour asked for at every paint, with rounded corners.
class ColorBox : public QWidget
{
public:
    // The colour is a function rather than a value, so a theme change needs only a repaint and no
    // call into the box.
    ColorBox(std::function<QColor()> color, CornerRadii radii = {}, QWidget *parent = nullptr)
        : QWidget(parent), m_color(std::move(color)), m_radii(radii)
    {
    }
    void setRadii(CornerRadii radii)
    {
        m_radii = radii;
        update();
    }
    // A box takes taps only after this call; without it m_onTap stays empty, and a press is passed
    // on to QWidget and never armed.
    void setOnTap(std::function<void()> onTap)
    {
        m_onTap = std::move(onTap);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedPath(rect(), m_radii), m_color());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Only a left press on a box with a handler arms the tap; the release then decides whether
        // it counts.
        m_pressed = m_onTap && event->button() == Qt::LeftButton;
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the box cancels the tap, so the user can drag away to change their
        // mind.
        if (m_pressed && rect().contains(event->position().toPoint())) {
            m_pressed = false;
            // The handler may replace this box, as selectGroup() does when it rebuilds the group
            // list. Running a local copy keeps the callable alive for the whole call, and nothing
            // of the box is used after it, which is also why m_pressed is cleared beforehand.
            const auto onTap = m_onTap;
            onTap();
            return;
        }
        m_pressed = false;
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<QColor()> m_color;
    CornerRadii m_radii;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// Passed to ColorBox as a function, so the card colour is read from the theme at each paint.
QColor cardColor()
{
    return ThemeManager::current().cardColor;
}

// A horizontal line is rounded to whole pixels and never thinner than one: 0.5 gives int(1.0) = 1,
// and 0.2 gives int(0.7) = 0, which qMax lifts to 1. A vertical line is one pixel wide whatever
// the height argument says.
QWidget *divider(qreal height = 0.5, bool vertical = false)
{
    auto *line = new ColorBox([] { return ThemeManager::current().dividerColor; });
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(qMax(1, int(height + 0.5)));
    return line;
}

} // namespace

// The checks run from the most special window to the most general, so their order matters. The
// last two numbers of each result are stretch factors: 2 and 10 give the group list 2/12, a sixth
// of the width, while 2 and 16 leave it a ninth. A ratio of 2 makes a cell 120 wide 60 high.
CategoryIconAreaLayout categoryIconAreaLayout(const QSizeF &window)
{
    if (Responsive::isSmallPhone(window))
        return {3, 1.3, 34, 2, 10};
    // A square window is not wider than it is high, so it counts as portrait.
    const bool landscape = window.width() > window.height();
    const bool mobile = Responsive::isMobile(window);
    if (landscape && !mobile)
        return {6, 2, 42, 2, 16};
    if ((landscape && mobile) || !Responsive::isTablet(window))
        return {4, 1, 34, 2, 10};
    // Landscape windows have all returned by now, phones through the condition above and the
    // others before it, so only portrait tablets get here.
    return {4, 1.5, 42, 2, 10};
}

// parent is the parent category and parent_ the parent widget.
CategorySubmitPage::CategorySubmitPage(std::optional<qint64> bookId, std::optional<int> type,
                                       std::optional<Category> category, std::optional<Category> parent,
                                       QWidget *parent_)
    : QWidget(parent_), m_bookId(bookId), m_type(type), m_category(std::move(category)), m_parent(std::move(parent))
{
    setObjectName(QStringLiteral("categorySubmitPage"));
    // The icon has to be set before buildPage(), which draws the chosen icon from it. The name has
    // to wait until after, because buildPage() creates the field.
    if (m_category)
        m_chosenIcon = m_category->icon.value_or(QString());
    buildPage();
    if (m_category)
        m_nameField->setText(m_category->name.value_or(QString()));
}

CategorySubmitPage::~CategorySubmitPage() = default;

// The first type found wins. A category or parent that has no type of its own is passed over, so
// an edited category without one still takes its parent's type, and 0 is left when nothing names a
// type.
int CategorySubmitPage::submitType(std::optional<int> type, const std::optional<Category> &category,
                                   const std::optional<Category> &parent)
{
    if (category && category->type)
        return *category->type;
    if (parent && parent->type)
        return *parent->type;
    return type.value_or(0);
}

// Runs once, from the constructor. The rows are only created here and stored in members;
// rebuildRows() puts them into the layout, and calls it again at each change of mode.
void CategorySubmitPage::buildPage()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QString title;
    // Editing is tested first, so a sub-category that is being edited gets the edit title and not
    // the one for adding.
    if (m_category)
        title = QStringLiteral("修改分类");
    else if (_isSubCategory())
        title = QStringLiteral("添加二级分类");
    else
        title = QStringLiteral("添加一级分类");
    // The callbacks below hold this guarded pointer and test it, so one that runs after the page
    // is gone does nothing.
    QPointer<CategorySubmitPage> self(this);
    QList<QWidget *> actions;
    // On other devices m_refreshButton stays null, which is why _refreshData() tests it before
    // starting or stopping it.
    if (DeviceUtils::isPCDevice()) {
        m_refreshButton = new PNRefreshAppBarButton([self] {
            if (self)
                self->_refreshData();
        });
        m_refreshButton->setObjectName(QStringLiteral("categoryIconRefreshButton"));
        actions << m_refreshButton;
    }
    m_saveButton = PNAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                self->_onSubmit();
        },
        {.icon = PNIcons::check(), .tooltips = S::common_save()});
    m_saveButton->setObjectName(QStringLiteral("categorySaveButton"));
    actions << m_saveButton;
    layout->addWidget(AppTheme::buildAppBar(title, {.actions = actions}));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);
    layout->addWidget(body, 1);

    auto *rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(rows);

    // The multiple mode, only when adding.
    if (!m_category) {
        auto *row = new ColorBox(cardColor, CornerRadii::all(8));
        row->setObjectName(QStringLiteral("categoryMultipleRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 10, 16, 10);
        h->addWidget(new StyledLabel(S::category_submit_multiple(),
                                     [] { return ThemeManager::current().textTheme.bodyLarge; }),
                     1);
        // The switch reports true for fromSwitch, the tap on the row below reports false. Only the
        // switch can therefore bring up the tips, though both change the mode in the same way.
        m_switch = new PNSwitchWidget(false, [self](bool value) {
            if (self)
                self->setMultiple(value, true);
        });
        m_switch->setObjectName(QStringLiteral("categoryMultipleSwitch"));
        h->addWidget(m_switch);
        // This tap does not move the switch itself; rebuildRows(), called from setMultiple(), sets
        // it to the new mode.
        row->setOnTap([self] {
            if (self)
                self->setMultiple(!self->m_multiple, false);
        });
        m_multipleRow = row;
    }

    // The parent row, in sub-category mode.
    if (_isSubCategory()) {
        auto *row = new ColorBox(cardColor, CornerRadii{8, 8, 0, 0});
        row->setObjectName(QStringLiteral("categoryParentRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 12, 16, 12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            new StyledLabel(QStringLiteral("一级分类"), [] { return ThemeManager::current().textTheme.bodyLarge; }));
        // Meant for the multiple mode only; rebuildRows() finds this label by its object name to
        // show or hide it, so the two names must stay the same.
        auto *subtitle = new StyledLabel(QStringLiteral("选中的分类，将作为此分类下的二级分类"),
                                         [] { return ThemeManager::current().textTheme.bodySmall; });
        subtitle->setObjectName(QStringLiteral("categoryParentSubtitle"));
        texts->addWidget(subtitle);
        h->addLayout(texts, 1);
        // m_parent can be dereferenced here because _isSubCategory() is exactly the test that it
        // holds a value.
        auto *name = new StyledLabel(m_parent->name.value_or(QString()),
                                     [] { return ThemeManager::current().textTheme.bodyLarge.withSize(16); });
        name->setObjectName(QStringLiteral("categoryParentName"));
        h->addWidget(name);
        h->addSpacing(4);
        h->addWidget(buildCategoryIconView(m_parent->name.value_or(QString()), m_parent->icon.value_or(QString())));
        m_parentRow = row;
    }

    // The name row.
    {
        // Below a parent row only the lower corners are rounded, so that the two rows read as one
        // card.
        auto *row = new ColorBox(cardColor, _isSubCategory() ? CornerRadii{0, 0, 8, 8} : CornerRadii::all(8));
        row->setObjectName(QStringLiteral("categoryNameRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 4, 16, 4);
        auto *label = new StyledLabel(_isSubCategory() ? QStringLiteral("二级分类名称") : QStringLiteral("分类名称"),
                                      [] { return ThemeManager::current().textTheme.bodyLarge; });
        label->setObjectName(QStringLiteral("categoryNameLabel"));
        h->addWidget(label);
        m_nameField = new PNTextField;
        m_nameField->setObjectName(QStringLiteral("categoryNameField"));
        m_nameField->setHint(QStringLiteral("请输入分类名称"));
        m_nameField->setLineRange(1, 1);
        m_nameField->setInputFormatters({std::make_shared<LengthLimitingTextInputFormatter>(kMaxNameLength)});
        m_nameField->setProperty("pnField", QStringLiteral("plain"));
        // defaultTextOption() returns a copy, so the changed alignment takes effect only once it
        // is set back on the document.
        QTextOption textOption = m_nameField->document()->defaultTextOption();
        textOption.setAlignment(Qt::AlignRight);
        m_nameField->document()->setDefaultTextOption(textOption);
        onThemeChanged(m_nameField, [field = m_nameField] {
            const ThemeData &t = ThemeManager::current();
            TextStyle style = t.textTheme.bodyMedium.withColor(t.scheme.secondary);
            // The theme's own weight stays unless FontConfigs supplies one.
            if (const auto weight = FontConfigs::getFontWeightForSpan())
                style.weight = *weight;
            field->setFont(style.font(field->font()));
            // The colour is written with its alpha part, so a translucent theme colour keeps its
            // transparency in the style sheet.
            field->setStyleSheet(
                QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 16px; color: %1; }")
                    .arg(style.color.name(QColor::HexArgb)));
        });
        // Submitting from the field just gives up the focus; saving is left to the button in the
        // app bar.
        connect(m_nameField, &PNTextField::submitted, this, [this] { m_nameField->clearFocus(); });
        h->addWidget(m_nameField, 1);
        // A box of its own lets updateChosenIconView() swap the icon without touching the rest of
        // the row.
        m_chosenIconBox = new QWidget;
        auto *iconLayout = new QHBoxLayout(m_chosenIconBox);
        iconLayout->setContentsMargins(0, 0, 0, 0);
        h->addWidget(m_chosenIconBox);
        m_nameRow = row;
        updateChosenIconView();
    }
    // The rows have no parent until this call adds them. The page starts in single mode, so the
    // name row gets its parent here as well and keeps it when a later mode change takes it out of
    // the layout.
    rebuildRows();

    // The header of the icon area.
    auto *header = new QWidget;
    auto *hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 16, 16, 8);
    hv->setSpacing(2);
    hv->addWidget(new StyledLabel(S::category_submit_icon(),
                                  [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(700); }));
    hv->addWidget(new StyledLabel(S::category_submit_icon_hint(),
                                  [] { return ThemeManager::current().textTheme.bodySmall; }));
    column->addWidget(header);
    column->addWidget(divider());

    // The icon area: progress, empty hint or the groups with their grid.
    m_iconArea = new QWidget;
    m_iconStack = new QStackedLayout(m_iconArea);
    m_progress = new QWidget;
    auto *pl = new QVBoxLayout(m_progress);
    pl->setContentsMargins(24, 24, 24, 24);
    pl->addWidget(new PNActivityIndicator(32), 0, Qt::AlignHCenter | Qt::AlignTop);
    pl->addStretch(1);
    m_iconStack->addWidget(m_progress);
    m_emptyHint = new QWidget;
    m_emptyHint->setObjectName(QStringLiteral("categoryIconEmpty"));
    auto *el = new QVBoxLayout(m_emptyHint);
    el->setContentsMargins(24, 24, 24, 24);
    el->addWidget(new StyledLabel(S::common_no_data(), [] { return buildHintTextStyle(); }), 0,
                  Qt::AlignHCenter | Qt::AlignTop);
    el->addStretch(1);
    m_iconStack->addWidget(m_emptyHint);
    // The load starts only when the page is shown, so the progress is what the user sees until
    // _onGetData() has something to put in its place.
    m_iconStack->setCurrentWidget(m_progress);
    column->addWidget(m_iconArea, 1);
}

// Empties the layout and fills it again for the current mode. The three member rows are reused, so
// the typed name and the chosen icon survive a change of mode, while dividers are made anew each
// time.
void CategorySubmitPage::rebuildRows()
{
    // Taking an item out of a layout leaves its widget alive and visible under the same parent.
    // Rows to be kept are therefore hidden until they are added again, and the rest is deleted.
    while (m_rowsLayout->count() > 0) {
        QLayoutItem *item = m_rowsLayout->takeAt(0);
        if (QWidget *w = item->widget()) {
            if (w != m_multipleRow && w != m_parentRow && w != m_nameRow) {
                w->hide();
                w->deleteLater();
            } else {
                w->hide();
            }
        }
        // The layout item belongs to the caller after takeAt(); deleting it does not delete the
        // widget it held. Spacings have no widget and end here.
        delete item;
    }
    if (m_multipleRow) {
        m_rowsLayout->addSpacing(12);
        m_rowsLayout->addWidget(m_multipleRow);
        m_multipleRow->show();
        // Brings the switch in line after a tap on the row, which changes m_multiple without going
        // through the switch.
        m_switch->setValue(m_multiple);
    }
    if (m_parentRow) {
        m_rowsLayout->addSpacing(12);
        m_rowsLayout->addWidget(m_parentRow);
        m_parentRow->show();
        // Alone in the multiple mode; otherwise the name row joins it from below.
        static_cast<ColorBox *>(m_parentRow)->setRadii(m_multiple ? CornerRadii::all(8) : CornerRadii{8, 8, 0, 0});
        if (auto *subtitle = m_parentRow->findChild<QWidget *>(QStringLiteral("categoryParentSubtitle")))
            subtitle->setVisible(m_multiple);
        m_rowsLayout->addWidget(divider());
    }
    // In the multiple mode the name row stays hidden, since the picked icons are sent in place of
    // one typed name.
    if (!m_multiple) {
        // With a parent row above, no gap is added, so that the name row meets it at the divider.
        if (!m_parentRow)
            m_rowsLayout->addSpacing(12);
        m_rowsLayout->addWidget(m_nameRow);
        m_nameRow->show();
    }
}

// Replaces the icon view as a whole with one for m_chosenIcon, so it has to be called after each
// change of that member.
void CategorySubmitPage::updateChosenIconView()
{
    if (!m_chosenIconBox)
        return;
    QLayout *layout = m_chosenIconBox->layout();
    while (layout->count() > 0) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Without a chosen icon an empty circle in the unselected colours.
    QWidget *icon = buildCategoryIconView(m_chosenIcon.isEmpty() ? QStringLiteral(" ") : QString(), m_chosenIcon);
    icon->setObjectName(QStringLiteral("categoryChosenIcon"));
    layout->addWidget(icon);
}

void CategorySubmitPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Waiting for the first show means that a page built but never shown reads no catalogue.
    if (!m_loadStarted && m_groups.isEmpty()) {
        m_loadStarted = true; // a build without groups starts one load, never one per build
        _initData();
    }
}

void CategorySubmitPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSizeF window = Responsive::windowSize(this);
    // The cells are rebuilt only when the new size leads to another shape than the one last built
    // for; dragging a window within one shape costs just the comparison. Without groups there is
    // no grid that depends on the size.
    if (!m_groups.isEmpty() && !(categoryIconAreaLayout(window) == categoryIconAreaLayout(m_layoutWindow)))
        _buildGroupList();
}

// Shows the stored catalogue first, then asks the server if that catalogue is empty or its refresh
// interval has run out.
QCoro::Task<> CategorySubmitPage::_initData()
{
    QPointer<CategorySubmitPage> guard(this);
    m_loading = true;
    QTimer timer;
    timer.setSingleShot(true);
    // The timer lives in the coroutine and suspends it for 250 ms, so the page can appear with its
    // progress before the store is read and the cells are built.
    timer.start(250);
    co_await timer;
    if (!guard)
        co_return;
    const QList<CategoryIcon> stored = m_iconPresenter.getAll();
    // Must be cleared before _onGetData(): with an empty catalogue, _buildGroupList() uses this
    // flag to choose between the progress and the empty hint.
    m_loading = false;
    _onGetData(stored);
    if (stored.isEmpty() || isExpired(ThrottleKeys::categoryIcons, CategoryIconPresenter::kRefreshIntervalMs))
        _refreshData();
}

// Fetches the catalogue from the server, for the refresh button as well as for the first load.
QCoro::Task<> CategorySubmitPage::_refreshData()
{
    QPointer<CategorySubmitPage> guard(this);
    // A call made while a fetch is running is dropped, so the button cannot start a second one
    // beside it.
    if (m_fetching)
        co_return;
    m_fetching = true;
    if (m_groups.isEmpty())
        _buildGroupList(); // the progress while the first catalogue comes
    if (m_refreshButton)
        m_refreshButton->startRefresh();
    const QList<CategoryIcon> fetched = co_await m_iconPresenter.refresh();
    if (!guard)
        co_return;
    // Cleared before _onGetData(), so that a catalogue that is still empty ends in the hint and
    // not in an endless progress.
    m_fetching = false;
    recordExpire(ThrottleKeys::categoryIcons); // after every fetch, a failed one too
    if (m_refreshButton)
        m_refreshButton->stopRefresh();
    // A failed fetch left the stored catalogue as it was: show that one again, once.
    _onGetData(fetched.isEmpty() ? m_iconPresenter.getAll() : fetched);
}

// Both sources of the catalogue end here. The picks of the multiple mode are dropped, since they
// were made from the old catalogue, while the single chosen icon and the name stay.
void CategorySubmitPage::_onGetData(const QList<CategoryIcon> &catalogue)
{
    m_groups = CategoryIconPresenter::groupIcons(catalogue);
    m_chosenIcons.clear();
    // Keeps the selected group where the new catalogue still has that index. With group 5 selected
    // and only 4 groups coming in, the selection goes back to 0.
    if (m_selectedGroup >= m_groups.size())
        m_selectedGroup = 0;
    _buildGroupList();
}

// Throws the group list and the grid away and builds both from the current state. Anything that
// changes the groups, the selected group, the mode or the picks has to call this to become
// visible.
void CategorySubmitPage::_buildGroupList()
{
    if (m_groupArea) {
        m_iconStack->removeWidget(m_groupArea);
        m_groupArea->hide();
        // Often the call comes from a tap on a cell inside this very area, so its deletion has to
        // wait until control is back in the event loop.
        m_groupArea->deleteLater();
        m_groupArea = nullptr;
    }
    // The listed cells go away with the old area, so the lists must not keep pointing to them.
    m_groupCells.clear();
    m_iconCells.clear();
    if (m_groups.isEmpty()) {
        m_iconStack->setCurrentWidget(m_loading || m_fetching ? m_progress : m_emptyHint);
        return;
    }
    // Remembered for resizeEvent(), which compares the shape of this size with that of the new
    // one.
    m_layoutWindow = Responsive::windowSize(this);
    const CategoryIconAreaLayout shape = categoryIconAreaLayout(m_layoutWindow);
    QPointer<CategorySubmitPage> self(this);

    auto *area = new ColorBox(cardColor);
    area->setObjectName(QStringLiteral("categoryIconArea"));
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The group list.
    auto *groupsBox = new QWidget;
    auto *groups = new QVBoxLayout(groupsBox);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(0);
    for (int i = 0; i < m_groups.size(); ++i) {
        const bool selected = i == m_selectedGroup;
        // selected is captured as it is now. A cell never changes its own look; selecting another
        // group builds new cells.
        auto *cell = new ColorBox([selected] {
            if (!selected)
                return QColor(Qt::transparent);
            QColor c = ThemeManager::current().scheme.secondary;
            c.setAlphaF(0.25);
            return c;
        });
        cell->setObjectName(QStringLiteral("categoryIconGroup"));
        auto *cl = new QVBoxLayout(cell);
        cl->setContentsMargins(12, 12, 12, 12);
        auto *label = new StyledLabel(m_groups[i].group.groupname.value_or(QString()), [selected] {
            const ThemeData &t = ThemeManager::current();
            return selected ? t.textTheme.bodyMedium.withWeight(700).withColor(t.scheme.secondary)
                            : t.textTheme.bodyMedium.withWeight(400);
        });
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        cl->addWidget(label);
        cell->setOnTap([self, i] {
            if (self)
                self->selectGroup(i);
        });
        groups->addWidget(cell);
        groups->addWidget(divider(1));
        m_groupCells << cell;
    }
    groups->addStretch(1);
    auto *groupScroll = new ContentScrollArea(groupsBox, true);
    // The two factors divide the width between the list and the grid, the divider keeping its
    // fixed one pixel.
    row->addWidget(groupScroll, shape.groupFlex);
    row->addWidget(divider(1, true));

    // The grid of the selected group.
    auto *grid = new PNGridView(GridShape{.columns = shape.columns, .aspectRatio = shape.aspectRatio});
    grid->setObjectName(QStringLiteral("categoryIconGrid"));
    QList<QWidget *> cells;
    // The index is valid here: m_groups is not empty at this point, and both _onGetData() and
    // selectGroup() keep m_selectedGroup within it.
    const QList<CategoryIcon> &icons = m_groups[m_selectedGroup].list;
    for (int i = 0; i < icons.size(); ++i) {
        const CategoryIcon icon = icons[i];
        bool selected = false;
        // Only the multiple mode marks cells in the grid; in single mode the choice shows in the
        // name row. An entry counts as picked when both icon and name match, so the same picture
        // under two names can be picked twice.
        if (m_multiple) {
            for (const CategoryIcon &chosen : std::as_const(m_chosenIcons))
                selected = selected || (chosen.icon == icon.icon && chosen.name == icon.name);
        }
        QWidget *cell = buildCategoryItemBase(
            icon.name.value_or(QString()), icon.icon.value_or(QString()), selected, QColor(),
            [self, icon, i] {
                if (self)
                    self->_onClickItem(icon, i);
            },
            {.iconSize = shape.iconSize});
        cell->setProperty("selected", selected);
        cells << cell;
    }
    grid->setCells(cells);
    m_iconCells = cells;
    auto *gridBox = new QWidget;
    auto *gl = new QVBoxLayout(gridBox);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->addWidget(grid);
    gl->addStretch(1);
    auto *gridScroll = new ContentScrollArea(gridBox, true);
    gridScroll->setProperty("pnPrimaryScroll", true);
    row->addWidget(gridScroll, shape.gridFlex);

    m_groupArea = area;
    // A stacked layout can only switch to a widget it already holds, so the area is added first.
    m_iconStack->addWidget(area);
    m_iconStack->setCurrentWidget(area);
}

// An index outside the groups is ignored. Picks of the multiple mode are kept, so icons can be
// gathered across several groups.
void CategorySubmitPage::selectGroup(int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    m_selectedGroup = index;
    _buildGroupList();
}

// In the multiple mode a tap adds the icon to the picks or takes it out again; in single mode it
// becomes the one chosen icon.
void CategorySubmitPage::_onClickItem(const CategoryIcon &icon, int)
{
    if (m_multiple) {
        qsizetype found = -1;
        for (qsizetype i = 0; i < m_chosenIcons.size(); ++i) {
            if (m_chosenIcons[i].icon == icon.icon && m_chosenIcons[i].name == icon.name)
                found = i;
        }
        if (found >= 0)
            m_chosenIcons.removeAt(found);
        else
            m_chosenIcons.append(icon);
        _buildGroupList();
        return;
    }
    const QString address = icon.icon.value_or(QString());
    // Tapping the chosen icon again changes nothing, so a name typed after the first tap is not
    // overwritten.
    if (address == m_chosenIcon)
        return;
    m_chosenIcon = address;
    // When adding, the icon's name replaces whatever is in the field as a proposal; when editing,
    // the category keeps its name and only the icon changes.
    if (!m_category) {
        m_nameField->setText(icon.name.value_or(QString()));
        m_nameField->moveCursor(QTextCursor::End);
    }
    updateChosenIconView();
}

// Picks are dropped in both directions, so the multiple mode starts empty each time. The single
// icon and name are left alone and are there again on the way back.
void CategorySubmitPage::setMultiple(bool multiple, bool fromSwitch)
{
    if (fromSwitch && multiple)
        _showMultipleTips();
    // Set before the two rebuilds, which both read it.
    m_multiple = multiple;
    m_chosenIcons.clear();
    rebuildRows();
    if (!m_groups.isEmpty())
        _buildGroupList();
}

// The flag is saved by the confirm button and not when the dialog opens. Since the dialog has no
// cancel and the barrier does not dismiss it, the tips return until they are confirmed.
void CategorySubmitPage::_showMultipleTips()
{
    if (KV::getUserBool(kMultiShowKey, false))
        return;
    showDialogReact(this, S::common_tips(), S::category_multiple_select_tips(),
                    {.barrierDismissible = false,
                     .confirmCallback = [] { KV::saveUserBool(kMultiShowKey, true); },
                     .confirmText = S::common_i_see(),
                     .withCancel = false});
}

// Saves the single category, or hands over to the multiple path. On failure the page stays open
// with its input, so the user can try again.
QCoro::Task<> CategorySubmitPage::_onSubmit()
{
    if (m_multiple) {
        _onSubmitMultiple();
        co_return;
    }
    // Surrounding blanks are cut before the check, so a name of blanks alone counts as empty.
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        toast(QStringLiteral("请输入分类名称"));
        co_return;
    }
    // Checked after the name, so an empty name gives its message without ever setting the flag.
    if (m_submitting)
        co_return;
    m_submitting = true;
    QPointer<CategorySubmitPage> guard(this);
    // An edited category stays in its own book; the opener's book is used only when adding.
    const std::optional<qint64> bookId = m_category ? m_category->bookId : m_bookId;
    // -1 stands for no parent here and for no existing category below.
    const qint64 parentId = _isSubCategory() ? m_parent->id.value_or(-1) : -1;
    const qint64 categoryId = m_category ? m_category->id.value_or(-1) : -1;
    const bool adding = !m_category;
    ManagePresenter presenter;
    const bool ok = co_await presenter.submit(bookId, parentId, categoryId, name, m_chosenIcon, submitType());
    if (!guard)
        co_return;
    m_submitting = false;
    if (!ok)
        co_return;
    toast(adding ? QStringLiteral("添加成功") : QStringLiteral("修改成功"));
    closeRoute(this);
}

// Decides whether the picks go out at once or after a question. The count in the question is that
// of the moment it is asked.
void CategorySubmitPage::_onSubmitMultiple()
{
    if (m_chosenIcons.isEmpty()) {
        toast(QStringLiteral("请选择要添加的分类"));
        return;
    }
    if (m_chosenIcons.size() < kMultipleAskFrom) {
        _submitMultipleCategory();
        return;
    }
    QPointer<CategorySubmitPage> self(this);
    showDialogReact(this, S::common_tips(),
                    QStringLiteral("确定要添加选中的 ") + QString::number(m_chosenIcons.size()) +
                        QStringLiteral(" 个分类吗？"),
                    {.confirmCallback = [self] {
                         if (self)
                             self->_submitMultipleCategory();
                     }});
}

// Reached directly for a few picks and through the dialog for many, so the test for a running
// request sits here, where both paths meet.
QCoro::Task<> CategorySubmitPage::_submitMultipleCategory()
{
    if (m_submitting)
        co_return;
    m_submitting = true;
    QPointer<CategorySubmitPage> guard(this);
    const RouteHandle loading = showLoadingDialog(this, false);
    const qint64 parentId = _isSubCategory() ? m_parent->id.value_or(-1) : -1;
    ManagePresenter presenter;
    const auto [ok, repeats] = co_await presenter.submitMultiple(m_bookId, parentId, m_chosenIcons, submitType());
    // Closed before the page is checked, so the loading dialog goes away even if the page was
    // destroyed during the wait.
    loading.close();
    if (!guard)
        co_return;
    m_submitting = false;
    if (!ok)
        co_return;
    // A successful answer can still name repeated entries. The page then stays open beneath the
    // sheet that lists them, with the picks cleared so that the next save does not send the same
    // ones again.
    if (repeats && !repeats->isEmpty()) {
        m_chosenIcons.clear();
        _buildGroupList();
        _showRepeat(*repeats);
        co_return;
    }
    closeRoute(this);
}

// Shows the repeated entries in a sheet that is for reading only: the cells get no tap handler and
// no ripple.
void CategorySubmitPage::_showRepeat(const QList<CategoryIcon> &repeats)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("categoryRepeatSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    column->addWidget(new SimpleSheetHeaderWidget(S::category_submit_repeat(), S::category_submit_repeat_hint()));
    auto *grid = new PNGridView(GridShape{.columns = 4, .aspectRatio = 1.2});
    grid->setObjectName(QStringLiteral("categoryRepeatGrid"));
    QList<QWidget *> cells;
    for (const CategoryIcon &entry : repeats) {
        QWidget *cell = buildCategoryItemBase(entry.name.value_or(QString()), entry.icon.value_or(QString()), false,
                                              QColor(), {}, {.withRipple = false});
        cells << cell;
    }
    grid->setCells(cells);
    column->addWidget(grid);
    // The button's callback closes the sheet through a guarded pointer, so it does nothing once
    // the sheet is gone.
    QPointer<QWidget> sheetGuard(sheet);
    column->addWidget(new SimpleSheetConfirmButtonWidget(S::common_i_see(), [sheetGuard] {
        if (sheetGuard)
            closeRoute(sheetGuard);
    }));
    showSheet(this, sheet);
}
