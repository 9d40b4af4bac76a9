/*
 * Lets the user bring a bill file into the app: pick the file, say which source wrote it, set the
 * book, account and default categories, then upload and hand the result to a preview page. The
 * choices live in members, and rebuildRows draws the page from them, so a handler changes a member
 * first and rebuilds after. An import runs as a chain of coroutines: an upload token, the object
 * store, then a submit that ends in the preview, in a question about the date order, or in a
 * failure. That question submits the already uploaded file again under the same key. m_uploading
 * spans the chain and keeps a second tap out, and the coroutines look at their guard after a
 * co_await because the page may be gone by then.
 */
#include "ui/import/import_page.h"

#include "core/account/account_manager.h"
#include "core/config/user_api_configs.h"
#include "core/config/api_configs.h"
#include "core/db/asset_dao.h"
#include "core/db/book_dao.h"
#include "core/db/category_dao.h"
#include "core/i18n/s.h"
#include "core/identity/upload_file_key.h"
#include "core/network/api/common_api.h"
#include "core/network/api/import_api.h"
#include "core/utils/text_utils.h"
#include "core/utils/toast.h"
#include "pennora/build_settings.h"
#include "platform/gui/document_picker.h"
#include "platform/object_store.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/base/base.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/import/import_list_page.h"
#include "ui/import/import_preview_page.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/form_parts.h"
#include "ui/widget/network_image.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/tips_sheets.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

// ---- the source sheet ------------------------------------------------------------------------------

ImportPlatformListSheet::ImportPlatformListSheet(const QString &title,
                                                 std::function<void(const ImportPlatform &)> onChoose, QWidget *parent)
    : AbsListSheetState<ImportPlatform>({.title = title}, parent), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("importPlatformSheet"));
}

// There is no local copy of the sources to offer, so this gives nullopt rather than an empty list,
// which would read as "no sources".
QCoro::Task<std::optional<QList<ImportPlatform>>> ImportPlatformListSheet::loadFromDB()
{
    co_return std::nullopt;
}

// The list passed in is ignored: the answer is yes whatever it holds, which leaves loadFromAPI as
// the one place the rows come from.
QCoro::Task<bool> ImportPlatformListSheet::needRefresh(QList<ImportPlatform>)
{
    co_return true;
}

QCoro::Task<std::optional<QList<ImportPlatform>>> ImportPlatformListSheet::loadFromAPI()
{
    // The sheet can be closed and destroyed while the request runs. The guard has to be tested
    // before isShown(), which is a call on this very object.
    QPointer guard(this);
    const QString uid = AccountManager::instance().userId();
    const APIResult result = co_await ImportAPI::platforms(uid);
    if (!guard || !isShown() || !result.isSuccess())
        co_return std::nullopt;
    const QList<ImportPlatform> *sources = result.dataAs<QList<ImportPlatform>>();
    if (!sources)
        co_return std::nullopt;
    // The list is copied out, because the result that holds it ends with this coroutine.
    co_return *sources;
}

// Builds one row of the sheet. A source without a name or an icon still gets its row, with empty
// strings in their place, and stays tappable.
QWidget *ImportPlatformListSheet::buildItem(const ImportPlatform &source, int)
{
    auto *item = new PNInkWell;
    item->setObjectName(QStringLiteral("importPlatformRow"));
    item->setMinimumHeight(52);
    const QString name = source.name.value_or(QString());
    item->setAccessibleName(name);
    auto *layout = new QHBoxLayout(item);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto *icon = new NetworkImage(source.icon.value_or(QString()), QSize(24, 24));
    icon->setFixedSize(24, 24);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new StyledLabel(name, [] { return ThemeManager::current().textTheme.bodyMedium; });
    // The name comes from the server; as plain text, any markup in it is shown literally instead
    // of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    // The source is captured by value: the reference is only good during this call, while the tap
    // comes later.
    item->setOnTap([this, source] {
        if (m_onChoose)
            m_onChoose(source);
    });
    return item;
}

// ---- the page --------------------------------------------------------------------------------------

QStringList ImportPage::fileExtensions(const QList<ImportPlatform> &sources)
{
    // Keeps the order of first appearance and drops repeats: sources reading {csv, xls} and {csv,
    // txt} give csv, xls, txt. The comparison is case-sensitive, so "csv" and "CSV" would both
    // stay.
    QStringList extensions;
    for (const ImportPlatform &source : sources)
        for (const QString &extension : source.extensions)
            if (!extensions.contains(extension))
                extensions << extension;
    return extensions;
}

// Finds the source for a file by its ending, and answers only when exactly one source reads it.
// With A reading csv and B reading csv and xls, "may.XLS" gives B, while "may.csv" gives nullopt
// and leaves the choice to the user.
std::optional<ImportPlatform> ImportPage::sourceForFile(const QList<ImportPlatform> &sources, const QString &path)
{
    // Only the part after the last dot counts, in lower case. A file without an ending matches
    // nothing and returns before the search.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty())
        return std::nullopt;
    std::optional<ImportPlatform> found;
    for (const ImportPlatform &source : sources) {
        const bool reads = std::any_of(source.extensions.begin(), source.extensions.end(),
                                       [&suffix](const QString &extension) { return extension.toLower() == suffix; });
        if (!reads)
            continue;
        if (found)
            return std::nullopt; // several read it: the user chooses
        found = source;
    }
    return found;
}

// Tells which accounts a source can be linked to, with three kinds of answer: a subtype to list,
// -1 for accounts of every subtype, or nullopt when the source takes no account. rebuildRows hides
// the account row on nullopt, and _loadBindAccount reads a negative number as "list them all", so
// -1 must not be confused with "none".
std::optional<int> ImportPage::linkSubType(qint64 sourceId)
{
    if (sourceId == kAlipaySource)
        return 13;
    if (sourceId == kWeChatSource)
        return 14;
    if (isStatementSource(sourceId))
        return -1;
    return std::nullopt;
}

QString ImportPage::guideUrl()
{
    // The configured host may come with or without its closing slash; the path is joined with
    // exactly one either way.
    QString host = QString::fromUtf8(BuildSettings::docsHost);
    if (!host.endsWith(QLatin1Char('/')))
        host += QLatin1Char('/');
    return host + QStringLiteral("other/import_guide2.html");
}

ImportPage::ImportPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("importPage"));
    // Read once, when the page is built. The account row and the account sent by _waitImportResult
    // both depend on this member, so they agree even if the setting changes while the page is
    // open.
    m_accountsOn = UserApiConfigs::isAssetOpen();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::import_title()));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("importBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(0);
    // The rows get a layout of their own, so a rebuild swaps one widget inside it and the stretch
    // below keeps pushing the content to the top.
    m_rowsBox = new QVBoxLayout;
    m_rowsBox->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_rowsBox);
    column->addStretch(1);
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
    rebuildRows();
}

ImportPage::~ImportPage() = default;

void ImportPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

// Rows of the current build only: those of an earlier build may wait for their deletion.
QWidget *ImportPage::row(const char *name) const
{
    return m_rows ? m_rows->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
}

QString ImportPage::rowValue(const char *name) const
{
    // The value part is found by the name choiceRow gives it, the row's name plus "Value":
    // "importBookRow" leads to "importBookRowValue". Renaming one side alone breaks the lookup.
    return m_rows ? shownText(m_rows->findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Value")))
                  : QString();
}

// Throws the current rows away and builds them anew from the members, so no row has to be updated
// in place. Without a file the page ends at the file row; the choices, the note and the start
// button appear only once m_file is set.
void ImportPage::rebuildRows()
{
    FormParts::retire(m_rows);
    // The button belongs to the rows just retired. Clearing the pointer here matters because the
    // new rows may have no button, and the code that sets its loading state tests for null.
    m_startButton = nullptr;
    m_rows = new QWidget;
    auto *column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const bool hasFile = !m_file.isEmpty();

    auto *guide = new ListTileWithLongTrailing({.title = S::import_guide_title(),
                                                .trailingText = QStringLiteral(""),
                                                .onTap = [this] { openWebPage(this, S::import_guide_title(), guideUrl()); },
                                                .shape = ShapeBorder{buildRoundCorner({.onlyTop = true})}});
    guide->setObjectName(QStringLiteral("importGuideRow"));
    column->addWidget(guide);
    auto *records = new ListTileWithLongTrailing({.title = S::import_record_title(),
                                                  .trailingText = QStringLiteral(""),
                                                  .onTap = [this] { gotoPage(this, new ImportList); },
                                                  .shape = ShapeBorder{buildRoundCorner({.onlyBottom = true})}});
    records->setObjectName(QStringLiteral("importRecordRow"));
    records->setDividers(0.5, 0);
    column->addWidget(records);

    auto *group = new OptionGroup({.title = S::import_option_group()});
    group->setObjectName(QStringLiteral("importOptionGroup"));
    column->addWidget(group);

    auto *file = new PNInkWell;
    file->setObjectName(QStringLiteral("importFileRow"));
    // The file row closes the rounded group only while nothing follows it. With a file chosen, the
    // source row comes next and the corners go square.
    file->setSurface([] { return ThemeManager::current().cardColor; },
                     hasFile ? CornerRadii() : buildRoundCorner({.onlyBottom = true}));
    file->setDividers(0.5, 0);
    auto *fileLayout = new QVBoxLayout(file);
    fileLayout->setContentsMargins(tileInset(), 16, tileInset(), 16);
    fileLayout->setSpacing(4);
    fileLayout->addWidget(
        new StyledLabel(S::import_by_excel(), [] { return ThemeManager::current().textTheme.bodyMedium; }));
    if (hasFile) {
        auto *path = new StyledLabel(FormParts::breakablePath(m_file), [] { return buildHintTextStyle(); });
        path->setObjectName(QStringLiteral("importFilePath"));
        path->setTextFormat(Qt::PlainText);
        path->setWordWrap(true);
        // The label shows a version of the path prepared for line breaks, so the accessible name
        // carries the path as it is.
        path->setAccessibleName(m_file);
        fileLayout->addWidget(path);
    }
    file->setOnTap([this] { _chooseFile(); });
    column->addWidget(file);

    if (hasFile) {
        // Adds one tile of the group. An empty value is shown as "not selected" in the matching
        // style, so callers pass an empty string for a missing choice. The lambda captures by
        // reference and must not outlive this function.
        const auto choiceRow = [&](const char *name, const QString &title, const QString &subtitle,
                                   const QString &value, std::function<void()> onTap, bool roundBottom) {
            auto *tile = new ListTileWithLongTrailing(
                {.title = title,
                 .subtitle = subtitle,
                 .trailingText = value.isEmpty() ? S::common_not_select() : value,
                 .onTap = std::move(onTap),
                 .shape = ShapeBorder{roundBottom ? buildRoundCorner({.onlyBottom = true}) : CornerRadii()},
                 .trailingStyle = FormParts::valueStyle(!value.isEmpty())});
            tile->setObjectName(QString::fromLatin1(name));
            tile->setDividers(0.5, 0);
            if (tile->trailingPart())
                tile->trailingPart()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
            column->addWidget(tile);
        };
        const std::optional<int> subType = m_source ? linkSubType(m_source->id.value_or(0)) : std::nullopt;
        const bool accountRow = m_accountsOn && subType.has_value();
        // A negative count means "not counted yet". The database is asked at the first build that
        // has a file, and later rebuilds reuse the number.
        if (m_bookCount < 0)
            m_bookCount = BookDao().totalCount(AccountManager::instance().userId(), -1);
        // With a single book there is nothing to choose; m_book then stays unset and the import
        // falls back to Book::DEFAULT_BOOK_ID.
        const bool bookRow = m_bookCount > 1;
        // The last row of the group must be the one with round corners, so each row checks what
        // can follow it. The statement test is needed next to the account test: with accounts off,
        // a statement source has no account row but still adds the two category rows.
        choiceRow("importSourceRow", S::import_source(), QString(),
                  m_source ? m_source->name.value_or(QString()) : QString(), [this] { _chooseSource(); },
                  !bookRow && !accountRow && !isStatementSource(m_source ? m_source->id.value_or(0) : 0));
        if (bookRow)
            choiceRow("importBookRow", S::import_book(), QString(),
                      m_book ? m_book->name.value_or(QString()) : QString(), [this] { _chooseBook(); },
                      !accountRow && !isStatementSource(m_source ? m_source->id.value_or(0) : 0));
        const qint64 sourceId = m_source ? m_source->id.value_or(0) : 0;
        const QString accountHint =
            sourceId == kQifSource ? QStringLiteral("文件中未写明账户的账单记入此账户；不选择时由导入新建或留空")
            : sourceId == kOfxSource
                ? QStringLiteral("先按卡号末四位匹配你的账户，匹配不到的账单记入此账户；不选择时新建账户")
                : S::import_bind_account_hint();
        const bool statement = isStatementSource(sourceId);
        // The subtype is copied into the tap handler, since the optional it comes from is a local
        // of this build. The row is the last one unless the category rows of a statement source
        // follow.
        if (accountRow)
            choiceRow("importAccountRow", S::import_bind_account(), accountHint,
                      m_account ? m_account->name.value_or(QString()) : QString(),
                      [this, type = *subType] { _loadBindAccount(type); }, !statement);
        // Index 0 is spending and 1 is income, in m_defaultCategory as well as in the type
        // _chooseDefaultCategory passes to the category query. These rows do not depend on
        // accounts being on.
        if (statement) {
            choiceRow("importSpendCateRow", QStringLiteral("默认支出分类"), QStringLiteral("文件中没有分类的支出记入此分类"),
                      m_defaultCategory[0], [this] { _chooseDefaultCategory(0); }, false);
            choiceRow("importIncomeCateRow", QStringLiteral("默认收入分类"), QStringLiteral("文件中没有分类的收入记入此分类"),
                      m_defaultCategory[1], [this] { _chooseDefaultCategory(1); }, true);
        }

        auto *note = new StyledLabel(S::import_not_change_asset_hint(), [] {
            return buildHintTextStyle(ThemeManager::current().scheme.secondary);
        });
        note->setObjectName(QStringLiteral("importNote"));
        note->setWordWrap(true);
        auto *noteBox = new QWidget;
        auto *noteLayout = new QVBoxLayout(noteBox);
        // The body already insets its content by 12, so the remaining 12 puts the note 24 from the
        // body's edge.
        noteLayout->setContentsMargins(24 - 12, 12, 24 - 12, 12);
        noteLayout->addWidget(note);
        column->addWidget(noteBox);

        // The new button takes its loading state from m_uploading: picking a book during an upload
        // rebuilds the rows, and the fresh button must still show that an import is running.
        m_startButton = new ProcessButton(QStringLiteral("开始导入"), [this] { _uploadFile(); }, {.loading = m_uploading});
        m_startButton->setObjectName(QStringLiteral("importStartButton"));
        auto *buttonBox = new QWidget;
        auto *buttonLayout = new QVBoxLayout(buttonBox);
        buttonLayout->setContentsMargins(12, 12, 12, 12);
        buttonLayout->addWidget(m_startButton);
        column->addWidget(buttonBox);
    }
    column->addSpacing(12);
    m_rowsBox->addWidget(m_rows);
}

// ---- choices -----------------------------------------------------------------------------------

QCoro::Task<> ImportPage::_chooseFile()
{
    // Asks for the sources first, then opens the picker, and checks the page again after each
    // wait. The answer stays in the coroutine for the whole time, because the sources are needed
    // once more to match the picked file.
    QPointer<ImportPage> guard(this);
    // The dialog lists the kinds of file the server reads, as its sources name them.
    const QString uid = AccountManager::instance().userId();
    const APIResult answer = co_await ImportAPI::platforms(uid);
    if (!guard || !isStateStarted() || !answer.isSuccess())
        co_return; // a failed request has told the user
    const QList<ImportPlatform> *sources = answer.dataAs<QList<ImportPlatform>>();
    const QStringList extensions = sources ? fileExtensions(*sources) : QStringList();
    // Covers both an answer without a source list and sources that name no endings. Going on would
    // open a picker with nothing to filter by.
    if (extensions.isEmpty()) {
        qWarning() << "========== import: the server names no kind of file it reads";
        toast(QStringLiteral("服务器暂不支持导入文件"));
        co_return;
    }
    const DocumentPickResult picked = co_await DocumentPicker::instance().pickFile(this, extensions);
    if (!guard || !isStateStarted())
        co_return;
    // Only a picked file changes the page. After a cancel or a failure the earlier file, source
    // and account stay as they were.
    switch (picked.status) {
    case DocumentPickResult::Status::Cancelled:
        co_return;
    case DocumentPickResult::Status::Failed:
        qWarning().noquote() << "========== import: the file could not be picked:" << picked.code << picked.error;
        toast(picked.code == u"read_external_storage_denied" ? QStringLiteral("选择文件失败，请授予Pennora存储权限")
                                                               : QStringLiteral("文件选择失败"));
        co_return;
    case DocumentPickResult::Status::Picked:
        break;
    }
    m_file = picked.path;
    // A new file needs its source again: the one its ending names, where only one reads it (the
    // user can still change it), else chosen by hand.
    m_source = sources ? sourceForFile(*sources, m_file) : std::nullopt;
    // The account was chosen from a list that depended on the old source, so it goes with it. The
    // book and the default categories are kept.
    m_account.reset();
    rebuildRows();
}

void ImportPage::_chooseSource()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<ImportPage> guard(this);
    // The callback can run long after this function has returned, so it holds copies of the sheet
    // handle and the guard. The sheet is closed even when the page is gone; only the page's
    // members need the guard.
    auto *sources = new ImportPlatformListSheet(S::import_source(), [guard, sheet](const ImportPlatform &source) {
        sheet.close();
        if (!guard)
            return;
        guard->m_source = source;
        // Accounts are listed by the source's subtype: one picked from the list for subtype 13
        // would not be in the list for 14.
        guard->m_account.reset();
        guard->rebuildRows();
    });
    sheet.show(this, sources);
}

void ImportPage::_chooseBook()
{
    FormParts::SelfClosingSheet sheet;
    QPointer<ImportPage> guard(this);
    auto *chooser = new ChooseBookSheet(
        [guard, sheet](const Book &book) {
            sheet.close();
            if (!guard)
                return;
            guard->m_book = book;
            guard->m_defaultCategory[0].clear(); // the categories are the book's
            guard->m_defaultCategory[1].clear();
            guard->rebuildRows();
        },
        S::import_book(), -1, std::nullopt);
    chooser->setObjectName(QStringLiteral("importBookSheet"));
    sheet.show(this, chooser);
}

// Offers the accounts that fit the source, where a negative subtype lists them without a subtype
// filter. Picking one stores the whole account and rebuilds the rows.
void ImportPage::_loadBindAccount(int subType)
{
    const QString uid = AccountManager::instance().userId();
    const QList<Asset> accounts =
        subType < 0 ? AssetDao().listAllAssets(uid, false) : AssetDao().listBySType(uid, subType);
    // An account without a name still adds an empty entry, which keeps names and accounts the same
    // length. The row builder uses its index to look up the account.
    QStringList names;
    for (const Asset &account : accounts)
        names << account.name.value_or(QString());
    FormParts::SelfClosingSheet sheet;
    QPointer<ImportPage> guard(this);
    const auto choose = [guard, sheet](const Asset &account) {
        sheet.close();
        if (!guard)
            return;
        guard->m_account = account;
        guard->rebuildRows();
    };
    // The sheet's own choice callback is left empty because the built rows carry their own tap.
    // The accounts are captured by value, as the rows are built from them after this function may
    // have returned.
    auto *options = new SimpleOptionListSheet(
        names, QStringLiteral("选择关联账户"), [](int, const QString &) {},
        {.builder = [this, accounts, choose](int index) -> QWidget * {
            const Asset account = accounts.value(index);
            return buildAssetItem(this, account, [choose](const Asset &a) { choose(a); });
        }});
    options->setObjectName(QStringLiteral("importAccountSheet"));
    sheet.show(this, options);
}

// Lets the user set or clear the category for bills that have none in the file; type is 0 for
// spending and 1 for income. The categories are those of the chosen book, or of the default book
// while none is chosen.
void ImportPage::_chooseDefaultCategory(int type)
{
    const qint64 bookId = m_book ? m_book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
    // The entry for "not set" takes index 0 and moves the categories up by one: with Food and
    // Travel, Food is index 1 and Travel index 2.
    QStringList names{QStringLiteral("不设置")};
    for (const Category &category : CategoryDao().getListByType(AccountManager::instance().userId(), bookId, type))
        names << category.name.value_or(QString());
    FormParts::SelfClosingSheet sheet;
    QPointer<ImportPage> guard(this);
    auto *options = new SimpleOptionListSheet(names, type == 0 ? QStringLiteral("默认支出分类") : QStringLiteral("默认收入分类"),
                                              [guard, sheet, type](int index, const QString &name) {
                                                  sheet.close();
                                                  if (!guard)
                                                      return;
                                                  // The index decides, not the text, so a category
                                                  // that happens to bear the same name as the first
                                                  // entry is still stored. What is kept is the
                                                  // category's name, the form in which it is later
                                                  // submitted.
                                                  guard->m_defaultCategory[type] = index == 0 ? QString() : name;
                                                  guard->rebuildRows();
                                              });
    options->setObjectName(QStringLiteral("importCategorySheet"));
    sheet.show(this, options);
}

// ---- the import --------------------------------------------------------------------------------

void ImportPage::endUploading()
{
    // Lets a new import start. The file and the other choices are left alone, so the user can tap
    // again without picking them anew.
    m_uploading = false;
    if (m_startButton)
        m_startButton->setLoading(false);
}

void ImportPage::onImportFailed()
{
    toast(S::import_upload_failed());
    endUploading();
}

// Runs an import from the tap on the start button: takes the lock, gets a token, uploads, then
// leaves the rest to _waitImportResult. A failed token or upload ends in onImportFailed, which
// tells the user and releases the button.
QCoro::Task<> ImportPage::_uploadFile()
{
    if (m_uploading)
        co_return;
    // The button exists only while a file is chosen, so the source is what a tap can find missing.
    // The test comes before m_uploading is set, as this exit has nothing to release.
    if (!m_source) {
        toast(QStringLiteral("请选择导入来源"));
        co_return;
    }
    m_uploading = true;
    if (m_startButton)
        m_startButton->setLoading(true);
    // The import runs with the choices of this tap, whatever is picked meanwhile.
    const QString file = m_file;
    const qint64 sourceId = m_source->id.value_or(0);
    QPointer<ImportPage> guard(this);
    const QString uid = AccountManager::instance().userId();
    const APIResult tokenResult = co_await CommonAPI::getUploadToken(uid, UploadFileKind::ImportFile);
    if (!guard || !isStateStarted())
        co_return;
    const std::optional<QString> *token = tokenResult.dataAs<std::optional<QString>>();
    // The token can be absent at several levels: a failed request, data of another type, an empty
    // optional, or an empty string. The order matters, since each test makes the next dereference
    // valid.
    if (!tokenResult.isSuccess() || !token || !*token || (*token)->isEmpty()) {
        onImportFailed();
        co_return;
    }
    const std::optional<QString> key = co_await _uploadFileInner(**token, file);
    if (!guard || !isStateStarted())
        co_return;
    if (!key) {
        onImportFailed();
        co_return;
    }
    co_await _waitImportResult(*key, file, sourceId);
}

// Sends the file to the object store and gives back its key, or nullopt on failure. The reason is
// only logged here; the caller shows the message. Token and file are taken by value so that they
// live in the coroutine across the wait.
QCoro::Task<std::optional<QString>> ImportPage::_uploadFileInner(QString token, QString file)
{
    const QString key = getUploadFileKey(int(UploadFileKind::ImportFile));
    QPointer<ImportPage> guard(this);
    // The flag is shared, so copies of the progress callback still show the message only once.
    // With a total of 1000, a report of 400 does nothing, the first 1000 shows it and a further
    // 1000 is ignored. A total of 0 or less is not taken as finished.
    auto toasted = std::make_shared<bool>(false);
    const auto onProgress = [toasted](qint64 sent, qint64 total) {
        // Everything sent: the server reads the file now.
        if (*toasted || total <= 0 || sent < total)
            return;
        *toasted = true;
        toast(QStringLiteral("上传成功，正在处理中..."));
    };
    ObjectUploadResult result;
    try {
        ObjectUploadResult uploaded = co_await ObjectStore::instance().upload(file, key, token, onProgress);
        result = std::move(uploaded);
    } catch (const std::exception &error) {
        qWarning().noquote() << "========== import: the upload failed:" << error.what();
        co_return std::nullopt;
    }
    if (!guard)
        co_return std::nullopt;
    if (!result.isSuccess()) {
        qWarning().noquote() << "========== import: the upload failed:" << result.error;
        co_return std::nullopt;
    }
    // The key the store reports is passed on, not the one asked for above.
    co_return result.key;
}

// Submits the uploaded file and acts on the answer. dateOrder is empty on the first round and
// holds the user's reading of the dates on the second.
QCoro::Task<> ImportPage::_waitImportResult(QString key, QString file, qint64 sourceId, QString dateOrder)
{
    QPointer<ImportPage> guard(this);
    const qint64 bookId = m_book ? m_book->bookid.value_or(Book::DEFAULT_BOOK_ID) : Book::DEFAULT_BOOK_ID;
    // Only the linking sources take an account, and only while accounts are on.
    const bool linking = m_accountsOn && linkSubType(sourceId).has_value();
    // 0 stands for "no account". It is sent when accounts are off, when the source takes none,
    // when none was picked, or when the picked one has no id.
    const qint64 accountId = linking && m_account ? m_account->assetId.value_or(0) : 0;
    const auto onImportedBefore = [guard] {
        if (guard && guard->isStateStarted())
            guard->_showRepeatTips();
    };
    APIResult result;
    try {
        const QString uid = AccountManager::instance().userId();
        const QString fileName = getFileName(file);
        // Named before the co_await: this compiler destroys a conditional's temporaries inside a
        // co_await expression twice.
        const bool statement = isStatementSource(sourceId);
        // The default categories stay in the members when the source changes, so they are sent
        // only for a statement source. For others, an earlier choice must not slip into the
        // request.
        const QString spendCategory = statement ? m_defaultCategory[0] : QString();
        const QString incomeCategory = statement ? m_defaultCategory[1] : QString();
        APIResult answered =
            co_await ImportAPI::submit(uid, bookId, key, fileName, sourceId, accountId,
                                       importSubmitErrorCallback(onImportedBefore), dateOrder, spendCategory, incomeCategory);
        result = std::move(answered);
    } catch (const std::exception &error) {
        if (!guard || !isStateStarted())
            co_return;
        toast(QStringLiteral("Upload Error: ") + QString::fromUtf8(error.what()));
        endUploading();
        co_return;
    }
    // A page closed meanwhile shows nothing.
    if (!guard || !isStateStarted())
        co_return;
    if (result.isSuccess()) {
        const std::optional<ImportPack> *pack = result.dataAs<std::optional<ImportPack>>();
        // A pack with date orders is a question, not a finished import. It is asked only while no
        // order was given; a second answer goes on to the preview whatever it holds, so the user
        // cannot be asked in a loop.
        if (pack && *pack && !(*pack)->dateOrders.isEmpty() && dateOrder.isEmpty()) {
            // Released before the sheet opens: if the user dismisses the question, the page still
            // has its file and source and a working button.
            endUploading();
            _askDateOrder(key, file, sourceId, **pack);
            co_return;
        }
        gotoPage(this, new ImportPreviewPage(pack ? *pack : std::nullopt));
        // A finished import takes its file and source with it, and the rebuilt page shrinks to the
        // file row, ready for the next one.
        m_file.clear();
        m_source.reset();
        m_uploading = false;
        rebuildRows();
        co_return;
    }
    // Releases the button without a message of its own. If _showRepeatTips has already run, the
    // page has no file and so no button, and this changes nothing.
    endUploading();
}

// Shows each possible reading of the file's dates with sample bills under it, and submits again
// with the one tapped. Dismissing the sheet submits nothing.
void ImportPage::_askDateOrder(const QString &key, const QString &file, qint64 sourceId, const ImportPack &question)
{
    // Copied because the question belongs to the calling coroutine, which ends right after this
    // call, while the sheet stays open.
    const QList<ImportDateOrder> orders = question.dateOrders;
    QStringList titles;
    // Only "md" is titled as month first; any other value gets the day-first title.
    for (const ImportDateOrder &order : orders)
        titles << (order.order == u"md" ? QStringLiteral("月/日/年（03/04 是 3月4日）")
                                        : QStringLiteral("日/月/年（03/04 是 4月3日）"));
    FormParts::SelfClosingSheet sheet;
    QPointer<ImportPage> guard(this);
    const auto choose = [guard, sheet, key, file, sourceId, orders](int index) {
        if (index < 0 || index >= orders.size())
            return;
        // The sheet and this row go with the close: the import starts once they are gone.
        const QString order = orders.at(index).order;
        const QString fileKey = key;
        const QString path = file;
        const qint64 source = sourceId;
        sheet.close();
        QTimer::singleShot(0, guard.data(), [guard, fileKey, path, source, order] {
            // The start button was usable while the question was open, so another import may be
            // running by now. In that case this answer is dropped, keeping it to one import at a
            // time.
            if (!guard || guard->m_uploading || !guard->isStateStarted())
                return;
            guard->m_uploading = true;
            if (guard->m_startButton)
                guard->m_startButton->setLoading(true);
            // The file is already in the store, so only the submit is repeated, with the same key
            // and the chosen order.
            guard->_waitImportResult(fileKey, path, source, order);
        });
    };
    auto *options = new SimpleOptionListSheet(
        titles, QStringLiteral("文件中的日期有两种读法，请选择"), [](int, const QString &) {},
        {.builder = [titles, orders, choose](int index) -> QWidget * {
            auto *row = new PNInkWell;
            row->setObjectName(QStringLiteral("importDateOrderRow"));
            row->setProperty("dateOrder", orders.at(index).order);
            row->setAccessibleName(titles.at(index));
            row->setFocusPolicy(Qt::StrongFocus);
            auto *column = new QVBoxLayout(row);
            column->setContentsMargins(16, 12, 16, 12);
            column->setSpacing(4);
            column->addWidget(
                new StyledLabel(titles.at(index), [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(700); }));
            // The samples let the user recognise the right reading. A bill of type 1 with money
            // 12.5 on 4 March 2024 reads "2024-03-04  +12.50" and then its remark; other types get
            // no plus sign. The date is in the device's time zone, and a bill without a time
            // counts as second 0 of the epoch.
            for (const ImportBill &bill : orders.at(index).bills) {
                const QString line =
                    QDateTime::fromSecsSinceEpoch(bill.time.value_or(0)).toString(QStringLiteral("yyyy-MM-dd")) +
                    QStringLiteral("  ") + (bill.type.value_or(0) == 1 ? QStringLiteral("+") : QString()) +
                    QString::number(bill.money.value_or(0), 'f', 2) + QStringLiteral("  ") + bill.remark.value_or(QString());
                auto *label = new StyledLabel(line, [] { return buildHintTextStyle(); });
                label->setObjectName(QStringLiteral("importDateOrderBill"));
                label->setTextFormat(Qt::PlainText);
                column->addWidget(label);
            }
            row->setOnTap([choose, index] { choose(index); });
            return row;
        }});
    options->setObjectName(QStringLiteral("importDateOrderSheet"));
    sheet.show(this, options);
}

// Handles a file that was imported before. The page is reset first, as after a finished import, so
// behind the explanation it already waits for another file.
void ImportPage::_showRepeatTips()
{
    m_file.clear();
    m_source.reset();
    m_uploading = false;
    rebuildRows();
    const QList<TileItem> items{
        {S::import_upload_repeat_alert(), S::import_upload_repeat_alert_msg(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_import_repeat_alert2.svg"))},
        {S::import_upload_repeat_how(), S::import_upload_repeat_how_msg(),
         ApiConfigs::getResourceUrl(QStringLiteral("ic_import_repeat_how2.svg"))},
    };
    auto *sheet = new TileTipsListSheet(S::import_failed(), items,
                                        {.confirmText = S::common_i_see(), .onConfirm = [](QWidget *s) { closeRoute(s); }});
    sheet->setObjectName(QStringLiteral("importRepeatTips"));
    showSheet(this, sheet);
}
