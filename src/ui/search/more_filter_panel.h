#pragma once

#include "core/bean/filter/book_filter.h"
#include "core/bean/filter/money_filter.h"
#include "core/bean/filter/types_filter.h"
#include "ui/widget/filter_panel.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;
class QLabel;

// The search's panel of a money range, one bill type and one book, reported with "确定". The
// panel keeps its own values; each report hands over copies of them, so what the user changes
// afterwards reaches the caller only with the next "确定".
class MoreFilterPanel : public BaseFilterPanel
{
    Q_OBJECT
public:
    using Callback = std::function<void(const MoneyFilter &, const TypesFilter &, const BookFilter &)>;

    // The types of the chips, in their order.
    static const QList<int> &chipTypes();

    explicit MoreFilterPanel(Callback callback, bool animated = true, QWidget *parent = nullptr);

    const MoneyFilter &money() const { return m_money; }
    const TypesFilter &types() const { return m_types; }
    const BookFilter &books() const { return *m_books; }

    QLineEdit *minField() const { return m_min; }
    QLineEdit *maxField() const { return m_max; }
    QWidget *clearIcon() const { return m_clear; }
    // The chip of a type (-1: all).
    QWidget *typeChip(int type) const;
    QWidget *bookRow() const { return m_bookRow; }
    QLabel *bookName() const { return m_bookName; }
    QWidget *confirmButton() const { return m_confirm; }

    // A book chosen in the chooser: the only chosen one from now on.
    void onBookChosen(const Book &book);

protected:
    QWidget *buildContent() override;

private:
    void onMoneyEdited();
    void updateClearIcon();
    void chooseType(int type);
    void showBookChooser();

    Callback m_callback;
    MoneyFilter m_money;
    TypesFilter m_types{true};
    std::shared_ptr<BookFilter> m_books;
    QString m_minText;
    QString m_maxText;

    QPointer<QLineEdit> m_min;
    QPointer<QLineEdit> m_max;
    QPointer<QWidget> m_clear;
    QList<QPointer<QWidget>> m_typeChips;
    QPointer<QWidget> m_bookRow;
    QPointer<QLabel> m_bookName;
    QPointer<QWidget> m_confirm;
};
