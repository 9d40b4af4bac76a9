/*
 * Turns accounts, stored or from the server, into the rows of a chooser sheet through one shared
 * filter. An empty optional is a row without an account, which buildItem draws as the no-account
 * choice or as the empty state, depending on how many rows there are. Taps on rows go to the
 * caller's callback. Adding an account goes through the type sheet, and the assetSubmit event then
 * loads the list again.
 */
#include "ui/asset/submit/choose_asset_sheet.h"

#include "core/account/account_manager.h"
#include "core/db/asset_dao.h"
#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/kv/throttle.h"
#include "core/network/api/asset_api.h"
#include "ui/asset/submit/choose_asset_type_sheet.h"
#include "ui/asset/widget/asset_icon_widget.h"
#include "ui/asset/widget/asset_item.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr char kNoAssetIcon[] = "assets/icons/ic_asset_none.png";
constexpr char kNoDataPicture[] = "assets/guide/no_data.svg";

QString userId()
{
    return AccountManager::instance().userId();
}

// QLabel guesses the format by default, so plain text is set to show a text such as "<b>" as typed
// instead of reading it as markup.
QLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The local picture at a fixed size.
class LocalPicture : public QWidget
{
public:
    LocalPicture(const QString &path, int size) : m_image(PNIcons::assetResource(path))
    {
        setFixedSize(size, size);
        // Lets the mouse through to the row behind, so that a tap on the picture counts as a tap
        // on the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The image is stretched to the square whatever its own proportions, so a picture that
        // isn't square would look distorted.
        p.drawImage(QRectF(rect()), m_image);
    }

private:
    QImage m_image;
};
} // namespace

// The base class is initialised before the members, so title and emptyHint are copied out of
// options before it is moved into m_options. Moving it any earlier would lose them.
ChooseAssetSheetWidget::ChooseAssetSheetWidget(ChooseCallback onChoose, ChooseAssetOptions options, QWidget *parent)
    : AbsListSheetState<std::optional<Asset>>(
          {.title = options.title.isEmpty() ? S::choose_asset_for_outcome() : options.title,
           .emptyHint = options.emptyHint},
          parent),
      m_onChoose(std::move(onChoose)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("pnChooseAssetSheet"));
}

// Only an empty input gives the lone empty entry; accounts dropped later don't. Given accounts of
// types 1 and 6 with canChooseNull, type -1 yields two rows (none, then the first account), while
// type 2 yields just the no-account row. Without canChooseNull, that last case yields an empty
// list.
QList<std::optional<Asset>> ChooseAssetSheetWidget::filter(QList<Asset> assets, bool canChooseNull, int assetType)
{
    if (assets.isEmpty())
        return {std::nullopt};
    QList<std::optional<Asset>> rows;
    if (canChooseNull)
        rows << std::nullopt;
    // Sorts the method's own copy, so the caller's list keeps its order.
    Asset::sortAssetByType(assets);
    for (const Asset &asset : std::as_const(assets)) {
        const int type = asset.type.value_or(0);
        // Debts and loans have their own pages; type 6 is listed nowhere.
        if (type == AssetDao::TYPE_DEBT_LOAN || type == 6)
            continue;
        if (assetType != -1 && type != assetType)
            continue;
        rows << asset;
    }
    return rows;
}

BaseState::EventMap ChooseAssetSheetWidget::initEventBus()
{
    // A new account saved from the add action is listed (it is not chosen for the caller).
    return {{QLatin1String(Events::assetSubmit), [this](const QVariant &) { loadData(); }}};
}

QList<ActionItem> ChooseAssetSheetWidget::buildActions()
{
    return {{S::common_add(), QIcon(), [this] { showAddAssetSheet(this); }}};
}

// Gives a list even when nothing is stored: filter then returns its single empty entry, which
// buildItem draws as the empty state.
QCoro::Task<std::optional<QList<std::optional<Asset>>>> ChooseAssetSheetWidget::loadFromDB()
{
    co_return filter(AssetDao().listAllAssets(userId(), false), m_options.canChooseNull, m_options.assetType);
}

QCoro::Task<bool> ChooseAssetSheetWidget::needRefresh(QList<std::optional<Asset>> localRows)
{
    // With a single row (no account, or one account without the no-account row) the server is
    // asked every time.
    if (localRows.size() < 2)
        co_return true;
    co_return isExpired(ThrottleKeys::assetList, ThrottleIntervals::assetChooser);
}

QCoro::Task<std::optional<QList<std::optional<Asset>>>> ChooseAssetSheetWidget::loadFromAPI()
{
    // Read once before the wait, so that the reply is saved under the user it was requested for,
    // even if the login changes meanwhile.
    const QString uid = userId();
    QPointer guard(this);
    const APIResult result = co_await AssetAPI::list(uid, 0);
    // A reply after the sheet closed changes nothing.
    if (!guard || !isShown() || !result.isSuccess())
        co_return std::nullopt;
    const QList<Asset> *assets = result.dataAs<QList<Asset>>();
    if (!assets)
        co_return std::nullopt;
    // A failed save is only logged. The rows come from the reply itself, not from the database, so
    // the sheet still shows them.
    DbError error;
    if (!AssetDao().saveChooseList(uid, *assets, &error))
        qWarning().noquote() << QStringLiteral("======= 资产列表保存失败 ") + error.message();
    recordExpire(ThrottleKeys::assetList);
    co_return filter(*assets, m_options.canChooseNull, m_options.assetType);
}

// An empty entry among several rows is the no-account choice; one standing alone is the empty
// state. A no-account row left alone by the filter is therefore drawn as the empty state too, and
// tapping it adds an account rather than choosing none.
QWidget *ChooseAssetSheetWidget::buildItem(const std::optional<Asset> &row, int)
{
    if (row) {
        // The callback is tested before use because calling an empty std::function throws.
        QWidget *item = buildAssetItem(this, *row, [this](const Asset &asset) {
            if (m_onChoose)
                m_onChoose(asset);
        });
        return item;
    }
    return itemCount() > 1 ? buildNoAssetRow() : buildEmptyState();
}

QWidget *ChooseAssetSheetWidget::buildNoAssetRow()
{
    auto *row = new PNInkWell;
    row->setObjectName(QStringLiteral("pnNoAssetRow"));
    row->setSurface([] { return ThemeManager::current().cardColor; });
    row->setMinimumHeight(56);
    row->setAccessibleName(S::choose_asset_none());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    layout->addWidget(new LocalPicture(QString::fromLatin1(kNoAssetIcon), 24), 0, Qt::AlignVCenter);
    layout->addWidget(
        plainLabel(S::choose_asset_none(), [] { return ThemeManager::current().textTheme.bodyMedium.withSize(16); }),
        1);
    row->setOnTap([this] {
        if (m_onChoose)
            m_onChoose(std::nullopt);
    });
    return row;
}

// The picture and both texts form one button, so a tap anywhere on it opens the add sheet, just as
// the title row's action does. The labels have no handlers of their own.
QWidget *ChooseAssetSheetWidget::buildEmptyState()
{
    auto *button = new PNInkWell;
    button->setObjectName(QStringLiteral("pnChooseAssetEmpty"));
    button->setAccessibleName(S::choose_asset_empty_tips());
    auto *column = new QVBoxLayout(button);
    column->setContentsMargins(16, 32, 16, 32);
    column->setSpacing(12);
    column->addWidget(SvgPicture::asset(QString::fromLatin1(kNoDataPicture), QSize(0, 80)), 0, Qt::AlignHCenter);
    QLabel *tips = plainLabel(S::choose_asset_empty_tips(), [] { return buildHintTextStyle(); });
    tips->setAlignment(Qt::AlignCenter);
    column->addWidget(tips);
    QLabel *add = plainLabel(QStringLiteral("+ 添加新账户"), [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withColor(t.textButtonForeground);
    });
    add->setObjectName(QStringLiteral("pnChooseAssetAdd"));
    add->setAlignment(Qt::AlignCenter);
    column->addWidget(add);
    button->setOnTap([this] { showAddAssetSheet(this); });
    return button;
}
