/*
 * Builds the book form and runs its two long jobs, saving the book and replacing its cover. The
 * preview, the name field, m_startDay and m_type hold the user's input; the sheets write their
 * choices back into them, and _onSave reads them before it starts waiting for the server. Both
 * jobs are coroutines that may outlast the page, so after each wait they test a QPointer before
 * touching a member. The widget pointers are set by buildBody, which the constructor runs before
 * anything uses them.
 */
#include "ui/book/book_submit_page.h"

#include "core/account/account_manager.h"
#include "core/bean/billlist/month_bill_list.h"
#include "core/book/book_manager.h"
#include "core/book/book_submit.h"
#include "core/i18n/s.h"
#include "core/network/object_upload.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/book/choose_book_cover_sheet.h"
#include "ui/book/choose_book_type_sheet.h"
#include "ui/common/local_file_cache_manager.h"
#include "ui/home_page/header/main_header_widget.h"
#include "ui/imagecrop/image_crop_page.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/choose_date_sheet.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/image_tips.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/month_chooser.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/toast_overlay.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
// The month's sample figures the preview is given.
constexpr double kSampleSpend = 2000;
constexpr double kSampleIncome = 3000;

// Makes the current month with two bills, 2000 spent and 3000 earned, so that the preview has
// figures to show without reading any real bills.
MonthBillList sampleMonth()
{
    const QDate today = Clock::now().date();
    const QList<std::pair<int, double>> samples{{Bill::SPEND, kSampleSpend}, {Bill::INCOME, kSampleIncome}};
    QList<Bill> bills;
    for (const auto &[type, money] : samples) {
        Bill bill;
        // The two sample types differ, so type + 1 also gives the two bills different ids.
        bill.id = type + 1;
        bill.type = type;
        bill.money = money;
        // The clock gives milliseconds and the bill takes seconds: 1700000000000 becomes
        // 1700000000.
        bill.time = Clock::nowMs() / 1000;
        bills << bill;
    }
    return MonthBillList(today.year(), today.month(), bills);
}

// The loading box of a procedure, closed when the procedure ends unless a tap closed it.
struct LoadingBox
{
    RouteHandle handle;
    // Shared with the dialog's tap callback, since either side may go first. After a tap the flag
    // is false and the destructor leaves the handle alone.
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    ~LoadingBox()
    {
        // Runs at whichever co_return ends the procedure, so no exit has to close the box itself.
        if (*shown)
            handle.close();
    }
};

// The colour comes as a function, so that it can depend on the theme or on the form's state, as
// buildTypeTrailing does with m_type.
QWidget *arrow(std::function<QColor()> color)
{
    return new PNIconView(PNIcons::arrowRight(), 16, std::move(color));
}

// Opens the cover sheet on a click of the preview.
class TapFilter : public QObject
{
public:
    // The parent owns the filter; buildBody passes the preview, so the filter goes away together
    // with the widget it watches.
    TapFilter(QObject *parent, std::function<void()> onTap) : QObject(parent), m_onTap(std::move(onTap)) {}

protected:
    // A tap is a left press followed by a left release inside the widget; dragging off before
    // letting go gives none. Qt reports the second press of a double click as MouseButtonDblClick,
    // which does not set m_pressed, so a double click opens one sheet and not two.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // Pressing another button while the left one is held clears the flag, which cancels
            // the tap.
            m_pressed = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
            m_pressed = false;
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *widget = qobject_cast<QWidget *>(watched);
            if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->position().toPoint()))
                m_onTap();
            // The release that follows a left press is consumed, on or off the widget, while the
            // press itself still reaches the preview.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};
} // namespace

// m_startDay is computed from m_book and not from the parameter, which has been moved from by
// then. This relies on m_book being declared before m_startDay in the class, because members are
// initialised in declaration order.
BookSubmitPage::BookSubmitPage(std::optional<Book> book, OnSaved onSaved, QWidget *parent)
    : QWidget(parent), m_book(std::move(book)), m_onSaved(std::move(onSaved)),
      m_startDay(BookSubmit::initialStartDay(m_book))
{
    setObjectName(QStringLiteral("bookSubmitPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(isEditMode() ? S::title_book_edit() : S::title_book_new()));
    QWidget *body = buildBody();
    // The function hands back the one body built above, however often it is called, so the member
    // pointers set by buildBody stay those of the widgets on show.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
    // The field exists only once buildBody has run. A book without a name leaves it empty.
    if (m_book)
        m_nameField->setText(m_book->name.value_or(QString()));
}

BookSubmitPage::~BookSubmitPage() = default;

void BookSubmitPage::registerRangeConfigPage()
{
    // The current book is looked up each time the form is opened, not at registration, so a later
    // switch of books is followed.
    ChooseMonthWidget::setRangeConfigPage([] { return new BookSubmitPage(BookManager::instance().currentBook()); });
}

QString BookSubmitPage::defaultCover()
{
    return MainHeaderWidget::defaultHeaderImage();
}

QString BookSubmitPage::cover() const
{
    return m_preview->cover().value_or(defaultCover());
}

QWidget *BookSubmitPage::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("bookSubmitBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The preview.
    const QString cover = m_book && m_book->cover && !m_book->cover->isEmpty() ? *m_book->cover : defaultCover();
    // The preview is more than a picture: it holds the form's chosen cover, which cover() reads
    // back when saving. A missing or empty cover in the book starts as the default one.
    m_preview = new MainHeaderWidget(sampleMonth(), cover, true);
    m_preview->setCursor(Qt::PointingHandCursor);
    m_preview->installEventFilter(new TapFilter(m_preview, [this] { _startChooseCover(); }));
    auto *previewBox = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(12, 0, 12, 12);
    previewLayout->addWidget(m_preview);
    column->addWidget(previewBox);

    const auto hintColor = [] { return ThemeManager::current().hintColor; };
    // The cover.
    m_coverRow = new OptionItem(S::book_item_cover(), {.subTitle = S::book_item_cover_hint(),
                                                       .onTap = [this] { _startChooseCover(); },
                                                       .trailingWidget = arrow(hintColor)});
    m_coverRow->setObjectName(QStringLiteral("bookCoverRow"));
    column->addWidget(m_coverRow);

    // The type, for a new book.
    if (!isEditMode()) {
        // buildTypeTrailing also sets m_typeLabel and m_typeArrow, so in edit mode those two stay
        // null along with the row.
        m_typeRow = new OptionItem(S::str_type(), {.subTitle = S::book_type_hint(),
                                                   .onTap = [this] { _chooseType(); },
                                                   .trailingWidget = buildTypeTrailing()});
        m_typeRow->setObjectName(QStringLiteral("bookTypeRow"));
        column->addWidget(m_typeRow);
    }

    // The name.
    m_nameField = new PNTextField;
    m_nameField->setObjectName(QStringLiteral("bookNameField"));
    // Submitting the field only takes the focus away; it does not save the form.
    m_nameRow = new OptionEditItem(S::common_name(), m_nameField,
                                   {.focusNode = m_nameField,
                                    .lengthLimit = BookSubmit::kMaxNameLength,
                                    .hintText = S::common_click_to_input(),
                                    .onFieldSubmitted = [this](const QString &) { m_nameField->clearFocus(); },
                                    .textInputType = KeyboardType::Text,
                                    .maxLine = 1});
    m_nameRow->setObjectName(QStringLiteral("bookNameRow"));
    column->addWidget(m_nameRow);

    // The start day.
    m_startDayLabel = new StyledLabel(BookSubmit::startDayText(startDay()), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
    m_startDayLabel->setObjectName(QStringLiteral("bookStartDayText"));
    m_startDayRow = new OptionItem(S::book_range_title(), {.subTitle = S::book_range_hint(),
                                                           .onTap = [this] { _chooseStartDate(); },
                                                           .trailingWidget = m_startDayLabel});
    m_startDayRow->setObjectName(QStringLiteral("bookStartDayRow"));
    column->addWidget(m_startDayRow);
    // Only the row's text follows the start day.
    connect(&m_startDay, &ChangeNotifier::changed, m_startDayLabel,
            [this] { m_startDayLabel->setText(BookSubmit::startDayText(startDay())); });

    // Save.
    m_saveButton = new ProcessButton(S::common_save(), [this] { _onSave(); });
    m_saveButton->setObjectName(QStringLiteral("bookSaveButton"));
    auto *buttonBox = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(16, 32, 16, 24);
    buttonLayout->addWidget(m_saveButton);
    column->addWidget(buttonBox);
    // Takes up spare height, so that the rows stay together at the top of a tall window.
    column->addStretch(1);
    return body;
}

QWidget *BookSubmitPage::buildTypeTrailing()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Both this style and the arrow's colour read m_type when they are evaluated: the hint colour
    // before a choice, the secondary colour after it.
    m_typeLabel = new StyledLabel(S::common_to_select(), [this] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(m_type ? t.scheme.secondary : t.hintColor);
    });
    m_typeLabel->setObjectName(QStringLiteral("bookTypeText"));
    row->addWidget(m_typeLabel);
    m_typeArrow = arrow([this] {
        const ThemeData &t = ThemeManager::current();
        return m_type ? t.scheme.secondary : t.hintColor;
    });
    row->addWidget(m_typeArrow);
    return box;
}

void BookSubmitPage::updateTypeLabel()
{
    if (!m_typeLabel)
        return;
    m_typeLabel->setText(m_type ? m_type->name.value_or(QString()) : S::common_to_select());
    // The new text alone would keep the old colour, so the style is evaluated again now that
    // m_type has changed. The cast holds because buildTypeTrailing creates this label as a
    // StyledLabel.
    static_cast<StyledLabel *>(m_typeLabel)->restyle();
    m_typeArrow->update();
}

void BookSubmitPage::_chooseType()
{
    m_nameField->clearFocus();
    // The callback needs the sheet, which does not exist until the constructor returns. It
    // therefore captures this shared holder, filled just below before the sheet is shown; the
    // QPointer inside turns null if the sheet is destroyed first.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *types = new ChooseBookTypeSheet(
        [this, sheet](const BookType &type) {
            if (*sheet)
                closeRoute(*sheet);
            m_type = type;
            updateTypeLabel();
        },
        S::title_book_select_type());
    *sheet = types;
    showSheet(this, types);
}

void BookSubmitPage::_chooseStartDate()
{
    auto sheet = std::make_shared<QPointer<QWidget>>();
    // A start day of 0 means that none is set, so the sheet opens without a selection; 15 opens
    // with day 15 selected.
    const std::optional<int> selected = startDay() > 0 ? std::optional<int>(int(startDay())) : std::nullopt;
    auto *days = new ChooseDateSheet(
        [this, sheet](int day) {
            if (*sheet)
                closeRoute(*sheet);
            // Setting the value is enough: the notifier connected in buildBody updates the row's
            // text.
            m_startDay.setValue(day);
        },
        S::book_range_title(), selected, BookSubmit::kMaxStartDay);
    *sheet = days;
    showSheet(this, days, {.compatForPC = true});
}

void BookSubmitPage::_startChooseCover()
{
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *covers = new ChooseBookCoverSheet(
        [this, sheet](const QString &cover) {
            if (*sheet)
                closeRoute(*sheet);
            m_preview->setCover(cover);
        },
        [this] { _startChooseImage(); });
    *sheet = covers;
    showSheet(this, covers);
}

// Passes one picture through four waits: pick, crop, upload and cache. Each run takes its own
// number from m_imageGeneration, and only the latest may set the cover. If run 1 is still
// uploading when run 2 starts, run 1 finds 1 != 2 afterwards and stops without touching the
// preview.
QCoro::Task<> BookSubmitPage::_startChooseImage()
{
    QPointer<BookSubmitPage> guard(this);
    const int generation = ++m_imageGeneration;
    TemporaryFiles temporary;

    // 1. One picture.
    const std::optional<QString> picked = co_await pickDevicePicture(this, temporary, QStringLiteral("cover:"));
    if (!guard || !picked)
        co_return;

    // 2. The loading box; a tap only closes it.
    LoadingBox loading;
    // The callback captures the flag and not the LoadingBox, so a late tap does not reach into a
    // finished coroutine.
    loading.handle = showLoadingDialog(this, true, [shown = loading.shown] { *shown = false; });

    // 3. The crop.
    const ImageCropPage::Result cropped =
        co_await ImageCropPage::crop(this, *picked, BookSubmit::kCoverWidth, BookSubmit::kCoverHeight);
    // Recorded before the guard is tested, so that the cropped file is listed with the temporary
    // ones even when the page has gone.
    if (cropped)
        temporary.paths << *cropped;
    if (!guard || !cropped)
        co_return;

    // 4 and 5. The token and the upload.
    const std::optional<QString> key = co_await ObjectUpload::uploadFile(AccountManager::instance().userId(),
                                                                         UploadFileKind::AvatarOrCover, *cropped);
    if (!guard || !key)
        co_return;
    if (generation != m_imageGeneration) // a newer picture is on its way
        co_return;

    // 6. The new cover, shown from the cache without a download.
    const QString address = Book::buildCoverImageUrl(*key);
    LocalFileCacheManager cache;
    const bool cached = co_await cache.cacheImage(*cropped, address);
    // A failed cache write is only logged: the picture is already uploaded, so its address is
    // still used as the cover.
    if (!cached)
        qWarning().noquote() << "========= the uploaded cover could not be cached";
    if (!guard || generation != m_imageGeneration)
        co_return;
    m_preview->setCover(address);
}

// Keeps the flag that blocks a second save and the button's spinner in step; change them only
// together.
void BookSubmitPage::setSaving(bool saving)
{
    m_saving = saving;
    m_saveButton->setLoading(saving);
}

// Checks the name, posts the form and applies the reply. A second call while one is waiting
// returns at once, so a double press sends one request.
QCoro::Task<> BookSubmitPage::_onSave()
{
    if (m_saving)
        co_return;
    // Only the request gets the trimmed name, the field keeps its text. A name of spaces alone
    // reaches the check as an empty string.
    const QString name = m_nameField->text().trimmed();
    const QString error = BookSubmit::nameError(name);
    // A null string means that the name is accepted.
    if (!error.isNull()) {
        toast(error);
        m_nameError = error;
        m_nameField->setFocus();
        co_return;
    }
    const QString staleError = std::exchange(m_nameError, QString());
    setSaving(true);
    QPointer<BookSubmitPage> guard(this);
    // These copies are taken before the wait because the page, and its members with it, may be
    // gone when the reply arrives.
    const OnSaved onSaved = m_onSaved;
    const std::optional<Book> edited = m_book;
    const qint64 day = startDay();
    const BookForm form = BookSubmit::buildRequest(name, cover(), m_type, edited, day);
    const APIResult result = co_await BookAPI::submit(AccountManager::instance().userId(), form);
    // Done before the result is looked at, so that a failed save leaves the form open and ready
    // for another try.
    if (guard)
        setSaving(false);
    if (!result.isSuccess())
        co_return; // the request layer has told the user why
    const std::optional<Book> *saved = result.dataAs<std::optional<Book>>();
    // Both levels are tested before **saved is used: the pointer to the reply's data and the
    // optional it points to.
    if (!saved || !*saved) {
        qWarning().noquote() << "========= the saved book is missing from the reply";
        co_return;
    }
    // The server keeps the book now: the device follows, also when the form was closed meanwhile.
    const std::optional<Book> updated = BookSubmit::applySaved(**saved, edited, day);
    // The name was right in the end: an earlier complaint about it goes with the form.
    if (guard && !staleError.isEmpty()) {
        if (auto *toasts = window()->findChild<ToastOverlay *>())
            toasts->dismissToast(staleError);
    }
    // Also runs when the form is already closed, so the callback must not count on the page still
    // existing.
    if (updated && onSaved)
        onSaved(*updated);
    // Comes last, as nothing here may use the page once its route is closed.
    if (guard)
        closeRoute(this);
}
