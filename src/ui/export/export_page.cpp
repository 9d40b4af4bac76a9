/*
 * Lets the user narrow the bills by book, date range, types and account, fetches the matching ones
 * page by page and writes them into one file. Each chooser stores its answer in a member and
 * rebuilds the rows; _startExport() reads those members after the target file is chosen and hands
 * the collected bills to saveData(). When an export ends on a live page, rebuildBottom() shows
 * either the start button or the result row, depending on m_resultFilePath. Coroutines and sheet
 * callbacks hold the page through a QPointer, because it can be destroyed while they wait.
 */
#include "ui/export/export_page.h"

#include "core/account/account_manager.h"
#include "core/book/book_manager.h"
#include "core/db/book_dao.h"
#include "core/export/exporter.h"
#include "core/i18n/s.h"
#include "core/network/api/bill_api.h"
#include "core/utils/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "platform/gui/file_opener.h"
#include "platform/gui/file_saver.h"
#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/export/export_bill_type_sheet.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_filter_panel.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_labels.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

ExportPage::ExportPage(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("exportPage"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_emptyPage = new LazyLoadEmptyPage({.title = S::export_title()});
    m_layout->addWidget(m_emptyPage);
    // Without another choice the export covers the book that is current when the page is made.
    m_book = BookManager::instance().currentBook();
}

ExportPage::~ExportPage() = default;

QString ExportPage::guideUrl()
{
    QString host = QString::fromUtf8(BuildSettings::docsHost);
    // The slash is added only when the host lacks one, so a host with or without it gives the same
    // address.
    if (!host.endsWith(QLatin1Char('/')))
        host += QLatin1Char('/');
    return host + QStringLiteral("export_guide_ios.html");
}

QString ExportPage::displayPath(const QString &path)
{
    switch (DeviceInfo::instance().os()) {
    case OsKind::Android: {
        // The root ends in a slash, so what remains is a relative path:
        // "/storage/emulated/0/Download/a.csv" is shown as "Download/a.csv". A path outside the
        // root is shown whole.
        const QString root = QStringLiteral("/storage/emulated/0/");
        return path.startsWith(root) ? path.mid(root.size()) : path;
    }
    case OsKind::IOS:
        return QFileInfo(path).fileName();
    default:
        return QDir::toNativeSeparators(path);
    }
}

void ExportPage::onStateStarted()
{
    QPointer<ExportPage> guard(this);
    // The page may be destroyed or stopped within the delay; in both cases the full page is not
    // built.
    QTimer::singleShot(kReadyDelayMs, this, [guard] {
        if (guard && guard->isStateStarted())
            guard->becomeReady();
    });
}

void ExportPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void ExportPage::becomeReady()
{
    // The books are counted once, and m_severalBooks must be set before buildFullPage(), which
    // builds the rows and decides there whether the book row appears.
    const int books = BookDao().totalCount(AccountManager::instance().userId(), -1);
    m_severalBooks = books > 1;
    m_ready = true;
    buildFullPage();
    m_emptyPage->hide();
    m_fullPage->show();
}

QWidget *ExportPage::row(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

QString ExportPage::rowValue(const char *name) const
{
    // Relies on the value label being named after its row with "Value" added: "exportDateRow"
    // leads to "exportDateRowValue".
    return shownText(findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")));
}

// ---- the page ------------------------------------------------------------------------------------

void ExportPage::buildFullPage()
{
    m_fullPage = new QWidget;
    m_fullPage->setObjectName(QStringLiteral("exportFullPage"));
    auto *page = new QVBoxLayout(m_fullPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(AppTheme::buildAppBar(S::export_title()));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("exportBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The rows and the bottom part get a layout each, so either can be replaced without moving or
    // rebuilding the other.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);
    m_bottomBox = new QVBoxLayout;
    m_bottomBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bottomBox);
    column->addStretch(1);

    // The frame's builder returns the one body made above instead of making a new one, because
    // m_rowsBox and m_bottomBox point into that body.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    page->addWidget(scroll, 1);
    m_layout->addWidget(m_fullPage);
    rebuildRows();
    rebuildBottom();
}

void ExportPage::rebuildRows()
{
    // Until the full page exists there is no box to fill. Nothing is lost by returning, since
    // buildFullPage() calls this method again and the values are read from the members.
    if (!m_rowsBox)
        return;
    FormParts::retire(m_rows);
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *group = new OptionGroup({.title = S::export_group_common()});
    group->setObjectName(QStringLiteral("exportGroup"));
    column->addWidget(group);

    auto *guide =
        new ListTileWithLongTrailing({.title = S::export_guide_title(),
                                      .subtitle = S::export_guide_hint(),
                                      .trailingText = QStringLiteral(""),
                                      .onTap = [this] { openWebPage(this, S::export_guide_title(), guideUrl()); }});
    guide->setObjectName(QStringLiteral("exportGuideRow"));
    column->addWidget(guide);

    // The chosen flag is passed apart from the text, because the value alone does not tell a real
    // choice from the "to select" wording.
    const auto choiceRow = [&](const char *name, const QString &title, const QString &subtitle, const QString &value,
                               bool chosen, std::function<void()> onTap) {
        column->addWidget(FormParts::valueRow(name, title, subtitle, value, chosen, std::move(onTap)));
    };
    // Without this row the export uses the book the constructor took. A book with an empty name is
    // shown as not chosen, while _startExport() goes by its id.
    if (m_severalBooks) {
        const QString name = m_book ? m_book->name.value_or(QString()) : QString();
        choiceRow("exportBookRow", S::export_book(), QString(), name.isEmpty() ? S::common_to_select() : name,
                  !name.isEmpty(), [this] { _chooseBook(); });
    }
    choiceRow("exportDateRow", S::export_date_range(), QString(), _getExportDateName(), bool(m_dateFilter),
              [this] { _chooseDate(); });
    choiceRow("exportTypeRow", S::export_bill_type(), QString(), _getExportTypeName(), bool(m_typesFilter),
              [this] { _chooseTypes(); });
    choiceRow("exportAssetRow", S::export_account(), S::export_account_hint(), _getAssetsName(), bool(m_assetsFilter),
              [this] { _chooseAsset(); });
    m_rowsBox->addWidget(m_rows);
}

void ExportPage::rebuildBottom()
{
    if (!m_bottomBox)
        return;
    FormParts::retire(m_bottom);
    // The button belongs to the retired widget, so the raw pointer must not outlive it. It stays
    // null while the result row is shown, which is why _startExport() checks it before use.
    m_startButton = nullptr;
    m_bottom = new QWidget;
    auto *column = new QVBoxLayout(m_bottom);
    column->setSpacing(0);
    // The path is set only after a successful write and is not cleared again, so from the first
    // written file on this method builds the result row.
    if (m_resultFilePath.isEmpty()) {
        column->setContentsMargins(12, 24, 12, 24);
        m_startButton = new ProcessButton(S::export_start(), [this] { _startExport(); }, {.loading = m_exporting});
        m_startButton->setObjectName(QStringLiteral("exportStartButton"));
        column->addWidget(m_startButton);
        m_bottomBox->addWidget(m_bottom);
        return;
    }

    column->setContentsMargins(0, 12, 0, 0);
    auto *result = new PNInkWell;
    result->setObjectName(QStringLiteral("exportResultRow"));
    result->setSurface([] { return ThemeManager::current().cardColor; });
    auto *row = new QHBoxLayout(result);
    row->setContentsMargins(tileInset(), 12, tileInset(), 12);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new StyledLabel(S::export_result() + u'(' + QString::number(m_resultCount) + S::common_tiao() + u')',
                                  [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); });
    title->setObjectName(QStringLiteral("exportResultTitle"));
    texts->addWidget(title);
    const QString path = displayPath(m_resultFilePath);
    const QString subtitle = DeviceUtils::isPCDevice() ? S::export_file_path() + QStringLiteral(": ") + path : path;
    // The visible text goes through breakablePath() so that a long path can wrap; the accessible
    // name keeps the plain text.
    auto *pathLabel =
        new StyledLabel(FormParts::breakablePath(subtitle), [] { return ThemeManager::current().textTheme.bodySmall; });
    pathLabel->setObjectName(QStringLiteral("exportResultPath"));
    pathLabel->setWordWrap(true);
    pathLabel->setAccessibleName(subtitle);
    texts->addWidget(pathLabel);
    if (m_resultDroppedNulls > 0) {
        auto *dropped =
            new StyledLabel(QStringLiteral("文本中的 %1 个空字符无法写入文件，已删除").arg(m_resultDroppedNulls),
                            [] { return ThemeManager::current().textTheme.bodySmall; });
        dropped->setObjectName(QStringLiteral("exportResultDropped"));
        dropped->setWordWrap(true);
        texts->addWidget(dropped);
    }
    row->addLayout(texts, 1);
    auto *view = new StyledLabel(S::export_file_view(), [] {
        const ThemeData &th = ThemeManager::current();
        return th.textTheme.bodyMedium.withWeight(700).withColor(th.scheme.secondary);
    });
    view->setObjectName(QStringLiteral("exportResultView"));
    row->addWidget(view, 0, Qt::AlignVCenter);
    result->setOnTap([this] { _startShareFile(); });
    column->addWidget(result);

    auto *link = new PNButtonBase;
    link->setObjectName(QStringLiteral("exportMistranslateLink"));
    link->setSurface({}, 4);
    link->setVeilColor([] { return ThemeManager::current().scheme.secondary; });
    link->setPadding(QMargins(8, 6, 8, 6));
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QLabel *linkText = link->addLabel(S::export_file_mistranslate(), [] {
        const ThemeData &th = ThemeManager::current();
        return th.textTheme.bodySmall.withColor(th.hintColor);
    });
    // The underline is added to whatever font the label has at that moment. It is therefore
    // applied after addLabel() has styled the text, and again on each theme change, when restyling
    // may have replaced the font.
    const auto underline = [linkText] {
        QFont font = linkText->font();
        font.setUnderline(true);
        linkText->setFont(font);
    };
    underline();
    onThemeChanged(linkText, underline);
    link->setOnPressed([this] { openWebPage(this, S::export_guide_title(), guideUrl()); });
    auto *linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, 8, 8, 24);
    linkRow->addStretch(1);
    linkRow->addWidget(link);
    column->addLayout(linkRow);
    m_bottomBox->addWidget(m_bottom);
}

// ---- choices -------------------------------------------------------------------------------------

QString ExportPage::_getExportDateName() const
{
    if (!m_dateFilter)
        return S::common_to_select();
    const DateFilter &date = *m_dateFilter;
    // A range with two valid ends is shown as its dates. The last-two-years filter is excepted and
    // keeps its title even when both ends are valid.
    if (date.start().isValid() && date.end().isValid() && !date.isLast2Year())
        return format2Date(date.start()) + QStringLiteral(" ~ ") + format2Date(date.end());
    return DateFilter::getTitle(date);
}

QString ExportPage::_getExportTypeName() const
{
    if (!m_typesFilter)
        return S::common_to_select();
    if (m_typesFilter->isAll())
        return S::all();
    QStringList titles;
    // The titles come from the sheet, so the row uses the same words as the list the user picked
    // from. They are joined by a comma without a space, as in "支出,收入".
    for (int type : m_typesFilter->types())
        titles << ExportBillTypeSheet::typeTitle(type);
    return titles.join(u',');
}

QString ExportPage::_getAssetsName() const
{
    if (!m_assetsFilter)
        return S::common_to_select();
    if (m_assetsFilter->isAll())
        return S::all();
    // asset() is used without a null check: _chooseAsset() is the one place that sets
    // m_assetsFilter, and it adds an asset before storing the filter.
    return m_assetsFilter->asset()->name.value_or(QString());
}

void ExportPage::_chooseBook()
{
    // The handle is made before the chooser because the callback captures a copy of it, while
    // show() is called later on this one. Both copies have to refer to the same sheet for close()
    // to work.
    FormParts::SelfClosingSheet sheet;
    QPointer<ExportPage> guard(this);
    auto *chooser = new ChooseBookSheet(
        [guard, sheet](const Book &book) {
            sheet.close();
            if (!guard)
                return;
            guard->m_book = book;
            guard->rebuildRows();
        },
        S::export_book(), -1, std::nullopt);
    chooser->setObjectName(QStringLiteral("exportBookSheet"));
    sheet.show(this, chooser);
}

void ExportPage::_chooseDate()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<ExportPage> guard(this);
    auto *panel = new DateFilterPanel(
        [guard, sheet](std::shared_ptr<DateFilter> filter) {
            if (!guard)
                return;
            // The new filter replaces the pointer and leaves the old object as it is, so an export
            // that holds the earlier range goes on with it.
            guard->m_dateFilter = std::move(filter);
            guard->rebuildRows();
            sheet.close();
        },
        m_dateFilter, false);
    panel->setObjectName(QStringLiteral("exportDatePanel"));
    sheet.show(this, panel);
}

void ExportPage::_chooseTypes()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<ExportPage> guard(this);
    // The raw pointer is needed only during construction, since the sheet copies the filter.
    // Replacing m_typesFilter while the sheet is open therefore does it no harm.
    auto *types = new ExportBillTypeSheet(
        [guard, sheet](std::shared_ptr<TypesFilter> filter) {
            sheet.close();
            if (!guard)
                return;
            // A null filter, from confirming without any choice, puts the row back to "to select"
            // and leaves the export without a type filter.
            guard->m_typesFilter = std::move(filter);
            guard->rebuildRows();
        },
        m_typesFilter.get());
    sheet.show(this, types);
}

void ExportPage::_chooseAsset()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<ExportPage> guard(this);
    auto *assets = new ChooseAssetSheetWidget([guard, sheet](const std::optional<Asset> &asset) {
        sheet.close();
        // Without an asset the earlier account choice stays as it was.
        if (!guard || !asset)
            return;
        // A fresh filter is built instead of adding to the old one, so a new account replaces the
        // previous one, and an export under way keeps the object it started with.
        auto filter = std::make_shared<AssetsFilter>();
        filter->add(&*asset);
        guard->m_assetsFilter = std::move(filter);
        guard->rebuildRows();
    });
    assets->setObjectName(QStringLiteral("exportAssetSheet"));
    sheet.show(this, assets);
}

// ---- the export ----------------------------------------------------------------------------------

QCoro::Task<> ExportPage::_startExport()
{
    // m_exporting is set before the first co_await, so a second tap during the save dialog or the
    // requests ends here.
    if (m_exporting)
        co_return;
    // Zero means that no export has got as far as writing, so the first one passes. With kRefuseMs
    // at 10000, an export that began writing at 50000 ms blocks a new one at 59999 and lets it
    // through at 60000. A success replaces the start button with the result row, so the wait
    // mostly meets retries after a failed write.
    if (m_lastExportMs > 0 && Clock::nowMs() - m_lastExportMs < kRefuseMs) {
        toast(QStringLiteral("操作太频繁，请稍后重试"));
        co_return;
    }
    m_exporting = true;
    if (m_startButton)
        m_startButton->setLoading(true);
    QPointer<ExportPage> guard(this);

    // Where the file goes: asked first, so that nothing is fetched for an export the user
    // called off.
    const std::optional<QString> target = co_await chooseTarget();
    // The page may have been destroyed or stopped during the wait, so the guard is checked before
    // any member is touched. The same check follows each co_await below.
    if (!guard || !guard->isStateStarted())
        co_return;
    if (!target) {
        // A closed dialog is the user's choice; a platform without an export folder is a failure.
        if (!DeviceUtils::isPCDevice())
            toast(S::export_failed());
        // The flag is cleared before rebuildBottom(), since the new button takes its loading state
        // from it.
        m_exporting = false;
        rebuildBottom();
        co_return;
    }

    // The filters that are set, in the order date, types, account; the export keeps its own
    // references, so a choice changed meanwhile does not reach the requests under way.
    const std::shared_ptr<DateFilter> date = m_dateFilter;
    const std::shared_ptr<TypesFilter> types = m_typesFilter;
    const std::shared_ptr<AssetsFilter> assets = m_assetsFilter;
    // These are raw pointers into the filters held above. The local shared pointers must live
    // until the last request is done, because each fetchList() call is given this list.
    QList<const BaseFilter *> filters;
    if (date)
        filters << date.get();
    if (types)
        filters << types.get();
    if (assets)
        filters << assets.get();
    const QString uid = AccountManager::instance().userId();
    // The default book id is used both when no book is set and when the chosen book carries no id.
    const qint64 bookId = m_book ? m_book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;

    QList<Bill> bills;
    bool failed = false;
    m_pageIndex = 0;
    m_hasMore = true;
    // Pages are requested one after another from index 0. With three pages the indexes are 0, 1
    // and 2, and the third reply ends the loop by reporting no more. The index rises only when
    // another page follows.
    while (m_hasMore) {
        const APIResult result = co_await BillAPI::fetchList(uid, bookId, filters, m_pageIndex);
        // A page closed meanwhile ends the export: no further request, no file.
        if (!guard || !guard->isStateStarted())
            co_return;
        if (!result.isSuccess()) {
            // The request layer has told the user; a part of the bills is no export.
            failed = true;
            break;
        }
        m_hasMore = result.hasMore;
        // A successful reply without a bill list adds nothing, but it does not end the loop:
        // hasMore alone decides that.
        if (const QList<Bill> *page = result.dataAs<QList<Bill>>())
            bills += *page;
        if (m_hasMore) {
            ++m_pageIndex;
            co_await QCoro::sleepFor(std::chrono::microseconds(kPagePauseMicroseconds));
            if (!guard || !guard->isStateStarted())
                co_return;
        }
    }

    // The bills collected so far are dropped and the paging state is reset. m_lastExportMs is left
    // alone, so the user can try again at once.
    if (failed) {
        m_exporting = false;
        m_pageIndex = 0;
        m_hasMore = true;
        rebuildBottom();
        co_return;
    }
    bool written = false;
    qsizetype droppedNulls = 0;
    if (!bills.isEmpty()) {
        // Set before the write, so an export whose file could not be written also starts the
        // waiting time. An export that found no bills does not.
        m_lastExportMs = Clock::nowMs();
        const std::optional<QString> file = saveData(bills, *target, &droppedNulls);
        // A returned path is not enough: the file must exist on disk before the result row offers
        // to open or share it.
        if (file && QFileInfo::exists(*file)) {
            m_resultFilePath = *file;
            written = true;
        } else {
            toast(S::export_failed());
        }
    } else {
        toast(S::common_no_data());
    }
    // After a failed write or an empty result both counts are 0 and m_resultFilePath is left as it
    // was. If no file was written before, it is empty and the start button comes back.
    _onExportFinished(written ? int(bills.size()) : 0, written ? droppedNulls : 0);
    if (written && DeviceUtils::isPCDevice())
        toast(S::export_finished());
}

QCoro::Task<std::optional<QString>> ExportPage::chooseTarget()
{
    const std::optional<QString> proposed = ExportFactory::generateExportFile();
    // There is no dialog outside desktops: the generated path is itself the answer, and none means
    // the export cannot go on.
    if (!DeviceUtils::isPCDevice()) {
        if (!proposed)
            qWarning() << "========== export: this platform has no export folder";
        co_return proposed;
    }
    const QString name = ExportFactory::exportFileName(Clock::now());
    // On a desktop a missing export folder is no obstacle, as the dialog then proposes the bare
    // file name.
    co_return co_await FileSaver::instance().choosePath(this, S::export_title(), proposed.value_or(name),
                                                        QStringLiteral("csv"));
}

std::optional<QString> ExportPage::saveData(const QList<Bill> &bills, const QString &file, qsizetype *droppedNulls)
{
    const std::unique_ptr<IExporter> exporter = ExportFactory::getExporter(file);
    if (!exporter->startExport(bills))
        return std::nullopt;
    // The count is added to the caller's variable, not assigned, so the caller starts it at zero.
    // It stays untouched when writing fails.
    if (droppedNulls)
        *droppedNulls += exporter->droppedNulls();
    return file;
}

void ExportPage::_onExportFinished(int count, qsizetype droppedNulls)
{
    // All state is set before rebuildBottom(), which reads the flag for the button and the two
    // counts for the result row.
    m_exporting = false;
    m_pageIndex = 0;
    m_hasMore = true;
    m_resultCount = count;
    m_resultDroppedNulls = droppedNulls;
    rebuildBottom();
}

void ExportPage::_startShareFile()
{
    if (m_resultFilePath.isEmpty())
        return;
    if (DeviceUtils::isPCDevice()) {
        if (!FileOpener::instance().openFile(m_resultFilePath))
            qWarning().noquote() << "========== export: the system did not open" << m_resultFilePath;
        return;
    }
    // The anchor is the result row's rectangle in window coordinates. When the row is not found it
    // stays a null rectangle.
    QRect anchor;
    if (QWidget *result = row("exportResultRow"))
        anchor = QRect(result->mapTo(result->window(), QPoint(0, 0)), result->size());
    FileOpener::instance().shareFile(m_resultFilePath, QStringLiteral("text/csv"), S::export_file_share_title(),
                                     anchor);
}
