#pragma once

#include "core/bean/bill.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// Every stored detail of one bill and what can be done with it (refund, edit, delete): the
// content of a bottom sheet, or of a centred dialog on a desktop computer with a wide window.
// For a refund it looks up the spending it belongs to; for a spending with refunds, those
// refunds. It changes nothing itself.
class BillPreviewSheet : public QWidget
{
    Q_OBJECT
public:
    enum class Section { None, Loading, Shown, NotFound };

    explicit BillPreviewSheet(Bill bill, QWidget *parent = nullptr);

    const Bill &bill() const { return m_bill; }
    // The spending of a refund, once its lookup has found it.
    const std::optional<Bill> &sourceBill() const { return m_sourceBill; }
    // The refunds of a spending that the lookup found, in the order of their ids.
    const QList<Bill> &refundBills() const { return m_refunds; }
    Section section() const { return m_section; }
    // The label of a shown row ("分类", "时间", …) and its value text; null when not shown.
    QString valueOf(const QString &label) const;
    QStringList labels() const;
    // The texts of the money row's right column, top to bottom.
    QStringList moneyTexts() const { return m_moneyTexts; }

    // As high as everything it shows at its width (the sheet or dialog caps it and scrolls the
    // rest).
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *addRow(const QString &label, QWidget *value, std::function<void()> onTap = {});
    QWidget *addTextRow(const QString &label, const QString &value, std::function<void()> onTap = {},
                        bool withArrow = false);
    QCoro::Task<> loadRefundSection();
    void showSectionTitle(const QString &title);
    void closeSheet();

    Bill m_bill;
    std::optional<Bill> m_sourceBill;
    QList<Bill> m_refunds;
    Section m_section = Section::None;
    bool m_loadStarted = false;
    QWidget *m_titleRow = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_sectionBox = nullptr;
    QList<QPair<QString, QString>> m_rows;
    QStringList m_moneyTexts;
};
