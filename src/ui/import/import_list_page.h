#pragma once

#include "core/bean/import_pack.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class PNRefreshIndicator;
class QLabel;
class QVBoxLayout;

// One past import: its name, the file it came from (when the server knows it), its time and
// number of bills, and a delete button that hands the pack to the callback.
class ImportPackItemWidget : public QWidget
{
    Q_OBJECT
public:
    ImportPackItemWidget(const ImportPack &pack, std::function<void(const ImportPack &)> onDelete,
                         QWidget *parent = nullptr);

    const ImportPack &pack() const { return m_pack; }
    QWidget *deleteButton() const { return m_delete; }
    // The texts of the rows, top to bottom.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ImportPack m_pack;
    QWidget *m_delete = nullptr;
    QList<QLabel *> m_lines;
};

// The imports the server keeps for the user, loaded each time the page opens and at every
// refresh (nothing of it is stored). Deleting one, behind a confirmation and a typed code,
// deletes its bills on the server and then on the device.
class ImportList : public QWidget, public BaseState
{
    Q_OBJECT
public:
    explicit ImportList(QWidget *parent = nullptr);
    ~ImportList() override;

    const QList<ImportPack> &packs() const { return m_packs; }
    QList<ImportPackItemWidget *> rows() const;
    bool isEmptyHintShown() const;
    PNRefreshIndicator *refresher() const { return m_indicator; }

    QCoro::Task<> _onRefresh();
    // The confirmation, the typed code, then the deletion.
    void confirmDelete(const ImportPack &pack);
    QCoro::Task<> _onDelete(ImportPack pack);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();

    PNRefreshIndicator *m_indicator = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_empty = nullptr;
    QList<ImportPack> m_packs;
    int m_loadGeneration = 0;
};
