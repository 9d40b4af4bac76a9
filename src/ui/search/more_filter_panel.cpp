/*
 * Builds the search's panel of extra filters and keeps what the user picks until the confirm
 * button hands it to the callback. The money texts and limits, the types and the book live in
 * members, and buildContent() makes the widgets from them. Typing updates the limits in place,
 * while a new type or book goes through rebuild(). The book comes from a separate sheet, whose
 * callback may run when the panel is already gone.
 */
#include "ui/search/more_filter_panel.h"

#include "core/book/book_manager.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "ui/base/base.h"
#include "ui/book/choose_book_sheet.h"
#include "ui/theme/font_configs.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QLabel *boldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, [] { return ThemeManager::current().textTheme.bodyLarge.withWeight(700); });
    return l;
}

QLabel *groupHeader(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, [] {
        return ThemeManager::current().textTheme.bodyMedium.withColor(FontConfigs::getTextColorSubtitle());
    });
    return l;
}

QLineEdit *moneyField(const QString &hint, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setMinimumHeight(36);
    onThemeChanged(field, [field] {
        const ThemeData &t = ThemeManager::current();
        field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 6px; %2 }")
                                 .arg(t.canvasColor.name(), t.textTheme.bodyMedium.css()));
    });
    return field;
}

// -1 for an empty field, else the text read as an amount (0 for a text that is no number).
double limitOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? -1.0 : PNMoneyFormatter::string2Double(trimmed);
}
} // namespace

// The order is shared by three places: the titles in buildContent(), m_typeChips and the lookup in
// typeChip(). A type added here needs its title at the same position, or titles.at(i) runs past
// the end.
const QList<int> &MoreFilterPanel::chipTypes()
{
    static const QList<int> types{-1, 0, 1, 2, 5, 20};
    return types;
}

MoreFilterPanel::MoreFilterPanel(Callback callback, bool animated, QWidget *parent)
    : BaseFilterPanel(animated, parent), m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("moreFilterPanel"));
    // The current book (restored first when none is set yet).
    const std::optional<Book> &current = BookManager::instance().currentBook();
    const Book book = current ? *current : BookManager::instance().init();
    // buildContent() dereferences m_books, so it is set before the first rebuild().
    m_books = std::make_shared<BookFilter>(&book);
    rebuild();
}

QWidget *MoreFilterPanel::typeChip(int type) const
{
    // Type 5 stands at index 4 and gives the fifth chip; a type that is not in the list gives
    // index -1 and so null.
    const qsizetype i = chipTypes().indexOf(type);
    return i >= 0 && i < m_typeChips.size() ? m_typeChips.at(i).data() : nullptr;
}

// Makes every widget anew from the kept values, so a rebuild loses nothing the user has entered.
// The widget members are pointed at the new widgets here; as QPointers they turn null if a widget
// is deleted.
QWidget *MoreFilterPanel::buildContent()
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(groupHeader(S::search_money_title()));
    auto *moneyRow = new QHBoxLayout;
    moneyRow->setSpacing(8);
    m_min = moneyField(S::search_money_min(), m_minText);
    m_min->setObjectName(QStringLiteral("moreFilterMin"));
    m_max = moneyField(S::search_money_max(), m_maxText);
    m_max->setObjectName(QStringLiteral("moreFilterMax"));
    // textEdited comes only from the user's own typing, not from clear() or setText(). That is why
    // the tap on the clear icon below resets the texts, the limits and the icon itself.
    connect(m_min, &QLineEdit::textEdited, this, [this] { onMoneyEdited(); });
    connect(m_max, &QLineEdit::textEdited, this, [this] { onMoneyEdited(); });
    moneyRow->addWidget(m_min, 1);
    auto *dash = new QLabel(QStringLiteral("-"));
    applyTextStyle(dash, [] { return ThemeManager::current().textTheme.bodyMedium; });
    moneyRow->addWidget(dash);
    moneyRow->addWidget(m_max, 1);
    auto *clear = new PNInkWell;
    clear->setObjectName(QStringLiteral("moreFilterClear"));
    auto *clearLayout = new QHBoxLayout(clear);
    clearLayout->setContentsMargins(6, 6, 6, 6);
    clearLayout->addWidget(new PNIconView(PNIcons::close(), 18, [] { return ThemeManager::current().hintColor; }));
    clear->setOnTap([this] {
        m_minText.clear();
        m_maxText.clear();
        if (m_min)
            m_min->clear();
        if (m_max)
            m_max->clear();
        m_money.clear();
        updateClearIcon();
    });
    m_clear = clear;
    // The row keeps its height while the icon is hidden.
    auto *clearSlot = new QWidget;
    auto *slotLayout = new QHBoxLayout(clearSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(clear);
    clearSlot->setFixedWidth(32);
    moneyRow->addWidget(clearSlot);
    column->addLayout(moneyRow);
    // After a rebuild the limits may already be set, so the new icon can't rely on its initial
    // visibility.
    updateClearIcon();

    column->addWidget(groupHeader(S::export_bill_type()));
    auto *chips = new WrapRow(12);
    const QStringList titles{S::all(), S::spend(), S::income(), S::tranfser(), S::baoxiao(), S::refund_title()};
    // Chips of the previous build go first, so that an index in chipTypes() and in m_typeChips
    // means the same type.
    m_typeChips.clear();
    for (qsizetype i = 0; i < chipTypes().size(); ++i) {
        const int type = chipTypes().at(i);
        auto *chip = new FilterDatePeriodButton([this, type] { chooseType(type); }, titles.at(i), m_types.contains(type));
        chip->setObjectName(QStringLiteral("moreFilterType%1").arg(type));
        chips->add(chip);
        m_typeChips << chip;
    }
    column->addWidget(chips);

    auto *bookRow = new PNInkWell;
    bookRow->setObjectName(QStringLiteral("moreFilterBook"));
    auto *bookLayout = new QHBoxLayout(bookRow);
    bookLayout->setContentsMargins(0, 8, 0, 8);
    bookLayout->addWidget(boldLabel(S::title_choose_book()));
    bookLayout->addStretch(1);
    // The filter can hold no book, and a book can lack a name; both give an empty label.
    const QString name = m_books->books().isEmpty() ? QString() : m_books->books().first().name.value_or(QString());
    auto *nameLabel = new QLabel(name);
    nameLabel->setObjectName(QStringLiteral("moreFilterBookName"));
    nameLabel->setTextFormat(Qt::PlainText);
    applyTextStyle(nameLabel, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.scheme.secondary);
    });
    m_bookName = nameLabel;
    bookLayout->addWidget(nameLabel);
    bookLayout->addWidget(new PNIconView(PNIcons::arrowRight(), 16, [] { return ThemeManager::current().hintColor; }));
    bookRow->setOnTap([this] { showBookChooser(); });
    m_bookRow = bookRow;
    column->addWidget(bookRow);

    auto *confirmRow = new QHBoxLayout;
    confirmRow->addStretch(1);
    auto *confirm = new FilterDatePeriodButton(
        [this] {
            if (m_callback)
                m_callback(m_money, m_types, *m_books);
        },
        S::common_confirm(), false, ThemeManager::current().scheme.secondary);
    confirm->setObjectName(QStringLiteral("moreFilterConfirm"));
    m_confirm = confirm;
    confirmRow->addWidget(confirm);
    column->addLayout(confirmRow);

    // Scrollable when the window is low.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Content 280 high asks for a minimum of 280, content 400 high for only 320, and the rest is
    // reached by scrolling.
    scroll->setMinimumHeight(qMin(inner->sizeHint().height(), 320));
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    return scroll;
}

void MoreFilterPanel::onMoneyEdited()
{
    m_minText = m_min ? m_min->text() : QString();
    m_maxText = m_max ? m_max->text() : QString();
    // Both limits are read again whichever field was edited: "20" and an empty field give 20 and
    // -1.
    m_money.min = limitOf(m_minText);
    m_money.max = limitOf(m_maxText);
    updateClearIcon();
}

void MoreFilterPanel::updateClearIcon()
{
    // An empty field counts as -1, so two empty fields hide the icon and a min of 20 alone shows
    // it. m_clear is null until the content is built.
    if (m_clear)
        m_clear->setVisible(m_money.min >= 0 || m_money.max > 0);
}

void MoreFilterPanel::chooseType(int type)
{
    m_types.add(type);
    // A chip is given its selected state when it is made, so the new choice shows by building the
    // chips again.
    rebuild();
}

void MoreFilterPanel::showBookChooser()
{
    QPointer<MoreFilterPanel> self(this);
    // The callback has to close the sheet, which does not exist yet when the callback is made.
    // Both share this pointer, and it is filled in once the sheet is constructed.
    auto sheet = std::make_shared<QPointer<QWidget>>();
    // The book chosen so far, else the default one.
    qint64 selected = Book::DEFAULT_BOOK_ID;
    if (!m_books->books().isEmpty() && m_books->books().first().bookid)
        selected = *m_books->books().first().bookid;
    auto *chooser = new ChooseBookSheet(
        [self, sheet](const Book &book) {
            if (*sheet)
                closeRoute(*sheet);
            // The panel may have been deleted while the sheet was open; the sheet is closed all
            // the same and the choice is dropped.
            if (self)
                self->onBookChosen(book);
        },
        S::title_choose_book(), -1, selected);
    chooser->setObjectName(QStringLiteral("searchBookSheet"));
    *sheet = chooser;
    showSheet(this, chooser);
}

void MoreFilterPanel::onBookChosen(const Book &book)
{
    // The row's name label is filled only in buildContent(), so a change of book needs a rebuild;
    // without a change the widgets stay.
    if (m_books->singleSelect(&book))
        rebuild();
}
