#pragma once

#include "core/bean/category.h"
#include "core/category/category_icon_presenter.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class PNAppBar;
class PNGridView;
class PNRefreshAppBarButton;
class PNSwitchWidget;
class PNTextField;
class QVBoxLayout;
class QStackedLayout;

// How the icon area of the category form is laid out for a window.
struct CategoryIconAreaLayout
{
    int columns;
    double aspectRatio; // cell width : height
    int iconSize;
    int groupFlex; // group list : grid
    int gridFlex;
    bool operator==(const CategoryIconAreaLayout &) const = default;
};
// Small phones (width up to 375) 3 columns; landscape windows that are not phones 6; phones in
// landscape and portrait windows that are not tablets 4 square cells; portrait tablets 4.
CategoryIconAreaLayout categoryIconAreaLayout(const QSizeF &window);

// The category form: a new first-level category of a book and type, a new sub-category of a
// parent (only the parent given), several categories at once from icons of the catalogue, or
// an edit of a category's name and icon. Every change goes to the server first.
class CategorySubmitPage : public QWidget
{
    Q_OBJECT
public:
    CategorySubmitPage(std::optional<qint64> bookId, std::optional<int> type, std::optional<Category> category,
                       std::optional<Category> parent, QWidget *parent_ = nullptr);
    ~CategorySubmitPage() override;

    const std::optional<qint64> &bookId() const { return m_bookId; }
    const std::optional<int> &type() const { return m_type; }
    const std::optional<Category> &category() const { return m_category; }
    const std::optional<Category> &parentCategory() const { return m_parent; }

    // The type the form sends: the edited category's, else the parent's, else the opener's
    // (spending without any).
    static int submitType(std::optional<int> type, const std::optional<Category> &category,
                          const std::optional<Category> &parent);
    int submitType() const { return submitType(m_type, m_category, m_parent); }

    bool _isSubCategory() const { return m_parent.has_value(); }
    bool isMultiple() const { return m_multiple; }
    const QList<CategoryIconGroup> &iconGroups() const { return m_groups; }
    int selectedGroup() const { return m_selectedGroup; }
    const QString &chosenIcon() const { return m_chosenIcon; }
    const QList<CategoryIcon> &chosenIcons() const { return m_chosenIcons; }
    bool isLoadingIcons() const { return m_loading; }

    PNTextField *nameField() const { return m_nameField; }
    PNSwitchWidget *multipleSwitch() const { return m_switch; }
    QWidget *multipleRow() const { return m_multipleRow; }
    QWidget *parentRow() const { return m_parentRow; }
    QWidget *nameRow() const { return m_nameRow; }
    QWidget *saveButton() const { return m_saveButton; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    QWidget *emptyHint() const { return m_emptyHint; }
    QList<QWidget *> groupCells() const { return m_groupCells; }
    QList<QWidget *> iconCells() const { return m_iconCells; }

    // The user's actions.
    void _onClickItem(const CategoryIcon &icon, int index);
    void selectGroup(int index);
    void setMultiple(bool multiple, bool fromSwitch);
    QCoro::Task<> _onSubmit();
    QCoro::Task<> _refreshData();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _initData();
    void _onGetData(const QList<CategoryIcon> &catalogue);
    void _onSubmitMultiple();
    QCoro::Task<> _submitMultipleCategory();
    void _showMultipleTips();
    void _showRepeat(const QList<CategoryIcon> &repeats);

    void buildPage();
    void rebuildRows();
    void _buildGroupList();
    void updateChosenIconView();

    std::optional<qint64> m_bookId;
    std::optional<int> m_type;
    std::optional<Category> m_category;
    std::optional<Category> m_parent;

    QList<CategoryIconGroup> m_groups;
    int m_selectedGroup = 0;
    QString m_chosenIcon;
    bool m_multiple = false;
    QList<CategoryIcon> m_chosenIcons;
    bool m_loading = false;
    bool m_loadStarted = false;
    bool m_fetching = false;
    bool m_submitting = false;
    CategoryIconPresenter m_iconPresenter;

    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_multipleRow = nullptr;
    PNSwitchWidget *m_switch = nullptr;
    QWidget *m_parentRow = nullptr;
    QWidget *m_nameRow = nullptr;
    PNTextField *m_nameField = nullptr;
    QWidget *m_chosenIconBox = nullptr;
    QWidget *m_saveButton = nullptr;
    PNRefreshAppBarButton *m_refreshButton = nullptr;
    QWidget *m_iconArea = nullptr;
    QStackedLayout *m_iconStack = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_emptyHint = nullptr;
    QWidget *m_groupArea = nullptr;
    QList<QWidget *> m_groupCells;
    QList<QWidget *> m_iconCells;
    QSizeF m_layoutWindow;
};
