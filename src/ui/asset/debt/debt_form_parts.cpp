/*
 * Supplies the account sheet, the date sheet, the chooser row and the scrolling frame used by the
 * debt forms. Both sheets work alike: the callback closes the sheet, then passes the choice on
 * only if the page still exists.
 */
#include "ui/asset/debt/debt_form_parts.h"

#include "ui/asset/submit/choose_asset_sheet.h"
#include "ui/base/base.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/date_picker.h"

namespace DebtForm {
QWidget *chooserRow(const char *name, const QString &title, const QString &hint, const QString &value, bool chosen,
                    std::function<void()> onTap)
{
    return FormParts::valueRow(name, title, hint, value, chosen, std::move(onTap));
}

void chooseOwnAccount(QWidget *page, const QString &title, const std::optional<Asset> &current,
                      std::function<void(const std::optional<Asset> &)> onChosen)
{
    // The callback copies this object before show() is called on it, so the copy and the original
    // must stand for the same sheet.
    FormParts::SelfClosingSheet sheet;
    QPointer<QWidget> guard(page);
    auto *assets = new ChooseAssetSheetWidget(
        [guard, sheet, onChosen](const std::optional<Asset> &asset) {
            // Closing comes before the test, so the sheet goes away even when the page was
            // destroyed meanwhile.
            sheet.close();
            if (guard)
                onChosen(asset);
        },
        {.canChooseNull = true, .choosedAssetId = current ? current->assetId.value_or(-1) : -1, .title = title});
    assets->setObjectName(QStringLiteral("debtAccountSheet"));
    sheet.show(page, assets);
}

void chooseDate(QWidget *page, const DateSheet &options, std::function<void(const QDateTime &)> onChosen)
{
    FormParts::SelfClosingSheet sheet;
    QPointer<QWidget> guard(page);
    auto *picker = new DatePickerWidget({.initialDate = options.initial,
                                         .showTime = options.showTime,
                                         .showQuickDays = true,
                                         .onConfirm =
                                             [guard, sheet, onChosen](const QDateTime &chosen) {
                                                 sheet.close();
                                                 if (guard)
                                                     onChosen(chosen);
                                             },
                                         .onCancel = [sheet] { sheet.close(); },
                                         .firstDate = options.first,
                                         .lastDate = options.last});
    picker->setObjectName(QString::fromLatin1(options.name));
    sheet.show(page, picker, {.compatForPC = true});
}

QWidget *scrollingBody(QWidget *body)
{
    // The builder returns the same widget at each call, so the fields keep their text and the
    // page's pointers into the body stay valid.
    auto *scroll = new ContentScrollArea(new WidthResponsiveFrame([body] { return body; }), true);
    scroll->setProperty("pnPrimaryScroll", true);
    return scroll;
}

} // namespace DebtForm
