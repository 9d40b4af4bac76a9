#pragma once

#include "ui/base/base_state.h"
#include "ui/theme/text_style.h"

#include <QCoroTask>
#include <QDebug>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class ContentScrollArea;

// An action of a list sheet's title row.
struct ActionItem
{
    QString title;
    QIcon icon;
    std::function<void()> onTap;
    QString semanticsLabel; // what accessibility services read; the title when empty
};

// The fields of a list sheet. The choose callback belongs to the concrete sheet (its
// arguments are the sheet's own).
template <typename T> struct AbsListSheetWidget
{
    QString title;                // no title row when empty
    QString subTitle;             // a hint line under the title
    bool shrinkWrap = false;      // the list takes only the height of its rows
    QString emptyHint;            // an empty list shows the no-data picture with this hint
    std::optional<QList<T>> data; // ready-made rows: nothing is loaded, no spinner
};

// What every list sheet shares, whatever its row type: the title row with its actions, the
// list, the empty-state block and the spinner, and the loading flag. The rows come from the
// template below.
class AbsListSheetBase : public QWidget, public BaseState
{
    Q_OBJECT
public:
    bool isLoading() const { return m_loading; }
    // Number of loads started; a load that finishes after a newer one started is ignored.
    int loadGeneration() const { return m_generation; }

    QWidget *titleRow() const { return m_titleRow; }
    QWidget *spinner() const { return m_spinner; }
    QWidget *emptyBlock() const { return m_emptyBlock; }
    // The row views shown, the empty placeholder row included.
    QList<QWidget *> rowWidgets() const { return m_rows; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The title style: size 18, weight 600.
    virtual TextStyle getTitleStyle() const;
    // A flat text button: the title in weight 700 in the text-button colour and, when given,
    // the icon at size 20 in the secondary colour after it.
    static QWidget *buildActionButton(const QString &title, const QIcon &icon, std::function<void()> onTap,
                                      const QString &semanticsLabel = QString());

Q_SIGNALS:
    // The rows shown changed (tests and pages that follow the sheet).
    void rebuilt();

protected:
    struct Fields
    {
        QString title;
        QString subTitle;
        bool shrinkWrap = false;
        QString emptyHint;
        bool hasData = false;
    };
    AbsListSheetBase(Fields fields, QWidget *parent);

    virtual QList<ActionItem> buildActions() { return {}; }
    // A fixed part between the title row and the list (a search field, a first row that is
    // not one of the list's); none by default.
    virtual QWidget *buildHeader() { return nullptr; }
    // Shown as the only row of an empty list once loading has ended; none by default.
    virtual QWidget *buildEmptyPlaceHolder() { return nullptr; }
    // The title tile: the title, the subtitle in the hint style, the actions at its end.
    // Sheets with a title row of their own override it.
    virtual QWidget *buildTitle(const QString &title, const QString &subtitle);
    // The part that holds the rows: by default the title row (when there is a title) over the
    // scrolling list. A sheet that lays its rows out otherwise (a grid) returns its own view
    // here and puts the rows into it in placeRows().
    virtual QWidget *buildListWidget();
    // The scrolling part of the default list widget, under the title row and the header: by
    // default a column of the row widgets. A sheet that shows its items through an item view
    // returns that view (with room for the empty placeholder) and shows the items in placeRows().
    virtual QWidget *buildRowsArea();
    // Puts the rows just built into the list, in order; the rows shown before are already
    // hidden and on their way out.
    virtual void placeRows(const QList<QWidget *> &rows);

    virtual int itemCount() const = 0;
    virtual QWidget *buildRow(int index) = 0;
    virtual void startLoad() = 0;

    // Whether the sheet is still shown (its state runs).
    bool isShown() const { return isStateStarted(); }
    void setLoading(bool loading);
    // Lays the rows out again from the items.
    void rebuild();
    // Builds the title row again (its actions changed).
    void rebuildTitle();
    int nextGeneration() { return ++m_generation; }

    void onStateStarted() override;
    void showEvent(QShowEvent *event) override;
    // Up and Down move the focus from row to row (Enter then chooses the focused row).
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureBuilt() const;
    void build();
    void updateOverlays();
    // Moves the focus to the next (step 1) or previous (-1) row that takes it; false when
    // there is none.
    bool moveRowFocus(int step);

    Fields m_fields;
    bool m_built = false;
    bool m_loading = true;
    int m_generation = 0;
    QWidget *m_titleRow = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    ContentScrollArea *m_list = nullptr;
    QWidget *m_emptyBlock = nullptr;
    QWidget *m_spinner = nullptr;
    QList<QWidget *> m_rows;
};

// The list-sheet template over rows of type T. Without ready-made data the load runs right
// after the sheet has been shown: the local rows first, then, when needRefresh says so, the
// server's. A failed server load (none) keeps the local rows and ends the spinner.
template <typename T> class AbsListSheetState : public AbsListSheetBase
{
public:
    const QList<T> &items() const { return m_items; }

    // The template load; sheets may call it again to reload.
    QCoro::Task<> loadData()
    {
        if (!isShown())
            co_return;
        const int generation = nextGeneration();
        QPointer<AbsListSheetBase> guard(this);
        setLoading(true);
        const std::optional<QList<T>> local = co_await loadFromDB();
        if (!guard || generation != loadGeneration())
            co_return;
        onGetData(local);
        const bool refresh = co_await needRefresh(local.value_or(QList<T>()));
        if (!guard || generation != loadGeneration())
            co_return;
        qDebug() << "==================== needRefresh" << refresh;
        setLoading(refresh);
        if (!refresh) {
            if (isShown())
                rebuild();
            co_return;
        }
        const std::optional<QList<T>> remote = co_await loadFromAPI();
        if (!guard || generation != loadGeneration())
            co_return;
        setLoading(false);
        onGetData(remote);
    }

protected:
    explicit AbsListSheetState(AbsListSheetWidget<T> widget, QWidget *parent = nullptr)
        : AbsListSheetBase(
              {widget.title, widget.subTitle, widget.shrinkWrap, widget.emptyHint, widget.data.has_value()}, parent),
          m_items(widget.data.value_or(QList<T>()))
    {
        if (widget.data)
            setLoading(false);
    }

    // The rows of the local database (none allowed).
    virtual QCoro::Task<std::optional<QList<T>>> loadFromDB() = 0;
    // The rows of the server; none when the load failed.
    virtual QCoro::Task<std::optional<QList<T>>> loadFromAPI() = 0;
    // Whether to ask the server, given the rows just read locally.
    virtual QCoro::Task<bool> needRefresh(QList<T> localRows) = 0;
    virtual QWidget *buildItem(const T &row, int index) = 0;

    // Shows new rows: none keeps the rows shown; the sheet is redrawn in every case.
    virtual void onGetData(const std::optional<QList<T>> &rows)
    {
        if (!isShown())
            return;
        if (rows) {
            m_items.clear();
            m_items.append(*rows);
        }
        rebuild();
    }

    int itemCount() const override { return int(m_items.size()); }
    QWidget *buildRow(int index) override { return buildItem(m_items.at(index), index); }
    void startLoad() override { loadData(); } // runs to its end; the load guards itself

    QList<T> m_items;
};

struct SimpleOptionListOptions
{
    // Makes the whole row of the index instead of the standard one.
    std::function<QWidget *(int index)> builder;
    QStringList hints;   // one per option; may be shorter
    QStringList iconSvg; // addresses of SVG pictures, one per option
};

// A sheet of fixed text options: each a dense row with a divider above it, the SVG picture
// (32 × 32), the option and its hint. A tap reports (index, option); the sheet does not
// close itself.
class SimpleOptionListSheet : public AbsListSheetState<QString>
{
    Q_OBJECT
public:
    SimpleOptionListSheet(const QStringList &options, const QString &title,
                          std::function<void(int index, const QString &option)> callback,
                          SimpleOptionListOptions options2 = {}, QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<QString>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<QString> localRows) override;
    QWidget *buildItem(const QString &row, int index) override;

private:
    std::function<void(int, const QString &)> m_callback;
    SimpleOptionListOptions m_options;
};
