/*
 * Lets the user choose where the bills of a category go and then deletes that category. The
 * chooser sheet hands its choice to setNewCategory(), which stores category and book and rebuilds
 * the body; the rows, notes and delete button are all derived from these two members. The button
 * leads to a code dialog, and its confirmation starts _doDelete(), which awaits the presenter,
 * announces the deletion on the event bus and closes the page. Callbacks hold the page through a
 * QPointer, because sheet, dialog and server call can each finish after it is gone.
 */
#include "ui/category/category_delete_check_page.h"

#include "core/category/category_delete_texts.h"
#include "core/category/category_presenter.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/utils/toast.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/category/choose_category_sheet.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/confirm_code_dialog.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/loading_dialog.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace {
TextStyle smallBody()
{
    return ThemeManager::current().textTheme.bodySmall;
}

// Plain text is forced because a label otherwise guesses the format, and a category or book name
// containing markup would be rendered as rich text.
StyledLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A line of the notes under the rows: "- " and the text, line height 1.8.
QWidget *noteLine(const QString &text, const char *name)
{
    auto *label = plainLabel(QStringLiteral("- ") + text, [] { return smallBody(); });
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setContentsMargins(0, 4, 0, 4);
    return label;
}
} // namespace

CategoryDeleteCheckPage::CategoryDeleteCheckPage(Category category, std::optional<DeleteCategoryCheckResult> result,
                                                 QWidget *parent)
    : QWidget(parent), m_category(std::move(category)), m_result(result)
{
    setObjectName(QStringLiteral("categoryDeleteCheckPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The app bar is added once and stays; rebuild() replaces just the body below it.
    root->addWidget(AppTheme::buildAppBar(S::category_delete_title()));
    rebuild();
}

// False while no book came with the choice. A missing id counts as the default book on both sides,
// so a category without a book id moved to a book without an id stays in the same book.
bool CategoryDeleteCheckPage::_isMoveToNewBook() const
{
    return m_newBook &&
           m_newBook->bookid.value_or(Book::DEFAULT_BOOK_ID) != m_category.bookId.value_or(Book::DEFAULT_BOOK_ID);
}

QString CategoryDeleteCheckPage::getCountMsg() const
{
    if (!m_result)
        return QString();
    return CategoryDeleteTexts::getCountMsg(*m_result);
}

QString CategoryDeleteCheckPage::getOptionMsg() const
{
    // Stays empty until a category is chosen. A chosen category without a name gives an empty text
    // instead, so the text builder can still tell "chosen" from "not chosen".
    std::optional<QString> chosen;
    if (m_newCategory)
        chosen = m_newCategory->name.value_or(QString());
    return CategoryDeleteTexts::getOptionMsg(m_result.value_or(DeleteCategoryCheckResult()),
                                             m_category.name.value_or(QString()), _isMoveToNewBook(), chosen);
}

void CategoryDeleteCheckPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

void CategoryDeleteCheckPage::_chooseNewCategory()
{
    QPointer<CategoryDeleteCheckPage> self(this);
    // The callback has to close the sheet, but the sheet does not exist until its constructor,
    // which takes the callback, has returned. Both therefore share this holder, which is filled
    // right after construction; the QPointer inside turns null if the sheet is destroyed first.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    auto *chooser = new ChooseCategorySheetWidget(
        S::choose_new_category(), m_category.bookId.value_or(Book::DEFAULT_BOOK_ID), 2, m_category.type.value_or(0),
        [self, sheet](const Category &chosen, const std::optional<Book> &book) {
            if (*sheet)
                closeRoute(*sheet);
            if (self)
                self->setNewCategory(chosen, book);
        },
        {m_category.id.value_or(0)}, true);
    *sheet = chooser;
    showSheet(this, chooser);
}

void CategoryDeleteCheckPage::setNewCategory(const Category &category, const std::optional<Book> &book)
{
    // Category and book are replaced together, so choosing again without a book also clears the
    // book of an earlier choice and its extra lines.
    m_newCategory = category;
    m_newBook = book;
    rebuild();
}

void CategoryDeleteCheckPage::_beforeDelete()
{
    QPointer<CategoryDeleteCheckPage> self(this);
    showConfirmCodeDialog(this,
                          [self] {
                              if (self)
                                  self->_doDelete();
                          },
                          {.msgPrefix = S::category_delete_confirm_msg_prefix(), .title = S::category_delete_title()});
}

QCoro::Task<> CategoryDeleteCheckPage::_doDelete()
{
    // The delete button is built only after a choice, but this method is public and reads
    // m_newCategory below, so it checks for itself.
    if (!m_newCategory) {
        toast(QStringLiteral("请选择一个新的份分类来存放账单"));
        co_return;
    }
    const RouteHandle loading = showLoadingDialog(this, true);
    // Id and type are copied before the wait because the event below needs them even if the page,
    // and m_category with it, has been destroyed by then.
    const qint64 id = m_category.id.value_or(0);
    const int type = m_category.type.value_or(0);
    QPointer<CategoryDeleteCheckPage> guard(this);
    ManagePresenter presenter;
    const bool deleted = co_await presenter.deleteCategory(id, m_newCategory->id.value_or(0), m_newBook);
    // The handle is a local of the coroutine, so the loading dialog is closed on success and
    // failure alike, with or without the page. After a failure the page keeps the choice, and the
    // button can be pressed again.
    loading.close();
    if (!deleted)
        co_return;
    // Sent outside the guard: the category is deleted whether or not the page still exists, and
    // listeners have to hear of it. Only closing the route needs a living page.
    eventBus().sendEvent(QString::fromLatin1(Events::categoryDelete), QVariantList{id, type});
    if (guard)
        closeRoute(guard);
}

void CategoryDeleteCheckPage::rebuild()
{
    // The old body is hidden at once, so that two bodies never show together, and deleted later,
    // since the call may come from one of its own children's callbacks.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    const ThemeData &theme = ThemeManager::current();
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("categoryDeleteCheckBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);

    auto *top = new PNInkWell;
    // The 8 px radii go to two corners here and to the other two on the lower row, so both rows
    // and the divider between them read as one card.
    top->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii{8, 8, 0, 0});
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(16, 14, 16, 14);
    topRow->addWidget(
        plainLabel(S::category_delete_category(), [] { return ThemeManager::current().textTheme.titleMedium; }));
    topRow->addStretch(1);
    auto *deleted = plainLabel(m_category.name.value_or(QString()), [] {
        return ThemeManager::current().textTheme.titleMedium.withColor(ThemeManager::current().scheme.secondary);
    });
    deleted->setObjectName(QStringLiteral("deletedCategoryName"));
    topRow->addWidget(deleted);
    column->addWidget(top);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1").arg(cssRgba(theme.dividerColor)));
    column->addWidget(divider);

    auto *bottom = new PNInkWell;
    bottom->setObjectName(QStringLiteral("chooseNewCategoryRow"));
    bottom->setSurface([] { return ThemeManager::current().cardColor; }, CornerRadii{0, 0, 8, 8});
    QPointer<CategoryDeleteCheckPage> self(this);
    bottom->setOnTap([self] {
        if (self)
            self->_chooseNewCategory();
    });
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(16, 14, 12, 14);
    bottomRow->addWidget(plainLabel(S::category_delete_move_to_new_cate(),
                                    [] { return ThemeManager::current().textTheme.titleMedium; }));
    bottomRow->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    const bool chosen = m_newCategory.has_value();
    // The flag is captured by value because the label keeps this function and may ask for the
    // style again after rebuild() has returned.
    auto *name = plainLabel(chosen ? m_newCategory->name.value_or(QString()) : S::common_not_select(), [chosen] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.titleMedium.withColor(chosen ? t.scheme.secondary : t.hintColor);
    });
    name->setObjectName(QStringLiteral("newCategoryName"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(name, 0, Qt::AlignRight);
    // True only when m_newBook is set, which is what allows the dereference below.
    if (_isMoveToNewBook()) {
        auto *book = plainLabel(S::book() + QStringLiteral(": ") + m_newBook->name.value_or(QString()),
                                [] { return smallBody(); });
        book->setObjectName(QStringLiteral("newBookName"));
        right->addWidget(book, 0, Qt::AlignRight);
    }
    bottomRow->addLayout(right);
    bottomRow->addWidget(buildArrowIndicator(chosen ? theme.scheme.secondary : theme.hintColor));
    column->addWidget(bottom);
    column->addSpacing(12);

    // Null means that there was no check result, and the line is left out; an empty but non-null
    // text would still get its line.
    const QString countMsg = getCountMsg();
    if (!countMsg.isNull())
        column->addWidget(noteLine(countMsg, "deleteCountLine"));
    column->addWidget(noteLine(getOptionMsg(), "deleteOptionLine"));
    if (_isMoveToNewBook())
        column->addWidget(noteLine(S::category_delete_move_to_new_book(), "deleteNewBookLine"));
    // Without a choice there is no delete button at all; setNewCategory() rebuilds the body and so
    // makes it appear.
    if (chosen) {
        column->addSpacing(24);
        auto *button = new ProcessButton(S::common_delete_confirm(),
                                         [self] {
                                             if (self)
                                                 self->_beforeDelete();
                                         },
                                         {.bgColor = theme.errorColor});
        button->setObjectName(QStringLiteral("deleteConfirmButton"));
        column->addWidget(button);
    }
    column->addStretch(1);
    body->setAutoFillBackground(false);
    layout()->addWidget(body);
    m_content = body;
}
