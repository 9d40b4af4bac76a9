#include "ui/asset/debt/debt_form_parts.h"

#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_picker.h"

namespace DebtForm {
namespace {
using SheetRef = std::shared_ptr<QPointer<QWidget>>;

void closeSheet(const SheetRef &sheet)
{
    if (*sheet)
        closeRoute(*sheet);
}
} // namespace

TextStyle valueStyle(bool chosen)
{
    const ThemeData &t = ThemeManager::current();
    return t.textTheme.bodyMedium.withColor(chosen ? t.scheme.secondary : t.hintColor);
}

void retire(QWidget *part)
{
    if (!part)
        return;
    part->hide();
    part->setObjectName(QString());
    for (QObject *child : part->findChildren<QObject *>())
        child->setObjectName(QString());
    part->deleteLater();
}

QWidget *chooserRow(const char *name, const QString &title, const QString &hint, const QString &value, bool chosen,
                    std::function<void()> onTap)
{
    auto *row = new ListTileWithLongTrailing({.title = title,
                                              .subtitle = hint,
                                              .trailingText = value,
                                              .onTap = std::move(onTap),
                                              .trailingStyle = valueStyle(chosen)});
    row->setObjectName(QString::fromLatin1(name));
    if (row->trailingPart())
        row->trailingPart()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    return row;
}

void chooseOwnAccount(QWidget *page, const QString &title, const std::optional<Asset> &current,
                      std::function<void(const std::optional<Asset> &)> onChosen)
{
    auto sheet = std::make_shared<QPointer<QWidget>>();
    QPointer<QWidget> guard(page);
    auto *assets = new ChooseAssetSheetWidget(
        [guard, sheet, onChosen](const std::optional<Asset> &asset) {
            closeSheet(sheet);
            if (guard)
                onChosen(asset);
        },
        {.canChooseNull = true, .choosedAssetId = current ? current->assetId.value_or(-1) : -1, .title = title});
    assets->setObjectName(QStringLiteral("debtAccountSheet"));
    *sheet = assets;
    showSheet(page, assets);
}

void chooseDate(QWidget *page, const DateSheet &options, std::function<void(const QDateTime &)> onChosen)
{
    auto sheet = std::make_shared<QPointer<QWidget>>();
    QPointer<QWidget> guard(page);
    auto *picker = new DatePickerWidget({.initialDate = options.initial,
                                         .showTime = options.showTime,
                                         .showQuickDays = true,
                                         .onConfirm =
                                             [guard, sheet, onChosen](const QDateTime &chosen) {
                                                 closeSheet(sheet);
                                                 if (guard)
                                                     onChosen(chosen);
                                             },
                                         .onCancel = [sheet] { closeSheet(sheet); },
                                         .firstDate = options.first,
                                         .lastDate = options.last});
    picker->setObjectName(QString::fromLatin1(options.name));
    *sheet = picker;
    showSheet(page, picker, {.compatForPC = true});
}

QWidget *scrollingBody(QWidget *body)
{
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    return scroll;
}

} // namespace DebtForm
