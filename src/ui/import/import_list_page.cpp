/*
 * Lists the user's import packs as cards and deletes a pack together with its bills. When the
 * state starts, the refresh indicator is shown; its handler _onRefresh() fetches the packs into
 * m_packs, and redraw() rebuilds the rows from that list. A row's delete button leads through two
 * confirmations to _onDelete(), which asks the server first and changes the list and the local
 * database only after it agrees. The page can be closed during either request, so both coroutines
 * check a QPointer before touching it again.
 */
#include "ui/import/import_list_page.h"

#include "core/account/account_manager.h"
#include "core/db/bill_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/import_api.h"
#include "core/utils/date_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// ---- a row -----------------------------------------------------------------------------------

ImportPackItemWidget::ImportPackItemWidget(const ImportPack &pack, std::function<void(const ImportPack &)> onDelete,
                                           QWidget *parent)
    : QWidget(parent), m_pack(pack)
{
    setObjectName(QStringLiteral("importPackRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    const auto line = [&](const QString &text, bool small) {
        auto *label = new StyledLabel(text, [small] {
            const ThemeData &t = ThemeManager::current();
            return small ? buildHintTextStyle() : t.textTheme.bodyMedium;
        });
        // Pack and file names are shown as written; with automatic detection a name containing
        // tags would be rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        texts->addWidget(label);
        m_lines << label;
    };
    // Missing values fall back instead of dropping the line: no name gives an empty first line, no
    // count gives 0. Only the file line is left out, so a row has two or three lines.
    line(pack.name.value_or(QString()), false);
    if (pack.info && pack.info->name && !pack.info->name->isEmpty())
        line(S::import_pack_file() + QStringLiteral("：") + *pack.info->name, true);
    line(time2DateTime(pack.time.value_or(0)) + QStringLiteral("  ") + QString::number(pack.count.value_or(0)) +
             S::common_tiao(),
         true);
    row->addLayout(texts, 1);
    m_delete = PNAlertButton::createSmall(S::common_delete(), [this, onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete(m_pack);
    });
    m_delete->setObjectName(QStringLiteral("importPackDelete"));
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
}

QStringList ImportPackItemWidget::lines() const
{
    QStringList out;
    for (const QLabel *label : m_lines)
        out << label->text();
    return out;
}

void ImportPackItemWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, ThemeManager::current().cardColor);
}

// ---- the page --------------------------------------------------------------------------------

ImportList::ImportList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("importListPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::import_record_title(), {.tapScrollToTop = true}));

    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(12, 0, 12, 12);
    m_listLayout->setSpacing(12);
    // The stretch stays the last item and pushes the rows to the top. redraw() inserts rows before
    // it.
    m_listLayout->addStretch(1);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([this] { return m_list; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    m_indicator = new PNRefreshIndicator(scroll, [this] { return _onRefresh(); });
    stack->addWidget(m_indicator, 0, 0);
    auto *empty = new StyledLabel(S::import_pack_empty(), [] { return buildHintTextStyle(); });
    empty->setObjectName(QStringLiteral("importPackEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    // The hint lies over the list in the same grid cell, so mouse events have to pass through it
    // to the scroll area below.
    empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_empty = empty;
    stack->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    layout->addLayout(stack, 1);
    // Needs the list layout and the hint to exist already. With no packs loaded yet, it shows the
    // empty hint.
    redraw();
}

ImportList::~ImportList() = default;

void ImportList::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void ImportList::onStateStarted()
{
    // Right after the first frame, with the spinner showing.
    QPointer<ImportList> guard(this);
    // The state is checked again when the call fires, since the page can be closed before the
    // event loop gets to it.
    QTimer::singleShot(0, this, [guard] {
        if (guard && guard->isStateStarted())
            guard->m_indicator->showRefresh();
    });
}

QList<ImportPackItemWidget *> ImportList::rows() const
{
    QList<ImportPackItemWidget *> out;
    for (int i = 0; i < m_listLayout->count(); ++i)
        if (auto *row = qobject_cast<ImportPackItemWidget *>(m_listLayout->itemAt(i)->widget()))
            out << row;
    return out;
}

bool ImportList::isEmptyHintShown() const
{
    // Asks whether the hint would show if the page did, so the answer holds before the page is on
    // screen.
    return m_empty->isVisibleTo(const_cast<ImportList *>(this));
}

void ImportList::redraw()
{
    // rows() returns a separate list, so taking items out of the layout does not disturb the loop.
    for (ImportPackItemWidget *row : rows()) {
        m_listLayout->removeWidget(row);
        // Deletion is deferred so that a row is not destroyed while one of its own handlers may
        // still be running; hiding it keeps it from showing until then.
        row->hide();
        row->deleteLater();
    }
    int at = 0;
    for (const ImportPack &pack : m_packs) {
        auto *row = new ImportPackItemWidget(pack, [this](const ImportPack &p) { confirmDelete(p); });
        // Counting up from 0 keeps the order of m_packs and leaves the stretch behind the last
        // row.
        m_listLayout->insertWidget(at++, row);
    }
    m_listLayout->setContentsMargins(12, m_packs.isEmpty() ? 0 : 12, 12, 12);
    m_empty->setVisible(m_packs.isEmpty());
}

QCoro::Task<> ImportList::_onRefresh()
{
    // Each load takes its own number. If a second refresh starts while the first waits, the
    // counter is 2 when the answer to load 1 arrives, and that answer is dropped.
    const int generation = ++m_loadGeneration;
    QPointer<ImportList> guard(this);
    const QString uid = AccountManager::instance().userId();
    const APIResult result = co_await ImportAPI::packs(uid);
    // A page closed meanwhile, or a load overtaken by a newer one, changes nothing.
    if (!guard || !isStateStarted() || generation != m_loadGeneration)
        co_return;
    // A failed load leaves the packs already listed in place.
    if (!result.isSuccess())
        co_return;
    const QList<ImportPack> *packs = result.dataAs<QList<ImportPack>>();
    // A successful answer without a pack list counts as an empty one and brings up the empty hint.
    m_packs = packs ? *packs : QList<ImportPack>();
    redraw();
}

void ImportList::confirmDelete(const ImportPack &pack)
{
    // The page may be gone by the time either dialog is answered, so the guard is checked at both
    // steps. The pack is captured by value, because a refresh may delete the row it came from
    // while a dialog is open.
    QPointer<ImportList> guard(this);
    showDialogReact(this, S::common_delete(), S::import_pack_delete_msg(),
                    {.confirmCallback =
                         [guard, pack] {
                             if (!guard)
                                 return;
                             showConfirmCodeDialog(guard, [guard, pack] {
                                 if (guard)
                                     guard->_onDelete(pack);
                             });
                         },
                     .confirmText = S::import_pack_delete_confirm(),
                     .themeColor = ThemeManager::current().errorColor});
}

// The pack is taken by value so that the coroutine has its own copy, whatever happens to the
// caller's callback during the request.
QCoro::Task<> ImportList::_onDelete(ImportPack pack)
{
    const RouteHandle loading = showLoadingDialog(this);
    // Read once before the request, so the local deletion below uses the same user as the server
    // call even if the account changes meanwhile.
    const QString uid = AccountManager::instance().userId();
    const qint64 packId = pack.id.value_or(0);
    QPointer<ImportList> guard(this);
    const APIResult result = co_await ImportAPI::deletePack(uid, packId);
    // Closed before the result is looked at, so the loading dialog goes away on failure too, and
    // without needing the page.
    loading.close();
    if (!result.isSuccess())
        co_return;
    if (guard && isStateStarted()) {
        // Matched by id rather than by position, since a refresh finishing during the request may
        // have replaced the list.
        guard->m_packs.removeIf([packId](const ImportPack &p) { return p.id.value_or(0) == packId; });
        guard->redraw();
    }
    // The server has deleted them: the device follows, also when the page was closed meanwhile.
    DbError error;
    // If this fails, the pack has already left the list; the error is logged and no event is sent.
    if (!BillDao().deleteImportList(uid, packId, &error)) {
        qWarning().noquote() << "========== import: the bills of the pack were not deleted:" << error.message();
        co_return;
    }
    // Sent only after the local bills are deleted, so a listener that reads the database again no
    // longer finds them.
    EventBus::instance().sendEvent(QString::fromLatin1(Events::billMainRefreshLocal));
}
