#pragma once

#include "core/bean/asset.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_reorderable_list.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class PNAppBar;
class PNReorderableList;
class ProcessButton;
class QScrollArea;

// Puts the accounts of one type (of one sub-type too, unless it is -1) and one status in the
// user's own order: dragged by their handles, then "保存排序" sends the order to the server and,
// once it is taken, stores each account's place as its sort and closes. A failed save keeps
// the page, the order on screen and the button.
class AssetSortPage : public QWidget
{
    Q_OBJECT
public:
    AssetSortPage(int type, int stype, int status, QWidget *parent = nullptr);

    int type() const { return m_type; }
    int stype() const { return m_stype; }
    int status() const { return m_status; }

    // None until loaded.
    const std::optional<QList<Asset>> &assets() const { return m_assets; }
    bool isChanged() const { return m_changed; }
    bool isSaving() const { return m_saving; }
    PNAppBar *appBar() const { return m_appBar; }
    PNReorderableList *reorderableList() const { return m_list; }
    // While the order is unsaved, else null.
    ProcessButton *saveButton() const { return m_saveButton; }

    // Moves an account as the list reports a drop: newIndex is the place before removal.
    void onReorder(int oldIndex, int newIndex);
    QCoro::Task<> _saveOrders();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void rebuild();

    int m_type;
    int m_stype;
    int m_status;
    std::optional<QList<Asset>> m_assets;
    bool m_changed = false;
    bool m_saving = false;
    bool m_loadScheduled = false;
    QPointer<QWidget> m_content;
    QPointer<PNAppBar> m_appBar;
    QPointer<PNReorderableList> m_list;
    QPointer<ProcessButton> m_saveButton;
};
