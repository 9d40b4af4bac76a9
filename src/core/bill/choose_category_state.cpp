/*
 * Runs the category grid: a load reads the local tree, settles the selection and shows the list,
 * then may do the same with the server's tree. Loads and category events each take a new
 * generation number, and a result that comes back after a newer one began, or after close, is
 * dropped. The selection itself sits in the notifier, while the open panel and the mark that the
 * user chose are kept here. Taps change the same state and reach the page through the notifier and
 * the rebuild and onChoose callbacks.
 */
#include "core/bill/choose_category_state.h"

#include "core/eventbus/event_names.h"

namespace {

bool hasSubs(const Category &category)
{
    return category.subList && !category.subList->isEmpty();
}

bool isFirstLevel(const Category &category)
{
    // A missing parent id counts as having no parent.
    return category.level == 1 && category.parentid.value_or(Category::NON_PARENT_ID) == Category::NON_PARENT_ID;
}

bool isSecondLevel(const Category &category)
{
    return category.level == 2 && category.parentid.value_or(-1) > 0;
}

// Whether the category (by id) is in the tree, as a first-level category or a sub-category.
bool listed(const QList<Category> &list, qint64 id)
{
    for (const Category &c : list) {
        if (c.id == id)
            return true;
        if (c.subList) {
            for (const Category &sub : *c.subList) {
                if (sub.id == id)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

// The notifier and the source are held by reference, so both must outlive this state.
ChooseCategoryState::ChooseCategoryState(ChooseCategoryNotifier &notifier, CategorySource &source, Options options,
                                         QObject *parent)
    : QObject(parent), m_notifier(notifier), m_source(source), m_options(std::move(options))
{}

const QList<Category> &ChooseCategoryState::list() const
{
    // Static, because a reference is returned and there is no list to refer to before the first
    // load.
    static const QList<Category> empty;
    return m_list ? *m_list : empty;
}

QCoro::Task<void> ChooseCategoryState::_initCategoryList()
{
    return load(true);
}

QCoro::Task<void> ChooseCategoryState::onBookChanged()
{
    // This is a closed node rather than an empty optional, so the load below does not open the
    // first panel by default again.
    m_node = OpenedCategoryNode{};
    // A choice made in the previous book must not hold back the preselection from the new book's
    // server tree.
    m_userChose = false;
    return load(true);
}

void ChooseCategoryState::listenToCategoryEvents()
{
    auto reload = [this](int type) { [[maybe_unused]] auto task = onCategoryEvent(type); };
    m_events.add(QLatin1String(Events::categoryUpdate), [reload](const QVariant &type) { reload(type.toInt()); });
    m_events.add(QLatin1String(Events::categoryReorder), [reload](const QVariant &type) { reload(type.toInt()); });
    // The delete payload is a list with the type at index 1; a shorter one is ignored.
    m_events.add(QLatin1String(Events::categoryDelete), [reload](const QVariant &payload) {
        const QVariantList items = payload.toList();
        if (items.size() > 1)
            reload(items.at(1).toInt());
    });
}

QCoro::Task<void> ChooseCategoryState::onCategoryEvent(int type)
{
    if (type != m_options.cateType)
        co_return;
    // The new number outdates a load still waiting, so its older tree cannot replace the one read
    // here.
    const quint64 generation = ++m_generation;
    QPointer<ChooseCategoryState> guard(this);
    const qint64 bookId = m_options.bookId ? m_options.bookId() : -1;
    const QList<Category> list = co_await m_source.loadList(bookId, m_options.cateType);
    if (!guard || !isCurrent(generation))
        co_return;
    _refreshList(list, true);
}

QCoro::Task<void> ChooseCategoryState::load(bool refreshFromServer)
{
    const quint64 generation = ++m_generation;
    QPointer<ChooseCategoryState> guard(this);
    const qint64 bookId = m_options.bookId ? m_options.bookId() : -1;
    const QList<Category> list = co_await m_source.loadList(bookId, m_options.cateType);
    // The guard is tested first, since isCurrent reads members that are gone once the state is
    // destroyed.
    if (!guard || !isCurrent(generation))
        co_return;
    // The preselection may open the first panel, so it comes before the list's rebuild, which then
    // draws both.
    _setSelectedCategory(list);
    _refreshList(list, true);
    if (refreshFromServer)
        co_await _updateCategoryList(generation);
}

QCoro::Task<void> ChooseCategoryState::_updateCategoryList(quint64 generation)
{
    const qint64 bookId = m_options.bookId ? m_options.bookId() : -1;
    // An empty local tree is fetched even when the throttle says no refresh is due.
    if (!m_source.needRefresh(bookId, m_options.cateType) && !list().isEmpty())
        co_return;
    QPointer<ChooseCategoryState> guard(this);
    const QList<QList<Category>> lists = co_await m_source.refresh(bookId, m_options.cateType);
    if (!guard || !isCurrent(generation))
        co_return;
    const int index = m_options.cateType == 0 ? 0 : 1;
    const QList<Category> list = index < lists.size() ? lists.at(index) : QList<Category>();
    // An empty answer, as after a failure, leaves the local tree and the selection as they are.
    if (list.isEmpty())
        co_return;
    // A choice the user made while the refresh ran stays while the new tree lists it.
    const std::optional<Category> chosen = selected();
    if (!(m_userChose && chosen && chosen->id && listed(list, *chosen->id)))
        _setSelectedCategory(list);
    _refreshList(list, true);
}

// With a preselect id the search takes the first match among first-level categories and their
// sub-categories. If nothing matches, the stored selection stays and onChoose receives none.
void ChooseCategoryState::_setSelectedCategory(const QList<Category> &list)
{
    std::optional<Category> candidate;
    if (m_options.initCateId < 1) {
        if (!list.isEmpty())
            candidate = list.first();
        _expandFirstSubListDefault(candidate);
    } else {
        for (const Category &c : list) {
            if (!isFirstLevel(c))
                continue;
            if (c.id == m_options.initCateId) {
                candidate = c;
                break;
            }
            if (c.isParent() && c.subList) {
                for (const Category &sub : *c.subList) {
                    if (sub.id == m_options.initCateId) {
                        candidate = sub;
                        break;
                    }
                }
                // The inner break leaves only the sub-category loop; this one ends the whole
                // search.
                if (candidate)
                    break;
            }
        }
    }
    // A false result means the notifier told nobody, so the grid is redrawn directly.
    if (!select(candidate))
        rebuild();
    choose(candidate);
}

void ChooseCategoryState::_expandFirstSubListDefault(const std::optional<Category> &category)
{
    // Any node already set, even a closed one, stops the default, so a panel the user closed stays
    // closed on later loads.
    if (!m_options.expandSubList || m_node || !category || !hasSubs(*category))
        return;
    m_node = OpenedCategoryNode{category, 0, 0};
}

void ChooseCategoryState::_refreshList(const QList<Category> &list, bool rebuildNow)
{
    if (m_closed)
        return;
    m_list = list;
    // The open panel holds its own copy of the category; it is swapped for the new one with the
    // same id so that its sub-categories match the list.
    if (m_node && m_node->category) {
        for (const Category &c : list) {
            if (c.id == m_node->category->id) {
                m_node->category = c;
                break;
            }
        }
    }
    if (rebuildNow)
        rebuild();
}

void ChooseCategoryState::_onClickParent(const Category &category, int row, int column)
{
    m_userChose = true;
    // A second tap on the open parent closes its panel and selects the parent itself, in place of
    // a chosen sub-category.
    if (m_node && m_node->category && m_node->category->id == category.id) {
        m_node = OpenedCategoryNode{};
        rebuild();
        select(category);
        return;
    }
    // A parent without sub-categories closes whatever panel was open.
    m_node = hasSubs(category) ? OpenedCategoryNode{category, row, column} : OpenedCategoryNode{};
    const std::optional<Category> stored = selected();
    // A stored sub-category of the tapped parent stays selected: with parent id 3 stored, a tap on
    // category 3 only opens the panel.
    if (stored && stored->parentid.value_or(-1) > 0 && stored->parentid == category.id)
        rebuild();
    else if (!select(category))
        rebuild();
    choose(category);
}

void ChooseCategoryState::_onClickSub(const Category &sub)
{
    m_userChose = true;
    select(sub);
    // Called even when the same sub-category is tapped again and the notifier stays silent.
    choose(sub);
}

std::optional<Category> ChooseCategoryState::selected() const
{
    // The book is asked for at each call, so after a switch this answers for the new book.
    return m_notifier.get(m_options.bookId ? m_options.bookId() : -1, m_options.cateType);
}

ChooseCategoryState::CellLook ChooseCategoryState::parentCell(const Category &category) const
{
    CellLook look{false, category.name.value_or(QString()), category.icon.value_or(QString())};
    const std::optional<Category> stored = selected();
    if (!stored)
        return look;
    if (isFirstLevel(*stored) && stored->id == category.id) {
        look.selected = true;
    } else if (isSecondLevel(*stored) && stored->parentid == category.id) {
        look.selected = true;
        // With "Lunch" stored under "Food", the parent's cell reads "Food-Lunch".
        look.name += u'-' + stored->name.value_or(QString());
        look.icon = stored->icon.value_or(QString());
    }
    return look;
}

bool ChooseCategoryState::isSubSelected(const Category &sub) const
{
    const std::optional<Category> stored = selected();
    return stored && stored->id == sub.id;
}

bool ChooseCategoryState::select(const std::optional<Category> &category)
{
    return m_notifier.select(category, m_options.bookId ? m_options.bookId() : -1);
}

void ChooseCategoryState::rebuild()
{
    if (m_options.rebuild)
        m_options.rebuild();
}

void ChooseCategoryState::choose(const std::optional<Category> &category)
{
    if (m_options.onChoose)
        m_options.onChoose(category);
}

ChooseCategoryState::Layout ChooseCategoryState::layoutFor(Window window, bool landscape, double widthOverHeight)
{
    switch (window) {
    case Window::SmallPhone:
        return {5, 0.9};
    case Window::Desktop:
        // Desktops go by the window's proportions and ignore landscape: 1600 by 1000 gives 1.6,
        // hence cells twice as wide as high.
        return {8, widthOverHeight >= 1.3 ? 2.0 : 1.0};
    case Window::Tablet:
        return {6, landscape ? 2.2 : 1.2};
    case Window::Other:
        break;
    }
    return {5, landscape ? 2.0 : 1.0};
}

QList<QList<Category>> ChooseCategoryState::rows(const QList<Category> &list, int columns)
{
    QList<QList<Category>> out;
    // A step of 0 or less would never bring the loop below to its end.
    if (columns < 1)
        return out;
    // The last row may be shorter, as mid stops at the list's end: 12 categories in 5 columns give
    // rows of 5, 5 and 2.
    for (qsizetype i = 0; i < list.size(); i += columns)
        out << list.mid(i, columns);
    return out;
}
