/*
 * Keeps a registry of page factories, so that the account screens can open pages without including
 * their classes. A setter stores a factory in the one shared Routes object, and the matching
 * function calls it or falls back to an AssetEntryPage. Registration has to come before the page
 * is opened: a fallback page already on screen is not replaced.
 */
#include "ui/asset/preview/asset_routes.h"

#include "core/utils/test_reset.h"
#include "ui/widget/pn_app_bar.h"

#include <QVBoxLayout>

namespace {
// An empty function means that nobody has registered; setting an empty one brings the fallback
// back.
struct Routes
{
    AssetRoutes::AssetPage commonDetail;
    AssetRoutes::AssetPage creditDetail;
    AssetRoutes::AssetPage editAsset;
    AssetRoutes::AssetPage submitLoan;
    AssetRoutes::DebtLoanHomePage debtLoanHome;
    AssetRoutes::RepeatTaskTabPage repeatTasks;
};

// A static inside the function is created on first use, so a factory can be registered even while
// other global objects are still being initialised.
Routes &routes()
{
    static Routes r;
    return r;
}

// The name serves only the fallback page; a registered factory does not receive it.
QWidget *assetPage(const AssetRoutes::AssetPage &factory, const char *name, const Asset &asset)
{
    if (factory)
        return factory(asset);
    return new AssetEntryPage(QString::fromLatin1(name), asset);
}
} // namespace

void AssetRoutes::setCommonAssetDetailPage(AssetPage factory)
{
    routes().commonDetail = std::move(factory);
}

QWidget *AssetRoutes::commonAssetDetailPage(const Asset &asset)
{
    return assetPage(routes().commonDetail, "CommonAssetDetailPage", asset);
}

void AssetRoutes::setCreditAssetDetailPage(AssetPage factory)
{
    routes().creditDetail = std::move(factory);
}

QWidget *AssetRoutes::creditAssetDetailPage(const Asset &asset)
{
    return assetPage(routes().creditDetail, "CreditAssetDetailPage", asset);
}

void AssetRoutes::setEditAssetPage(AssetPage factory)
{
    routes().editAsset = std::move(factory);
}

QWidget *AssetRoutes::editAssetPage(const Asset &asset)
{
    return assetPage(routes().editAsset, "SubmitAssetCommonWidget", asset);
}

void AssetRoutes::setSubmitLoanPage(AssetPage factory)
{
    routes().submitLoan = std::move(factory);
}

QWidget *AssetRoutes::submitLoanPage(const Asset &asset)
{
    return assetPage(routes().submitLoan, "SubmitLoanPage", asset);
}

void AssetRoutes::setDebtLoanHomePage(DebtLoanHomePage factory)
{
    routes().debtLoanHome = std::move(factory);
}

QWidget *AssetRoutes::debtLoanHomePage(int stype, int status)
{
    if (routes().debtLoanHome)
        return routes().debtLoanHome(stype, status);
    // The order is sub-type, then status: debtLoanHomePage(51, 0) keeps {51, 0}.
    return new AssetEntryPage(QStringLiteral("DebtLoanHomePage"), std::nullopt, {stype, status});
}

void AssetRoutes::setRepeatTaskTabPage(RepeatTaskTabPage factory)
{
    routes().repeatTasks = std::move(factory);
}

QWidget *AssetRoutes::repeatTaskTabPage(int initialTab)
{
    if (routes().repeatTasks)
        return routes().repeatTasks(initialTab);
    // The braces make a list of one value, so tab 0 is kept as {0} and not as an empty list.
    return new AssetEntryPage(QStringLiteral("RepeatTaskTabPage"), std::nullopt, {initialTab});
}

void AssetRoutes::resetForTests()
{
    // Replaces the whole object, so a route added to Routes later is reset without a change here.
    routes() = Routes();
}

PN_REGISTER_TEST_RESET(AssetRoutes, [] { AssetRoutes::resetForTests(); })

AssetEntryPage::AssetEntryPage(const QString &pageName, std::optional<Asset> asset, QList<int> values, QWidget *parent)
    : QWidget(parent), m_name(pageName), m_asset(std::move(asset)), m_values(std::move(values))
{
    setObjectName(pageName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Titled with the account's name, or with nothing if there is no account or it has no name. It
    // reads m_asset because the parameter was moved from in the initialiser list.
    column->addWidget(AppTheme::buildAppBar(m_asset ? m_asset->name.value_or(QString()) : QString()));
    column->addStretch(1);
}
