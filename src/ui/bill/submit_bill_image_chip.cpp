/*
 * Switches the image chip between its closed and open looks; the page passes in the image count
 * and the panel flag, and the chip keeps only the flag.
 */
#include "ui/bill/submit_bill_image_chip.h"

#include "core/i18n/s.h"
#include "ui/theme/color_scheme.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_icons.h"

SubmitBillImageChip::SubmitBillImageChip(std::function<void()> onTap, QWidget *parent)
    : AddBillActionChip({.onTap = std::move(onTap), .tooltip = S::bill_image_add()}, parent)
{
    setObjectName(QStringLiteral("submitBillImageChip"));
    // Gives the chip a full look before the page first reports its images.
    refresh(0, false);
}

QString SubmitBillImageChip::labelFor(int count)
{
    return count > 0 ? S::image() + QStringLiteral("(%1)").arg(count) : S::image();
}

void SubmitBillImageChip::refresh(int count, bool panelOpen)
{
    m_open = panelOpen;
    setLabel(labelFor(count));
    if (panelOpen) {
        // The colours are functions that read the current theme when called, so no fixed colour is
        // stored.
        setColors([] { return withOpacity(ThemeManager::current().scheme.secondary, 0.2); },
                  [] { return ThemeManager::current().scheme.secondary; }, true);
        setTrailingIcon(PNIcons::check(), S::common_save());
        setSemanticsLabel(S::bill_image_panel_close());
    } else {
        setColors([] { return ThemeManager::current().cardColor; },
                  [] { return ThemeManager::current().textTheme.bodyMedium.color; }, false);
        // An empty icon replaces the done mark of the open look.
        setTrailingIcon(QIcon());
        setSemanticsLabel(S::bill_image_add());
    }
}
