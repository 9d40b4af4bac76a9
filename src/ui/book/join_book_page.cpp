/*
 * Takes an invitation code, looks up the book behind it and lets the user join that book. One
 * column holds the widget of the current step: the first step has the code field and its buttons,
 * and a successful lookup replaces it with the book's card and a join button. The found book and
 * its code are kept in members, because the join request needs the code after the field has gone.
 * Each of the two requests has its own flag against a second start, and each checks after its
 * answer whether the page still exists.
 */
#include "ui/book/join_book_page.h"

#include "core/account/account_manager.h"
#include "core/db/book_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/network/api/book_api.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/book/book_items.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_text_field.h"
#include "ui/widget/precision_limit_formatter.h"
#include "ui/widget/tips_sheets.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {
// Shows its one child at a width-to-height ratio of 16:9, at most kMaxWidth wide.
class AspectBox : public QWidget
{
public:
    // Gives a height of 480 * 9 / 16 = 270 at full width.
    static constexpr int kMaxWidth = 480;

    explicit AspectBox(QWidget *child, QWidget *parent = nullptr) : QWidget(parent), m_child(child)
    {
        child->setParent(this);
        setMaximumWidth(kMaxWidth);
        setFixedHeight(kMaxWidth * 9 / 16);
    }
    QSize sizeHint() const override { return {kMaxWidth, kMaxWidth * 9 / 16}; }

protected:
    // Derives the height from the width just received: 320 wide gives 320 * 9 / 16 = 180. Setting
    // the height causes another resize, and the comparison ends the chain, as the second pass
    // finds the height already right.
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const int height = width() * 9 / 16;
        if (this->height() != height)
            setFixedHeight(height);
        // There is no layout in this box, so the child has to be given its place by hand after
        // each resize.
        m_child->setGeometry(rect());
    }

private:
    QWidget *m_child;
};
} // namespace

JoinBookPage::JoinBookPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinBookPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(AppTheme::buildAppBar(S::title_book_join()));

    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 12, 0, 0);
    m_column->setSpacing(0);
    // The stretch stays the last item: both steps are inserted at index 0, before it, and so sit
    // at the top of the page.
    m_column->addStretch(1);
    auto *scroll = new ContentScrollArea(body, true);
    scroll->setProperty("pnPrimaryScroll", true);
    layout->addWidget(scroll, 1);
    buildStep1();

    // The page fills its own background from the palette's window colour, so that colour has to be
    // set anew when the theme changes.
    onThemeChanged(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, ThemeManager::current().scaffoldBackgroundColor);
        setPalette(palette);
    });
}

// Builds the code step. Submitting the field and pressing the button both start the same lookup,
// which itself refuses a second run.
void JoinBookPage::buildStep1()
{
    m_step = new QWidget;
    m_step->setObjectName(QStringLiteral("joinStep1"));
    auto *column = new QVBoxLayout(m_step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_codeField = new PNTextField;
    m_codeField->setObjectName(QStringLiteral("joinCodeField"));
    m_codeRow = new OptionEditItem(S::book_invite_code(), m_codeField,
                                   {.focusNode = m_codeField,
                                    .hintText = S::common_click_to_input(),
                                    .onFieldSubmitted = [this](const QString &) { _startGetBookInfo(); },
                                    .textInputType = KeyboardType::Number,
                                    .maxLine = 1});
    m_codeRow->setObjectName(QStringLiteral("joinCodeRow"));
    // Digits only, whatever the keyboard.
    m_codeField->setInputFormatters({std::make_shared<DigitsOnlyFormatter>()});
    column->addWidget(m_codeRow);

    m_confirmButton = new ProcessButton(S::common_confirm(), [this] { _startGetBookInfo(); });
    m_confirmButton->setObjectName(QStringLiteral("joinConfirmButton"));
    auto *buttonBox = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(16, 32, 16, 8);
    buttonLayout->addWidget(m_confirmButton);
    column->addWidget(buttonBox);

    m_guideButton = new ProcessButton(S::book_join_guide_title(), [this] { _showInviteCodeGuideSheet(); },
                                      {.bgColor = ThemeManager::current().scheme.secondary,
                                       .textColor = ThemeManager::current().scheme.secondary,
                                       .fullWidth = false,
                                       .withElevation = false});
    m_guideButton->setObjectName(QStringLiteral("joinGuideButton"));
    column->addWidget(m_guideButton, 0, Qt::AlignHCenter);
    m_column->insertWidget(0, m_step);
}

void JoinBookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focused)
        return;
    // Set at the first showing, so that coming back to the page later does not pull the focus to
    // the field again.
    m_focused = true;
    // The field takes the focus once the page is in place (the navigator focuses a page it
    // has just shown).
    QTimer::singleShot(0, this, [this] {
        // The field may have gone by the time the timer fires, as step 2 sets the pointer to null.
        if (m_codeField)
            m_codeField->setFocus(Qt::OtherFocusReason);
    });
}

// Replaces the code step with the found book. m_book must be set before the call, because the card
// is built from its value.
void JoinBookPage::buildStep2()
{
    if (m_step) {
        m_column->removeWidget(m_step);
        // Deletion waits for the event loop, so the old step is hidden at once; otherwise it could
        // still be seen beside the new one.
        m_step->hide();
        m_step->deleteLater();
    }
    // These widgets are children of the old step and die with it. The null pointers are also what
    // the focus timer and _startGetBookInfo test to see that step 1 is over.
    m_codeRow = nullptr;
    m_codeField = nullptr;
    m_confirmButton = nullptr;
    m_guideButton = nullptr;

    m_step = new QWidget;
    m_step->setObjectName(QStringLiteral("joinStep2"));
    auto *column = new QVBoxLayout(m_step);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(0);
    auto *card = new BookItemWidget(*m_book, {});
    card->setObjectName(QStringLiteral("joinBookCard"));
    m_bookCard = card;
    column->addWidget(new AspectBox(card), 0, Qt::AlignHCenter);

    m_joinButton = new ProcessButton(S::book_join_confirm(), [this] { _startJoin(); });
    m_joinButton->setObjectName(QStringLiteral("joinBookButton"));
    auto *buttonBox = new QWidget;
    auto *buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(0, 32, 0, 24);
    buttonLayout->addWidget(m_joinButton);
    column->addWidget(buttonBox);
    m_column->insertWidget(0, m_step);
}

// Does nothing while a lookup runs or once a book was found, so a late submit of the field cannot
// start over.
QCoro::Task<> JoinBookPage::_startGetBookInfo()
{
    if (m_lookingUp || m_book || !m_codeField)
        co_return;
    const QString code = m_codeField->text().trimmed();
    // The length is taken after trimming. Seven digits give the message and no request; eight or
    // more are sent.
    if (code.size() < kMinCodeLength) {
        toast(S::book_invite_code_empty());
        co_return;
    }
    QPointer<JoinBookPage> guard(this);
    m_lookingUp = true;
    m_confirmButton->setLoading(true);
    const APIResult result = co_await BookAPI::getBookInfoByCode(AccountManager::instance().userId(), code);
    if (!guard)
        co_return;
    m_lookingUp = false;
    // Two things can be missing: the pointer is null after a failure or when the answer holds no
    // such data, and the optional may be empty although the request succeeded. Both count as not
    // found.
    const auto *book = result.isSuccess() ? result.dataAs<std::optional<Book>>() : nullptr;
    if (book && *book) {
        m_book = **book;
        // The code is kept as it was sent, not read from the field again, whose text may have
        // changed during the request.
        m_code = code;
        buildStep2();
    } else if (m_confirmButton) {
        // The user stays on step 1 and can try again. After a success there is nothing to reset,
        // since the button has been replaced.
        m_confirmButton->setLoading(false);
    }
}

// Joins with the code kept from the lookup. The flag stays set after a success, because the page
// closes; only a failure frees the button again.
QCoro::Task<> JoinBookPage::_startJoin()
{
    if (m_joining || !m_book)
        co_return;
    QPointer<JoinBookPage> guard(this);
    m_joining = true;
    m_joinButton->setLoading(true);
    const APIResult result = co_await BookAPI::joinBookByCode(AccountManager::instance().userId(), m_code);
    const auto *book = result.isSuccess() ? result.dataAs<std::optional<Book>>() : nullptr;
    if (book && *book) {
        // The server keeps the membership: the device follows, also when the page closed meanwhile.
        if (!BookDao().insertOrReplace(**book))
            qWarning().noquote() << "========= the joined book could not be stored";
        // Sent after the book was stored, so listeners that read the local rows can find it.
        eventBus().sendEvent(QLatin1String(Events::bookRefreshLocal));
        if (guard)
            closeRoute(this);
        co_return;
    }
    // Only the failure path gets here. The check protects the members used below; the success path
    // above uses none before its own check.
    if (!guard)
        co_return;
    m_joining = false;
    m_joinButton->setLoading(false);
}

void JoinBookPage::_showInviteCodeGuideSheet()
{
    auto *sheet = new IndexTipsListSheet(
        S::book_join_guide_title(), QStringList{S::book_join_guide_1(), S::book_join_guide_2(), S::book_join_guide_3()},
        {});
    sheet->setObjectName(QStringLiteral("joinGuideSheet"));
    showSheet(this, sheet);
}
