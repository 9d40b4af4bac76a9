/*
 * Lets the user pick an account type, followed by a bank if the type needs one, and hands both to
 * a callback. showAddAssetSheet builds on this to lead from the type to the account form. The form
 * and the installment page come from factories kept in static storage, which have to be set before
 * a tap can open those pages. The types come from the database, and from the server when none are
 * stored or the throttle key has expired.
 */
#include "ui/asset/submit/choose_asset_type_sheet.h"

#include "core/db/asset_type_dao.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "ui/asset/submit/choose_bank_sheet.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/base/base.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>

namespace {
constexpr char kInstallmentIcon[] = "assets/icons/ic_asset_installment.png";

// The static is created on first use, so a factory can be set at any point of start-up. The
// returned reference lets the setter replace the one factory that all sheets share.
ChooseAssetTypeSheetWidget::SubmitAssetPage &submitAssetFactory()
{
    static ChooseAssetTypeSheetWidget::SubmitAssetPage factory;
    return factory;
}

std::function<QWidget *()> &installmentFactory()
{
    static std::function<QWidget *()> factory;
    return factory;
}

// A row of an icon and a text, tappable when given an action.
PNInkWell *iconTextRow(QWidget *icon, const QString &text, std::function<void()> onTap)
{
    auto *row = new PNInkWell;
    row->setMinimumHeight(52);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto *label = new StyledLabel(text, [] { return ThemeManager::current().textTheme.bodyMedium; });
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    row->setAccessibleName(text);
    if (onTap)
        row->setOnTap(std::move(onTap));
    return row;
}
} // namespace

ChooseAssetTypeSheetWidget::ChooseAssetTypeSheetWidget(const QString &title, ChooseCallback onChoose, QWidget *parent)
    : AbsListSheetState<AssetTypeWrapper>({.title = title}, parent), m_onChoose(std::move(onChoose))
{
    setObjectName(QStringLiteral("pnChooseAssetTypeSheet"));
}

void ChooseAssetTypeSheetWidget::setSubmitAssetPage(SubmitAssetPage factory)
{
    submitAssetFactory() = std::move(factory);
}

const ChooseAssetTypeSheetWidget::SubmitAssetPage &ChooseAssetTypeSheetWidget::submitAssetPage()
{
    return submitAssetFactory();
}

void ChooseAssetTypeSheetWidget::setInstallmentSubmitPage(std::function<QWidget *()> factory)
{
    installmentFactory() = std::move(factory);
}

QWidget *ChooseAssetTypeSheetWidget::buildHeader()
{
    auto *row = iconTextRow(new AssetIconWidget(QString(), QString::fromLatin1(kInstallmentIcon)),
                            S::installment_submit_title(), [this] {
                                // The factory is looked up at the tap, not when the row is built,
                                // so one set later still works. While none is set, the tap does
                                // nothing.
                                if (installmentFactory())
                                    gotoPage(this, installmentFactory()());
                            });
    row->setObjectName(QStringLiteral("pnInstallmentRow"));
    row->setDividers(0, 0.5);
    m_installmentRow = row;
    return row;
}

QCoro::Task<std::optional<QList<AssetTypeWrapper>>> ChooseAssetTypeSheetWidget::loadFromDB()
{
    co_return AssetTypeDao().listAll();
}

// When nothing is stored the key isn't looked at, so an empty table asks the server even shortly
// after a recorded load.
QCoro::Task<bool> ChooseAssetTypeSheetWidget::needRefresh(QList<AssetTypeWrapper> localRows)
{
    co_return localRows.isEmpty() || isExpired(ThrottleKeys::assetTypes, ThrottleIntervals::assetTypes);
}

QCoro::Task<std::optional<QList<AssetTypeWrapper>>> ChooseAssetTypeSheetWidget::loadFromAPI()
{
    QPointer guard(this);
    const APIResult result = co_await AssetAPI::typeList();
    // The guard comes first, since isShown() may not be called on a sheet destroyed during the
    // wait.
    if (!guard || !isShown() || !result.isSuccess())
        co_return std::nullopt;
    const QList<AssetTypeWrapper> *types = result.dataAs<QList<AssetTypeWrapper>>();
    if (!types)
        co_return std::nullopt;
    recordExpire(ThrottleKeys::assetTypes);
    DbError error;
    // The reply is returned whether or not it could be saved, so a failure is only logged. If the
    // table is still empty, needRefresh asks again next time despite the key just recorded.
    if (!AssetTypeDao().replaceAll({}, {}, *types, true, &error))
        qWarning().noquote() << QStringLiteral("======= 资产类型保存失败 ") + error.message();
    co_return *types;
}

// An entry without a type is a section header and can't be tapped. For the others the type's own
// name wins, then the entry's name, then an empty text.
QWidget *ChooseAssetTypeSheetWidget::buildItem(const AssetTypeWrapper &row, int)
{
    if (!row.type) {
        auto *header = new StyledLabel(row.name.value_or(QString()), [] {
            const ThemeData &t = ThemeManager::current();
            return t.textTheme.bodyMedium.withSize(14).withWeight(700).withColor(t.textTheme.bodySmall.color);
        });
        header->setTextFormat(Qt::PlainText);
        header->setObjectName(QStringLiteral("pnAssetTypeHeader"));
        header->setContentsMargins(16, 16, 16, 6);
        return header;
    }
    // Copied because the tap handler outlives the row reference passed in.
    const AssetType type = *row.type;
    auto *item = iconTextRow(new AssetIconWidget(type.icon.value_or(QString())),
                             type.name.value_or(row.name.value_or(QString())), [this, type] { onTypeTapped(type); });
    item->setObjectName(QStringLiteral("pnAssetTypeRow"));
    return item;
}

// Reports a type that needs no bank at once, with an empty bank. Otherwise the report waits for
// the bank sheet, and leaving that sheet without a choice reports nothing from here.
void ChooseAssetTypeSheetWidget::onTypeTapped(const AssetType &type)
{
    if (!type.needBank()) {
        if (m_onChoose)
            m_onChoose(type, std::nullopt);
        return;
    }
    QPointer<ChooseAssetTypeSheetWidget> self(this);
    // The callback has to close a sheet whose handle exists only after showSheet returns. Sharing
    // the handle lets the callback see the value assigned afterwards; a plain copy would stay
    // empty.
    auto handle = std::make_shared<RouteHandle>();
    auto *banks = new ChooseBankSheetWidget([self, type, handle](const Bank &bank) {
        // The bank sheet closes before the choice is passed on. With showAddAssetSheet as the
        // caller, the order is bank sheet, type sheet, then the form. The type sheet may have gone
        // by then, so self is tested.
        handle->close();
        if (self && self->m_onChoose)
            self->m_onChoose(type, bank);
    });
    *handle = showSheet(this, banks, {.isFullHeight = true});
}

void showAddAssetSheet(const QWidget *context)
{
    // The navigator is found once at the start and held weakly, because the widget given as
    // context may be gone when a type is chosen. Without a navigator no sheet opens.
    QPointer<Navigator> navigator = Navigator::of(context);
    if (!navigator)
        return;
    auto handle = std::make_shared<RouteHandle>();
    auto *sheet = new ChooseAssetTypeSheetWidget(
        S::title_choose_asset_type(), [navigator, handle](const AssetType &type, const std::optional<Bank> &bank) {
            handle->close();
            // Only kinds 1 to 4 open the form: 3 does, while 5, or a missing kind read as -1, just
            // closes the sheet. The form is opened from the navigator, as the sheet has been
            // closed by then.
            const int kind = type.type.value_or(-1);
            const auto &factory = ChooseAssetTypeSheetWidget::submitAssetPage();
            if (kind >= 1 && kind <= 4 && factory && navigator)
                gotoPage(navigator, factory(type, bank));
        });
    *handle = showSheet(navigator, sheet, {.compatForPC = true});
}
