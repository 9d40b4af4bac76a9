/*
 * Builds the sheet that lists the keys: shortcutLines() supplies the text, and the constructor
 * turns each line into a row with a KeyChip and a wrapping label. The header stands outside the
 * scroll area, so it stays in place while the rows scroll. The rows are also kept in m_rows in the
 * order they are shown.
 */
#include "ui/settings/shortcuts_sheet.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/content_scroll_area.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/tips_sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The keys of a line on a rounded chip of the canvas colour.
class KeyChip : public StyledLabel
{
public:
    explicit KeyChip(const QString &keys)
        : StyledLabel(keys, [] { return ThemeManager::current().textTheme.bodyMedium.withWeight(600); })
    {
        setObjectName(QStringLiteral("shortcutKeys"));
        setAlignment(Qt::AlignCenter);
        setContentsMargins(10, 4, 10, 4);
    }

protected:
    // The chip is painted first and the label's text over it. The inner block ends the painter
    // before the base class paints, because only one painter may be active on a widget at a time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeManager::current().canvasColor);
            // Half a pixel is taken off each side so that the smoothed edge stays inside the
            // widget: an 88 wide chip is filled from 0.5 to 87.5.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        StyledLabel::paintEvent(event);
    }
};
} // namespace

// This is display text only: a change here alters the sheet, not what a key does.
QList<ShortcutLine> shortcutLines()
{
    return {
        {QStringLiteral("Ctrl+N"), QStringLiteral("记一笔")},
        {QStringLiteral("Ctrl+F"), QStringLiteral("搜索账单")},
        {QStringLiteral("Ctrl+L"), QStringLiteral("立即锁定（已开启密码保护时）")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("刷新当前页面")},
        {QStringLiteral("Ctrl+,"), QStringLiteral("设置")},
        {QStringLiteral("Ctrl+Q"), QStringLiteral("退出")},
        {QStringLiteral("Ctrl+1…6"), QStringLiteral("打开侧边栏的第 1…6 项")},
        {QStringLiteral("Delete"), QStringLiteral("删除选中的账单（删除前会确认）")},
        {QStringLiteral("Enter"), QStringLiteral("查看选中的账单；确认对话框")},
        {QStringLiteral("Esc"), QStringLiteral("关闭当前页面、弹窗或对话框")},
        {QStringLiteral("Tab"), QStringLiteral("在表单的输入项之间切换")},
        {QStringLiteral("右键"), QStringLiteral("账单、账户和分类的操作菜单")},
    };
}

ShortcutsSheet::ShortcutsSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcutsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, DeviceUtils::isPCDevice() ? 24 : 12);
    column->setSpacing(0);
    column->addWidget(new SimpleSheetHeaderWidget(QStringLiteral("快捷键")));

    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(16, 12, 16, 0);
    rows->setSpacing(10);
    for (const ShortcutLine &line : shortcutLines()) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("shortcutRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        auto *keys = new KeyChip(line.keys);
        // Lines the texts up: with a chip of 88 they start at 16 + 88 + 16 = 120 from the left.
        // Keys that need more room push their own text further right.
        keys->setMinimumWidth(88);
        h->addWidget(keys, 0, Qt::AlignVCenter);
        auto *action = new StyledLabel(line.action, [] { return ThemeManager::current().textTheme.bodyMedium; });
        action->setObjectName(QStringLiteral("shortcutAction"));
        action->setWordWrap(true);
        h->addWidget(action, 1, Qt::AlignVCenter);
        rows->addWidget(row);
        m_rows << row;
    }
    column->addWidget(new ContentScrollArea(body));
}
