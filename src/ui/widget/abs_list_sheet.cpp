/*
 * Builds and runs a sheet that lists row widgets, with an optional title row, empty-state block
 * and spinner stacked over one another in a single grid cell. The content is created on first
 * need, by a size query, the show event or the start of the state, whichever comes first. The
 * start also queues the load unless rows were supplied; the template's loadData() then feeds
 * results back through setLoading() and rebuild(), which replaces the row widgets and refreshes
 * the overlays. SimpleOptionListSheet is the ready-made case, with its options as the rows.
 */
#include "ui/widget/abs_list_sheet.h"

#include "ui/base/decorations.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/network_image.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr char kNoDataPicture[] = "assets/guide/no_data.svg";

// The title tile of a list sheet, over a 0.5 line in the divider colour.
class TitleTile : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The strip hugs the bottom edge: on a tile 56 high it covers 55.5 to 56.
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), ThemeManager::current().dividerColor);
    }
};
} // namespace

AbsListSheetBase::AbsListSheetBase(Fields fields, QWidget *parent) : QWidget(parent), m_fields(std::move(fields))
{}

// Building is put off until after construction because build() calls virtual methods, and a call
// from the base constructor would not reach the overrides of the concrete sheet. The cast is
// needed because the size queries that trigger it are const.
void AbsListSheetBase::ensureBuilt() const
{
    if (!m_built)
        const_cast<AbsListSheetBase *>(this)->build();
}

void AbsListSheetBase::build()
{
    // Set before anything is created: a size query arriving in the middle then cannot start a
    // second build, and the rebuild() at the end would return at once without it.
    m_built = true;
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    // 1. The title row over the list (or what the sheet puts in its place).
    grid->addWidget(buildListWidget(), 0, 0);
    // Lets the sheet hold the focus itself, which onStateStarted() relies on so that arrow keys
    // arrive before any row is focused.
    setFocusPolicy(Qt::StrongFocus);

    // 2. The empty-state block.
    if (!m_fields.emptyHint.isEmpty()) {
        // The block lies in the same cell as the list and above it, so it must let the mouse
        // through to the list underneath.
        m_emptyBlock = new QWidget;
        m_emptyBlock->setObjectName(QStringLiteral("pnEmptyBlock"));
        m_emptyBlock->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *block = new QVBoxLayout(m_emptyBlock);
        block->setContentsMargins(0, 108, 0, 108);
        block->setSpacing(0);
        block->addWidget(SvgPicture::asset(QString::fromLatin1(kNoDataPicture), QSize(80, 80)), 0, Qt::AlignHCenter);
        block->addSpacing(24);
        QLabel *hint = new StyledLabel(m_fields.emptyHint, [] { return buildHintTextStyle(); });
        hint->setObjectName(QStringLiteral("pnEmptyHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        block->addWidget(hint);
        grid->addWidget(m_emptyBlock, 0, 0, Qt::AlignTop | Qt::AlignHCenter);
    }

    // 3. The spinner, while loading (never for ready-made rows).
    if (!m_fields.hasData) {
        auto *box = new QWidget;
        box->setFixedSize(32, 32);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(new PNActivityIndicator(20), 0, Qt::AlignCenter);
        m_spinner = box;
        grid->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    }
    // Creates the first row widgets and gives the block and the spinner their first visibility.
    rebuild();
}

QWidget *AbsListSheetBase::buildListWidget()
{
    auto *listWidget = new QWidget;
    auto *column = new QVBoxLayout(listWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_fields.title.isEmpty()) {
        m_titleRow = buildTitle(m_fields.title, m_fields.subTitle);
        column->addWidget(m_titleRow);
    }
    if (QWidget *header = buildHeader())
        column->addWidget(header);
    column->addWidget(buildRowsArea(), 1);
    return listWidget;
}

QWidget *AbsListSheetBase::buildRowsArea()
{
    m_rowsBox = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // The stretch stays last because placeRows() inserts from index 0. It takes up spare height,
    // so a few rows stay together at the top.
    m_rowsLayout->addStretch(1);
    m_list = new ContentScrollArea(m_rowsBox, !m_fields.shrinkWrap);
    m_list->setProperty("pnPrimaryScroll", true);
    // Arrow keys move between rows instead of scrolling the list.
    m_list->installEventFilter(this);
    return m_list;
}

void AbsListSheetBase::placeRows(const QList<QWidget *> &rows)
{
    // Null when a sheet overrides buildRowsArea() or buildListWidget() without calling the
    // default; such a sheet places its rows in its own override.
    if (!m_rowsLayout)
        return;
    // Three rows go to indexes 0, 1 and 2, which pushes the stretch to 3.
    int at = 0;
    for (QWidget *row : rows)
        m_rowsLayout->insertWidget(at++, row);
}

bool AbsListSheetBase::hasHeightForWidth() const
{
    // A parent layout may ask for sizes before the sheet is shown. Without the content in place it
    // would get the measure of an empty widget; the same holds for the two queries below.
    ensureBuilt();
    return QWidget::hasHeightForWidth();
}

int AbsListSheetBase::heightForWidth(int width) const
{
    ensureBuilt();
    return QWidget::heightForWidth(width);
}

QSize AbsListSheetBase::sizeHint() const
{
    ensureBuilt();
    return QWidget::sizeHint();
}

TextStyle AbsListSheetBase::getTitleStyle() const
{
    return ThemeManager::current().textTheme.bodyMedium.withSize(18).withWeight(600);
}

QWidget *AbsListSheetBase::buildTitle(const QString &title, const QString &subtitle)
{
    auto *tile = new TitleTile;
    tile->setObjectName(QStringLiteral("pnSheetTitleRow"));
    tile->setMinimumHeight(56);
    auto *row = new QHBoxLayout(tile);
    // Asked for anew each time the title is built, which is how rebuildTitle() picks up changed
    // actions.
    const QList<ActionItem> actions = buildActions();
    if (actions.isEmpty()) {
        const QMargins standard = ThemeManager::current().listTilePadding;
        row->setContentsMargins(standard.left(), 12, standard.right(), 12);
    } else {
        // The end margin is small because an action button brings 8 of its own padding: 4 + 8 puts
        // its content 12 from the edge.
        row->setContentsMargins(16, 12, 4, 12);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *titleLabel = new StyledLabel(title, [this] { return getTitleStyle(); });
    titleLabel->setObjectName(QStringLiteral("pnSheetTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty())
        texts->addWidget(new StyledLabel(subtitle, [] { return buildHintTextStyle(); }));
    row->addLayout(texts, 1);
    for (const ActionItem &action : actions)
        row->addWidget(buildActionButton(action.title, action.icon, action.onTap, action.semanticsLabel));
    return tile;
}

QWidget *AbsListSheetBase::buildActionButton(const QString &title, const QIcon &icon, std::function<void()> onTap,
                                             const QString &semanticsLabel)
{
    auto *button = new PNButtonBase;
    button->setSurface({}, 4);
    button->setPadding(QMargins(8, 6, 8, 6));
    button->contentRow()->setSpacing(2);
    // The title takes the text button's foreground colour, as any text button's label does.
    button->addLabel(title, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withWeight(700).withColor(t.textButtonForeground);
    });
    button->setVeilColor([] { return ThemeManager::current().textButtonForeground; });
    if (!icon.isNull())
        button->addContent(new PNIconView(icon, 20, [] { return ThemeManager::current().scheme.secondary; }));
    button->setAccessibleName(semanticsLabel.isEmpty() ? title : semanticsLabel);
    button->setOnPressed(std::move(onTap));
    return button;
}

void AbsListSheetBase::setLoading(bool loading)
{
    // The flag starts as true, so the first load's setLoading(true) ends here and the spinner
    // simply stays.
    if (m_loading == loading)
        return;
    m_loading = loading;
    updateOverlays();
}

void AbsListSheetBase::updateOverlays()
{
    // With ready-made rows the template's constructor calls setLoading(false) before anything is
    // built. The flag is kept, and the rebuild() that ends build() applies it.
    if (!m_built)
        return;
    const bool empty = itemCount() == 0;
    if (m_spinner)
        m_spinner->setVisible(m_loading);
    if (m_emptyBlock)
        m_emptyBlock->setVisible(empty);
}

void AbsListSheetBase::rebuildTitle()
{
    if (!m_titleRow)
        return;
    QWidget *parent = m_titleRow->parentWidget();
    auto *layout = parent ? qobject_cast<QBoxLayout *>(parent->layout()) : nullptr;
    if (!layout)
        return;
    // The new row takes the old one's place, so a header and the list stay below it. When the
    // title row is not in a box layout, nothing is changed.
    const int index = layout->indexOf(m_titleRow);
    if (index < 0)
        return;
    QWidget *old = m_titleRow;
    m_titleRow = buildTitle(m_fields.title, m_fields.subTitle);
    layout->insertWidget(index, m_titleRow);
    layout->removeWidget(old);
    old->hide();
    old->deleteLater(); // the tap that asked for this may still run inside it
}

// Replaces all row widgets instead of updating them, so pointers from rowWidgets() must not be
// kept across a call. Before the sheet is built this does nothing, since build() ends with a
// rebuild of its own.
void AbsListSheetBase::rebuild()
{
    if (!m_built)
        return;
    // Later: a row may be rebuilt from inside its own tap.
    for (QWidget *row : std::as_const(m_rows)) {
        if (m_rowsLayout)
            m_rowsLayout->removeWidget(row);
        // Deletion waits for the event loop, so the old row is hidden now to keep it from showing
        // among the new ones.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const int count = itemCount();
    for (int i = 0; i < count; ++i) {
        // A null row is skipped, so positions in m_rows can differ from item indexes: if item 1 of
        // three gives null, item 2 sits at position 1.
        if (QWidget *row = buildRow(i))
            m_rows << row;
    }
    // Held back while loading, so an empty local result does not show the placeholder before the
    // server has answered. It joins m_rows and is therefore removed by the next rebuild like any
    // row.
    if (count == 0 && !m_loading) {
        if (QWidget *placeholder = buildEmptyPlaceHolder())
            m_rows << placeholder;
    }
    placeRows(m_rows);
    updateOverlays();
    // The rows may have changed the height wanted, so the parent layout is told to measure again.
    updateGeometry();
    Q_EMIT rebuilt();
}

void AbsListSheetBase::onStateStarted()
{
    ensureBuilt();
    // The keys go to the sheet from the start (a route's frame is focused only when nothing
    // inside it is).
    if (isVisible() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    if (m_fields.hasData)
        return;
    // After the first frame, which shows the sheet with its spinner.
    QTimer::singleShot(0, this, [this] { startLoad(); });
}

void AbsListSheetBase::showEvent(QShowEvent *event)
{
    ensureBuilt();
    QWidget::showEvent(event);
}

void AbsListSheetBase::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && event->modifiers() == Qt::NoModifier &&
        moveRowFocus(event->key() == Qt::Key_Down ? 1 : -1)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool AbsListSheetBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // True swallows the key, so the list does not scroll as well. When no further row takes
        // the focus the result is false and the list handles the key itself.
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers() == Qt::NoModifier)
            return moveRowFocus(key->key() == Qt::Key_Down ? 1 : -1);
    }
    return QWidget::eventFilter(watched, event);
}

bool AbsListSheetBase::moveRowFocus(int step)
{
    // The widget of a row that takes the focus: the row itself or the first inside it.
    const auto focusTarget = [](QWidget *row) -> QWidget * {
        if (!row->isVisible() || !row->isEnabled())
            return nullptr;
        // The Tab bit is also part of StrongFocus; a widget that takes focus by click alone does
        // not count.
        if (row->focusPolicy() & Qt::TabFocus)
            return row;
        for (QWidget *inside : row->findChildren<QWidget *>()) {
            if ((inside->focusPolicy() & Qt::TabFocus) && inside->isVisible() && inside->isEnabled())
                return inside;
        }
        return nullptr;
    };
    QWidget *focused = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        // The focus may sit on a widget inside the row, such as a button, so ancestry is checked
        // too.
        if (m_rows[i] == focused || m_rows[i]->isAncestorOf(focused)) {
            current = i;
            break;
        }
    }
    // With no row focused, Down starts at the first row and Up at the last: of five rows, Up
    // starts at 4. With row 2 focused, Down starts at 3. The loop passes over rows that cannot
    // take the focus and does not wrap round at the ends.
    int i = current < 0 ? (step > 0 ? 0 : int(m_rows.size()) - 1) : current + step;
    for (; i >= 0 && i < m_rows.size(); i += step) {
        if (QWidget *target = focusTarget(m_rows[i])) {
            target->setFocus(Qt::TabFocusReason);
            // Null when the sheet supplies its own rows area.
            if (m_list)
                m_list->ensureWidgetVisible(m_rows[i], 0, 0);
            return true;
        }
    }
    return false;
}

// The options go in as ready-made data, so the start of the state queues no load. The three load
// methods below complete the template's interface; if loadData() is called all the same, it reads
// back the current items, asks no server and redraws them.
SimpleOptionListSheet::SimpleOptionListSheet(const QStringList &options, const QString &title,
                                             std::function<void(int, const QString &)> callback,
                                             SimpleOptionListOptions options2, QWidget *parent)
    : AbsListSheetState<QString>({.title = title, .shrinkWrap = true, .data = QList<QString>(options)}, parent),
      m_callback(std::move(callback)), m_options(std::move(options2))
{}

QCoro::Task<std::optional<QList<QString>>> SimpleOptionListSheet::loadFromDB()
{
    co_return m_items;
}

QCoro::Task<std::optional<QList<QString>>> SimpleOptionListSheet::loadFromAPI()
{
    co_return std::nullopt;
}

QCoro::Task<bool> SimpleOptionListSheet::needRefresh(QList<QString>)
{
    co_return false;
}

QWidget *SimpleOptionListSheet::buildItem(const QString &row, int index)
{
    // A built row is returned as it is: the callback is not attached to it, so the builder has to
    // handle taps itself.
    if (m_options.builder)
        return m_options.builder(index);
    auto *tile = new PNInkWell;
    tile->setDividers(0.5, 0);
    // A dense list tile: 48 high with one line, 64 with two.
    const bool withHint = index < m_options.hints.size();
    tile->setMinimumHeight(withHint ? 64 : 48);
    auto *layout = new QHBoxLayout(tile);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(16);
    if (!m_options.iconSvg.isEmpty())
        layout->addWidget(new NetworkImage(m_options.iconSvg.value(index), QSize(32, 32)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setAlignment(Qt::AlignVCenter); // the lines stay together in the middle of the row
    texts->addWidget(new StyledLabel(row, [] { return ThemeManager::current().textTheme.bodyMedium; }));
    if (withHint) {
        QLabel *hint = new StyledLabel(m_options.hints[index], [] { return buildHintTextStyle(); });
        hint->setObjectName(QStringLiteral("pnOptionHint"));
        texts->addWidget(hint);
    }
    layout->addLayout(texts, 1);
    if (m_callback)
        tile->setOnTap([this, index, row] { m_callback(index, row); });
    return tile;
}
