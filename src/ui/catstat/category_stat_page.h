#pragma once

#include "core/bean/billlist/abs_range_bill_list.h"
#include "core/bean/category.h"
#include "core/stat/category_stat_presenter.h"
#include "ui/base/base_state.h"
#include "ui/catstat/category_stat_data.h"
#include "ui/chart/stat_colors.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BillListView;
class CategoryDateFilterPanel;
class LazyLoadEmptyPage;
class MonthSlider;
class PNAppBar;
class PNBarChart;
class PNPieChart;
class PNRefreshAppBarButton;
class PNRefreshIndicator;
class QLabel;
class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;
class SwitchButton;

// The statistics of one category (its sub-categories included) over the period of the shared
// categoryDateProvider(): the card of figures with the day or month bar chart and the pie of
// the category and its sub-categories, then the bills grouped by day (a month) or by month.
// The month slider and the date panel change the period; every open category page follows it.
// Bills are read from the device first and then, under a daily stamp, from the server.
class CategoryStatPage : public QWidget, public BaseState, public CategoryStatView
{
    Q_OBJECT
public:
    // colorPositions: the palette positions the opener drew the category and its sub-categories
    // with (the statistics rows and sheets), so the pie keeps their colours.
    explicit CategoryStatPage(Category category, StatColorPositions colorPositions = {}, QWidget *parent = nullptr);
    ~CategoryStatPage() override;

    const Category &category() const { return m_category; }
    const StatColorPositions &colorPositions() const { return m_colorPositions; }

    // Starts a load of the current period; a complete range or all time always asks the server.
    void loadData(bool refreshForce = false);
    void onGetData(std::optional<QList<Bill>> bills, bool isFinal) override;
    void onGetGrouped(std::shared_ptr<AbsRangeBillList> grouping, CategoryRows rows, bool isFinal) override;

    bool isLoaded() const { return m_loaded; }
    bool showValueLabel() const { return m_showValueLabel; }
    void toggleValueLabel();
    bool isPanelOpen() const { return m_panelOpen; }
    void togglePanel();
    const AbsRangeBillList &grouping() const { return *m_grouping; }
    const CategoryStatFigures &figures() const { return m_figures; }
    const CategoryRows &rows() const { return m_rows; }
    CategoryStatPresenterImpl *presenter() const { return m_presenter; }

    // The views of the last build (null when not shown).
    PNAppBar *appBar() const { return m_appBar; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *periodLabel() const { return m_period; }
    QWidget *filterAction() const { return m_filterAction; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }
    MonthSlider *monthSlider() const { return m_slider; }
    CategoryDateFilterPanel *datePanel() const { return m_panel; }
    QWidget *card() const { return m_card; }
    // "label=value" of each figure of the card, in order.
    QStringList figureTexts() const;
    PNBarChart *barChart() const;
    PNPieChart *pie() const;
    SwitchButton *pieSwitch() const;
    BillListView *billList() const;
    QWidget *emptySquare() const { return m_emptySquare; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    EventMap initEventBus() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The card's figures, the title and the list of the grouping and rows.
    void showFigures();
    void buildFrame();
    void rebuildTitle();
    void rebuildList();
    QWidget *buildCard(QWidget *parent);
    void placeLayers();
    void runPanelAnimation();

    Category m_category;
    StatColorPositions m_colorPositions;
    CategoryStatPresenterImpl *m_presenter;
    std::shared_ptr<AbsRangeBillList> m_grouping;
    CategoryStatFigures m_figures;
    CategoryRows m_rows;
    DateFilter m_shownFilter;
    bool m_showValueLabel = false;
    bool m_loaded = false;
    bool m_panelOpen = false;

    QVBoxLayout *m_root;
    QPointer<LazyLoadEmptyPage> m_lazy;
    PNAppBar *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_period = nullptr;
    QWidget *m_actionsBox = nullptr;
    QPointer<QWidget> m_filterAction;
    PNRefreshAppBarButton *m_refreshButton = nullptr;
    QWidget *m_stack = nullptr;
    PNRefreshIndicator *m_indicator = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_sliderStrip = nullptr;
    MonthSlider *m_slider = nullptr;
    QWidget *m_dim = nullptr;
    CategoryDateFilterPanel *m_panel = nullptr;
    QPointer<QPropertyAnimation> m_panelAnimation;
    QPointer<QPropertyAnimation> m_dimAnimation;
    QPointer<QWidget> m_card;
    QPointer<PNBarChart> m_bar;
    QPointer<PNPieChart> m_pie;
    QPointer<SwitchButton> m_pieSwitch;
    QPointer<BillListView> m_list;
    QPointer<QWidget> m_emptySquare;
    QList<QPair<QLabel *, QLabel *>> m_figureLabels;
};
