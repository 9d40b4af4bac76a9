#pragma once

#include "core/bean/book.h"
#include "core/bean/book_type.h"
#include "core/mvp/notifier.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class MainHeaderWidget;
class OptionEditItem;
class PNTextField;
class ProcessButton;
class QLabel;

// The book form: a new book (no book) or the given book to edit. From the top: the cover
// preview (the home page's header card), the cover row, the type row (new books only), the
// name, the start day of the book's month and the save button. Saving posts the form to the
// server; on success it stores the returned book, tells the other pages and closes, handing
// the edited book, as it now is, to onSaved. A custom cover is picked, cropped and uploaded
// to the object store, and shows in the preview from the image cache; it is saved with the
// form.
class BookSubmitPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    using OnSaved = std::function<void(const Book &)>;

    explicit BookSubmitPage(std::optional<Book> book = std::nullopt, OnSaved onSaved = {}, QWidget *parent = nullptr);
    ~BookSubmitPage() override;

    // Makes the month chooser's start-day row open the form of the current book.
    static void registerRangeConfigPage();
    // The cover of a new book and of a book without one: the built-in header picture.
    static QString defaultCover();

    const std::optional<Book> &book() const { return m_book; }
    bool isEditMode() const { return m_book.has_value(); }
    qint64 startDay() const { return m_startDay.value(); }
    const std::optional<BookType> &chosenType() const { return m_type; }
    bool isSaving() const { return m_saving; }
    // The cover the form saves: the preview's.
    QString cover() const;
    // Custom-cover procedures started so far.
    int imageGeneration() const { return m_imageGeneration; }

    MainHeaderWidget *preview() const { return m_preview; }
    QWidget *coverRow() const { return m_coverRow; }
    // Null in edit mode.
    QWidget *typeRow() const { return m_typeRow; }
    QLabel *typeLabel() const { return m_typeLabel; }
    OptionEditItem *nameRow() const { return m_nameRow; }
    PNTextField *nameField() const { return m_nameField; }
    QWidget *startDayRow() const { return m_startDayRow; }
    QLabel *startDayLabel() const { return m_startDayLabel; }
    ProcessButton *saveButton() const { return m_saveButton; }

    QCoro::Task<> _onSave();
    // The custom cover: pick, crop, upload, show.
    QCoro::Task<> _startChooseImage();
    void _startChooseCover();
    void _chooseType();
    void _chooseStartDate();

private:
    QWidget *buildBody();
    QWidget *buildTypeTrailing();
    void updateTypeLabel();
    void setSaving(bool saving);

    std::optional<Book> m_book;
    OnSaved m_onSaved;
    VNotifier<qint64> m_startDay;
    std::optional<BookType> m_type;
    bool m_saving = false;
    // The name's last complaint, taken away once a save goes through.
    QString m_nameError;
    int m_imageGeneration = 0;

    MainHeaderWidget *m_preview = nullptr;
    QWidget *m_coverRow = nullptr;
    QWidget *m_typeRow = nullptr;
    QLabel *m_typeLabel = nullptr;
    QWidget *m_typeArrow = nullptr;
    OptionEditItem *m_nameRow = nullptr;
    PNTextField *m_nameField = nullptr;
    QWidget *m_startDayRow = nullptr;
    QLabel *m_startDayLabel = nullptr;
    ProcessButton *m_saveButton = nullptr;
};
