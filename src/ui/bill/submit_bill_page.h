#pragma once

#include "core/bean/bill.h"
#include "core/bill/submit_bill_state.h"
#include "ui/base/base.h"
#include "ui/base/base_state.h"
#include "ui/base/leave_guard.h"
#include "ui/common/upload/file_item.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class AddBillActionChip;
class CalculatePanel;
class ChooseCategoryPage;
class CouponChipWidget;
class FeeChipWidget;
class ImagePanelWidget;
class PNAppBar;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QStackedWidget;
class QHBoxLayout;
class SubmitBaoXaioWidget;
class SubmitBillAssetWidget;
class SubmitBillBookWidget;
class SubmitBillChipRow;
class SubmitBillFlagChip;
class SubmitBillImageChip;
class SubmitInputArea;
class SubmitRemarkAndMoneyWidget;
class SubmitTransFeeLayout;

// How bill entry opens: a new bill (preset with a time, a type and accounts) or a bill to edit.
using SubmitBillOptions = SubmitBillParams;

// The type tabs of a new bill in the app bar: bold labels, the selected one and its indicator
// in the colour of the bill type.
class SubmitBillTabWidget : public QWidget
{
    Q_OBJECT
public:
    SubmitBillTabWidget(const QStringList &titles, int index, std::function<void(int)> onTap,
                        QWidget *parent = nullptr);
    int currentIndex() const { return m_index; }
    void setCurrentIndex(int index);
    void setBillType(int billType);
    QAbstractButton *tab(int index) const { return m_tabs.value(index); }
    int count() const { return int(m_tabs.size()); }

private:
    QList<QAbstractButton *> m_tabs;
    int m_index;
    int m_billType = 0;
};

// The bill entry page: the type tabs (or the edit title), the category grids and the transfer
// form built on demand and kept, the remark and amount row (or the fee or coupon input line
// over it), the chip row and the keypad. Hardware keys reach the keypad unless the remark
// field holds the focus; Space opens a focused chip; the focus comes back to the page when a
// sheet it opened closes.
class SubmitBillPage : public QWidget, public BaseState, public SubmitBillView, public LeaveGuard
{
    Q_OBJECT
public:
    explicit SubmitBillPage(SubmitBillOptions options = {}, QWidget *parent = nullptr);
    ~SubmitBillPage() override;

    const SubmitBillOptions &options() const { return m_options; }
    SubmitBillState &state() { return *m_state; }
    SubmitBillForm &form() { return m_state->form(); }

    SubmitBillTabWidget *tabs() const { return m_tabs; }
    int currentIndex() const { return m_currentIndex; }
    // The page of a tab once it has been shown, else null.
    QWidget *page(int index) const { return m_pageWidgets[index]; }
    ChooseCategoryPage *categoryPage(int index) const;
    CalculatePanel *keypad() const { return m_keypad; }
    QLineEdit *remarkField() const;
    QLabel *amountLabel() const;
    SubmitRemarkAndMoneyWidget *remarkRow() const { return m_remarkRow; }
    SubmitTransFeeLayout *feeLine() const { return m_feeLine; }
    SubmitBillChipRow *chipRow() const { return m_chipRow; }
    SubmitBillAssetWidget *assetChip() const { return m_assetChip; }
    SubmitBillBookWidget *bookChip() const { return m_bookChip; }
    AddBillActionChip *dateChip() const { return m_dateChip; }
    SubmitBaoXaioWidget *baoxiaoChip() const { return m_baoxiaoChip; }
    FeeChipWidget *feeChip() const { return m_feeChip; }
    CouponChipWidget *couponChip() const { return m_couponChip; }
    // The flag chip, while bill flags are on (null otherwise).
    SubmitBillFlagChip *flagChip() const { return m_flagChip; }
    // The image chip (null without bill images) and the image panel while it is open.
    SubmitBillImageChip *imageChip() const { return m_imageChip; }
    ImagePanelWidget *imagePanel() const;
    // The page's images: what the panel held when it was last closed (an edited bill's at start).
    const QList<FileItemPtr> &imageItems() const { return m_imageItems; }

    // Moves to the tab (a tap on it, Ctrl+Tab).
    void selectTab(int index);

    // Opens bill entry as a new page on the navigator of the context.
    static void open(const QWidget *context, SubmitBillOptions options = {});

    // The image chip's tap: opens the image panel over the keypad, or closes it when every
    // image of it is uploaded (the page then takes its images); otherwise "图片还在上传中" and
    // the panel stays. False when the close was refused.
    bool _switchImage();

    // The flag chip's tap: the flag dialog on the page's bits; its confirmation sets the bits,
    // and a switched-off feature takes the chip away.
    void _openBillFlagDialog();
    void onBillFlagConfirmed(bool switchOn, int flag);

    // The date chip's tap: the date picker sheet.
    void _showDatePicker();
    // Scrolls the chip row so that the chip is in view (opening: 28 more room after it).
    void _scrollChipsLayout(QWidget *chip, bool opening = false);
    // Shows a sheet over the page; when it closes, the keys come back to the page.
    RouteHandle showPageSheet(QWidget *content, SheetOptions options);

    // The close button and Esc: leaves at once when nothing was typed; with an amount or a
    // remark not yet saved, asks first (继续编辑, 不保存, 保存; Enter saves).
    void requestLeave();
    bool hasUnsavedChanges() const override;
    // Asks first (继续编辑, 不保存, 保存); proceed runs after "不保存" (the typed input is let go)
    // or once the save went through and the page closed.
    void askBeforeLeaving(std::function<void()> proceed) override;

    // SubmitBillView
    void closePage() override;
    void showFeeLine() override;
    void hideFeeLine() override;
    void openAssetChooser(const QString &title, qint64 selectedAssetId) override;
    void openCurrencyDialog(int billType, const std::optional<Asset> &account, const CurrencyValues &values) override;
    void openCurrencyListSheet() override;
    void showCouponTips() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void onStateEnded() override;

private:
    QWidget *ensurePage(int index);
    QWidget *buildPage(int index);
    void buildChipRow();
    void refreshType();
    void refreshMargins();
    void _onClick();
    void takeBackFocus();
    void refreshImagePanel();
    void refreshImageChip();
    void syncImageItems();

    SubmitBillOptions m_options;
    std::unique_ptr<SubmitBillState> m_state;
    PNAppBar *m_appBar = nullptr;
    SubmitBillTabWidget *m_tabs = nullptr;
    QWidget *m_addCateAction = nullptr;
    QStackedWidget *m_pages = nullptr;
    QPointer<QWidget> m_pageWidgets[3];
    int m_currentIndex = 0;
    SubmitRemarkAndMoneyWidget *m_remarkRow = nullptr;
    SubmitTransFeeLayout *m_feeLine = nullptr;
    SubmitInputArea *m_inputArea = nullptr;
    SubmitBillChipRow *m_chipRow = nullptr;
    QWidget *m_chipGap = nullptr;
    SubmitBillAssetWidget *m_assetChip = nullptr;
    SubmitBillBookWidget *m_bookChip = nullptr;
    AddBillActionChip *m_dateChip = nullptr;
    SubmitBaoXaioWidget *m_baoxiaoChip = nullptr;
    FeeChipWidget *m_feeChip = nullptr;
    CouponChipWidget *m_couponChip = nullptr;
    SubmitBillFlagChip *m_flagChip = nullptr;
    SubmitBillImageChip *m_imageChip = nullptr;
    QStackedLayout *m_keypadStack = nullptr;
    QPointer<ImagePanelWidget> m_imagePanel;
    // The amount and remark the page opened with (an edited bill's), and the leave question.
    double m_startMoney = 0;
    QString m_startRemark;
    RouteHandle m_leaveDialog;
    bool m_letGo = false;              // "不保存" was chosen: nothing is held any more
    std::function<void()> m_afterSave; // what a save asked for by the question leads on to
    QList<FileItemPtr> m_imageItems;
    QLineEdit *m_remark = nullptr;
    CalculatePanel *m_keypad = nullptr;
    bool m_focusedOnce = false;
};
