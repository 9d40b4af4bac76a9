#pragma once

#include "core/bean/card.h"
#include "ui/base/base_state.h"
#include "ui/card/list/card_manage_presenter.h"
#include "ui/widget/pn_reorderable_list.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class PNAppBar;
class PNRefreshAppBarButton;
class ProcessButton;
class QScrollArea;
class QVBoxLayout;

// The card notebook ("卡片备份"): the user's bank cards, passbooks and securities accounts,
// kept on the server and on the device. Until the first list arrives only the app bar shows.
// Then type chips (with cards of two types or more), the cards in the user's order (dragged
// by their handles: on phones always, on desktops in sort mode) or an empty state, and while
// a dragged order is unsaved the button "保存排序". A card opens an option dialog: copy its
// number or all of it, edit it, delete it. The add action opens the card form.
class CardManage : public QWidget, public BaseState, public CardManageView
{
    Q_OBJECT
public:
    static constexpr int kStartDelayMs = 250;
    static constexpr int kGuideDelayMs = 300;
    static constexpr int kChipBarHeight = 48;
    // A user's switch: the sort guide was seen.
    static inline const QString kSortGuideKey = QStringLiteral("show_user_card_sort_guide2");

    explicit CardManage(QWidget *parent = nullptr);
    ~CardManage() override;

    // Made kStartDelayMs after the page starts.
    CardManagePresenterImpl *presenter() const { return m_presenter; }
    bool hasList() const { return m_hasList; }
    bool hasUnsavedOrder() const { return m_unsavedOrder; }
    bool isSortMode() const { return m_sortMode; }
    bool isSaving() const { return m_saving; }

    PNAppBar *appBar() const { return m_appBar; }
    // The type chips while they are shown, else null.
    QWidget *typeChipBar() const { return m_chipBar; }
    // The reorderable list while all cards are shown, else null.
    PNReorderableList *reorderableList() const { return m_reorderable; }
    // The card views shown, in order.
    QList<QWidget *> cardViews() const;
    // "保存排序" while the order is unsaved, else null.
    ProcessButton *saveOrderButton() const { return m_saveButton; }
    PNRefreshAppBarButton *refreshButton() const { return m_refreshButton; }

    // The address of the help page on card backup.
    static QString helpUrl();

    // CardManageView
    void onGetList(bool fromServer) override;
    void onGetListFailed() override;
    void onRefreshSkipped() override;
    void onDelete() override;

protected:
    EventMap initEventBus() override;
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildContent();
    PNAppBar *buildAppBar(bool withChips);
    QWidget *buildChipBar();
    QWidget *buildList();
    QWidget *buildEmpty();
    QWidget *buildSaveBar();

    void onSortChanged(int oldIndex, int newIndex);
    void onChipTapped(int type);
    QCoro::Task<> saveOrder();
    void showSortGuide();
    void showOptions(const Card &card);
    void confirmDelete(const Card &card);
    void openForm(const std::optional<Card> &card);
    void openHelp();

    CardManagePresenterImpl *m_presenter = nullptr;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_current; // the placeholder page or the content
    QPointer<PNAppBar> m_appBar;
    QPointer<QWidget> m_chipBar;
    QPointer<PNReorderableList> m_reorderable;
    QPointer<QScrollArea> m_scroll;
    QPointer<ProcessButton> m_saveButton;
    QPointer<PNRefreshAppBarButton> m_refreshButton; // kept across rebuilds (desktops)
    bool m_hasList = false;
    bool m_saving = false;
    bool m_unsavedOrder = false;
    bool m_sortMode = false;
    bool m_guideScheduled = false;
    QMetaObject::Connection m_guideWaiting; // until the page is on top again
    bool m_mobile = false;
};
