/*
 * Shows one debt or loan with its figures and bills, and runs its actions. The header is computed
 * from the asset it is given, while the bottom row is emptied and refilled whenever the finishing
 * state changes. Finishing goes through a confirmation, a server request, then the local row, the
 * page's own asset and two events, in that order. Callbacks hold the page through a QPointer
 * because dialogs and requests can outlast it.
 */
#include "ui/asset/debt/debt_asset_detail_page.h"

#include "core/db/asset_dao.h"
#include "core/eventbus/event_bus.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/money/money_formatter.h"
#include "core/network/api/asset_api.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "core/utils/toast.h"
#include "ui/asset/debt/append_debt_page.h"
#include "ui/asset/debt/pay_debt_page.h"
#include "ui/asset/preview/asset_helper.h"
#include "ui/base/base.h"
#include "ui/base/pn_dialog_react.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Fills its own rounded background and reads the card colour at each paint, so a repaint after a
// theme change uses the new colour.
class DebtHeaderCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, ThemeManager::current().cardColor);
    }
};

const QString kReopenMessage = QStringLiteral("取消结束状态后，此债务继续出现在债务列表中，确定要执行吗？");
const QString kFinishMessage = QStringLiteral("结束债务后，此债务将不能够继续使用，确定要执行吗？");
} // namespace

DebtAssetDetailPage::DebtAssetDetailPage(const Asset &debt, QWidget *parent) : AbsAssetDetailState(debt, parent)
{
    setObjectName(QStringLiteral("DebtAssetDetailPage"));
    // Called from this constructor and not left to the base one, because virtual calls made while
    // the base is being constructed would not reach the overrides of this class.
    initPage();
}

std::unique_ptr<AbsRangeBillList> DebtAssetDetailPage::createBillList(const Asset &asset) const
{
    return std::make_unique<RangeBillListDebt>(asset);
}

QString DebtAssetDetailPage::leftCaption(const Asset &debt)
{
    // A missing sub-type equals neither number and so falls through to the dashes.
    if (debt.stype == 51)
        return QStringLiteral("剩余待还");
    if (debt.stype == 52)
        return QStringLiteral("剩余待收");
    return QStringLiteral("--");
}

QList<QWidget *> DebtAssetDetailPage::getActions()
{
    QList<QWidget *> actions;
    QPointer<DebtAssetDetailPage> self(this);
    if (!DeviceUtils::isRefreshIndicatorEnabled()) {
        // The base's own refresh button: its loading turns the spinner. Its other actions are
        // replaced by the debt's.
        QList<QWidget *> base = AbsAssetDetailState::getActions();
        // Relies on the base list being non-empty with the refresh button first. The remaining
        // widgets are deleted here because no layout ever takes them over.
        actions << base.takeFirst();
        qDeleteAll(base);
    }
    QWidget *edit = PNAppBar::buildSimpleBarAction(
        [self] {
            if (self)
                AssetHelper::gotoEdit(self, self->asset());
        },
        {.title = S::common_edit()});
    edit->setObjectName(QStringLiteral("debtDetailEdit"));
    actions << edit;
    QWidget *remove = PNAppBar::buildSimpleBarAction(
        [self] {
            if (!self)
                return;
            // The page closes from the callback and not right after this call, so it stays open
            // until deleteAsset() reports back.
            AssetHelper::deleteAsset(self, self->asset(), [self] {
                if (self)
                    closeRoute(self);
            });
        },
        {.title = S::common_delete(), .titleTextStyle = ThemeManager::current().textTheme.bodyMedium.withColor(
                                          ThemeManager::current().scheme.error)});
    remove->setObjectName(QStringLiteral("debtDetailDelete"));
    actions << remove;
    return actions;
}

QWidget *DebtAssetDetailPage::buildHeader(const Asset &debt)
{
    auto *card = new DebtHeaderCard;
    card->setObjectName(QStringLiteral("debtDetailHeader"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    // A finished debt has its figures drawn in the hint colour; size and weight stay the same.
    const bool finished = debt.status == 1;
    const auto valueStyle = [finished](qreal size, int weight) {
        const ThemeData &t = ThemeManager::current();
        TextStyle style = t.textTheme.bodyMedium.withSize(size).withWeight(weight);
        return finished ? style.withColor(t.hintColor) : style;
    };
    // The sign is dropped because the caption already tells the direction: a balance of -500 is
    // shown as 500 under the caption for the amount to repay.
    auto *left = new HeaderItemWidget(leftCaption(debt), formatMoney(std::abs(debt.getDebtLoanMoney())),
                                      valueStyle(22, 700));
    left->setObjectName(QStringLiteral("debtDetailLeft"));
    grid->addWidget(left, 0, 0, 1, 2);
    // Without loan details the card holds only the amount left, which spans both columns of the
    // grid.
    if (debt.loanInfo) {
        const LoanInfo &loan = *debt.loanInfo;
        const auto item = [&](int row, int column, const QString &title, const QString &value, const char *name) {
            auto *w = new HeaderItemWidget(title, value, valueStyle(15, 600));
            w->setObjectName(QString::fromLatin1(name));
            grid->addWidget(w, row, column);
        };
        const QString none = QStringLiteral("无");
        // The end date may be absent or an empty string, and both show as "无". The start date is
        // replaced only when absent.
        const QString end = loan.enddate.value_or(QString());
        item(1, 0, QStringLiteral("已还金额"), formatMoney(loan.totalpay.value_or(0.0)), "debtDetailPaid");
        item(1, 1, QStringLiteral("借款总额"), formatMoney(std::abs(loan.money.value_or(0.0))), "debtDetailTotal");
        item(2, 0, QStringLiteral("借款日期"), loan.startdate.value_or(none), "debtDetailStart");
        item(2, 1, QStringLiteral("还款日期"), end.isEmpty() ? none : end, "debtDetailEnd");
        item(3, 0, QStringLiteral("添加日期"), time2Date(debt.createtime.value_or(0)), "debtDetailAdded");
        // The caption follows the sub-type, and any incount other than 1 reads as "否".
        item(3, 1, debt.stype == 51 ? QStringLiteral("计入总借入") : QStringLiteral("计入总借出"),
             debt.incount == 1 ? QStringLiteral("是") : QStringLiteral("否"), "debtDetailInCount");
    }
    return card;
}

BillRowOptions DebtAssetDetailPage::buildBillItem() const
{
    BillRowOptions options;
    options.showDate = true;
    options.fullDate = true;
    return options;
}

QWidget *DebtAssetDetailPage::buildBottomActions()
{
    // This container lives as long as the row is shown; only its contents are replaced, so the
    // place where the base put it stays valid.
    m_bottomRow = new QWidget;
    m_bottomRow->setObjectName(QStringLiteral("debtDetailActions"));
    auto *row = new QHBoxLayout(m_bottomRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    fillBottomActions();
    return m_bottomRow;
}

void DebtAssetDetailPage::fillBottomActions()
{
    auto *row = static_cast<QHBoxLayout *>(m_bottomRow->layout());
    // The refill can start from a click on one of these buttons, so they are deleted later and not
    // at once. Until then they are hidden, and their names are cleared so that a lookup by name
    // finds the new button. takeAt() hands over the layout item, which must be deleted here;
    // stretches and spacings have no widget.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    QPointer<DebtAssetDetailPage> self(this);
    row->addStretch(1);
    // A finished debt offers neither paying nor appending. m_pay and m_append then turn null by
    // themselves once the old buttons are deleted.
    if (!isFinished()) {
        auto *pay = new PNButtonCommon(asset().stype == 51 ? S::tranfser_credit_simple() : S::title_pay_loan(), [self] {
            if (self)
                self->_onPay();
        });
        pay->setObjectName(QStringLiteral("debtDetailPay"));
        pay->setMinimumHeight(40);
        m_pay = pay;
        row->addWidget(pay);
        row->addSpacing(12);
        auto *append = new PNButtonCommon(S::title_debtloan_append(), [self] {
            if (self)
                gotoPage(self, new AppendDebtPage(self->asset(), std::nullopt));
        });
        append->setObjectName(QStringLiteral("debtDetailAppend"));
        append->setMinimumHeight(40);
        m_append = append;
        row->addWidget(append);
        row->addSpacing(12);
    }
    const bool finished = isFinished();
    // Present in both states, as the same button finishes the debt or opens it again. Its spinner
    // is fixed when it is built, so a change of m_finishing shows only after another refill.
    auto *finish = new ProcessButton(finished ? S::title_debtloan_finish_status() : S::title_debtloan_finish(),
                                     [self] {
                                         if (self)
                                             self->_beforeFinish();
                                     },
                                     {.loading = m_finishing,
                                      .bgColor = finished ? QColor(0xFF9E9E9E) : QColor(0xFF757575),
                                      .icon = PNIcons::doneAll(),
                                      .fullWidth = false});
    finish->setObjectName(QStringLiteral("debtDetailFinish"));
    finish->setMinimumHeight(40);
    m_finish = finish;
    row->addWidget(finish);
    row->addStretch(1);
}

void DebtAssetDetailPage::_onPay()
{
    // A missing balance counts as 0 and therefore as settled.
    if (asset().money.value_or(0.0) == 0) {
        toast(QStringLiteral("债务已经结清"));
        return;
    }
    gotoPage(this, new PayDebtPage(asset()));
}

void DebtAssetDetailPage::_beforeFinish()
{
    if (m_finishing)
        return;
    QPointer<DebtAssetDetailPage> self(this);
    // The dialog text is chosen when it opens, but _doFinish() reads the status again after the
    // request. The returned task is dropped on purpose: the coroutine starts at once and runs on
    // without an owner.
    showDialogReact(this, S::common_tips(), isFinished() ? kReopenMessage : kFinishMessage,
                    {.confirmCallback = [self] {
                        if (self)
                            (void)self->_doFinish();
                    }});
}

QCoro::Task<> DebtAssetDetailPage::_doFinish()
{
    // The flag is tested again because the confirmation arrives later than the test in
    // _beforeFinish(). The id is dereferenced below, so an asset without one stops here.
    if (m_finishing || !asset().assetId)
        co_return;
    m_finishing = true;
    fillBottomActions();
    // The page can be destroyed while the request runs, so no member may be touched after the
    // await until this pointer has been tested.
    QPointer<DebtAssetDetailPage> guard(this);
    const APIResult result = co_await AssetAPI::finish(CurrentUser::id(), *asset().assetId);
    if (!guard)
        co_return;
    m_finishing = false;
    if (result.isSuccess()) {
        Asset changed = asset();
        // Toggles the status: 1 becomes 0 and any other value becomes 1. The change is made on a
        // copy, so asset() keeps the old status until _onChangeAsset().
        changed.status = changed.status == 1 ? 0 : 1;
        // The stored row is written before the events go out, so a listener that reads it again
        // finds the new status.
        AssetDao().updateFields(*changed.assetId, JsonMap{{QStringLiteral("status"), changed.status}});
        _onChangeAsset(changed);
        eventBus().sendEvent(QLatin1String(Events::assetRefreshLocal));
        eventBus().sendEvent(QLatin1String(Events::assetRefreshDebtLocal), changed.stype.value_or(0));
    }
    // Runs after success and failure alike: the spinner stops, and the buttons follow whatever
    // status asset() now has.
    fillBottomActions();
}
