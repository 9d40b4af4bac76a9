/*
 * Builds two widgets: a sheet with the release notes of the running build, and the content of a
 * dialog that offers an update. For the sheet, the fixed lines of each group are flattened into
 * one list of headings and lines, and the constructor turns each entry into a row of a scrolling
 * column. The dialog takes its texts and address from the info passed to it. Both leave by
 * closeRoute, and their labels take their styles from the current look through functions, while
 * buttons get their colour once, when they are built.
 */
#include "ui/upgradekit/upgrade_dialogs.h"

#include "core/i18n/s.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "platform/device_info.h"
#include "ui/base/base.h"
#include "ui/common/url_utils.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_ink_well.h"
#include "ui/widget/pn_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The group's round mark in front of each of its lines.
class LogDot : public QWidget
{
public:
    explicit LogDot(QColor color, QWidget *parent = nullptr) : QWidget(parent), m_color(std::move(color))
    {
        setFixedSize(4, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The description has no group and so no valid colour. Nothing is painted then, but the
        // widget keeps its 4 by 4 size, which lines the text up with that of the other rows.
        if (!m_color.isValid())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(rect());
    }

private:
    QColor m_color;
};

// The switch has no default, so a compiler can warn when a new group is missing; the return after
// it covers values outside the enum. A group without lines gives an empty list, which makes
// entries() leave out its heading too.
QStringList groupLines(ChangeLogGroup group)
{
    switch (group) {
    case ChangeLogGroup::newlog:
        return {QStringLiteral("预算支持二级分类")};
    case ChangeLogGroup::optlog: {
        QStringList lines{QStringLiteral("债务利息金额增加 +- 符号"),
                          QStringLiteral("账单列表中，如果带手续费、优惠券，金额显示总金额"),
                          QStringLiteral("多设备使用时，如果当前账本资料变化，另外一端也需要及时刷新")};
        if (DeviceUtils::isPCDevice())
            lines << QStringLiteral("未支持的第三方登录增加引导");
        return lines;
    }
    case ChangeLogGroup::fixlog:
        return {};
    }
    return {};
}

// The row is created without a parent; the layout it is added to gives it one, and with it an
// owner. Its handlers capture the sheet, which comes to contain the row, so it has to be the
// widget that closeRoute should close.
QWidget *buildTitleRow(UpgradeInfoDialog *sheet)
{
    auto *row = new PNInkWell;
    row->setObjectName(QStringLiteral("changeLogTitleRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 8, 8);
    auto *title = new StyledLabel(S::change_log_title(), [] {
        return ThemeManager::current().textTheme.bodyLarge.withSize(18).withWeight(700);
    });
    title->setObjectName(QStringLiteral("changeLogTitle"));
    layout->addWidget(title, 1);
    auto *all = new ProcessButton(
        S::change_log_all(),
        [sheet] {
            openWebPage(sheet, S::app_version_history(), QString::fromUtf8(BuildSettings::versionHistoryUrl));
        },
        {.textColor = ThemeManager::current().scheme.secondary, .fullWidth = false, .withElevation = false});
    all->setObjectName(QStringLiteral("changeLogAll"));
    layout->addWidget(all);
    row->setOnTap([sheet] { closeRoute(sheet); });
    return row;
}

// Returns a box without a parent, to be owned through the caller's layout. Headings return early
// and have no mark, so they start at the margin of 16, while line texts start at 16 + 4 + 12 = 32.
QWidget *buildEntry(const ChangeLogEntry &entry)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    if (entry.isHeading) {
        box->setObjectName(QStringLiteral("changeLogHeading"));
        row->setContentsMargins(16, 8, 16, 0);
        auto *heading = new StyledLabel(entry.text, [] {
            return ThemeManager::current().textTheme.bodyLarge.withSize(16).withWeight(600);
        });
        row->addWidget(heading, 1);
        return box;
    }
    box->setObjectName(QStringLiteral("changeLogLine"));
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(12);
    // The group is read only when it is set; groupColor must not be reached with an empty
    // optional.
    auto *dot = new LogDot(entry.group ? UpgradeInfoDialog::groupColor(*entry.group) : QColor());
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto *text = new StyledLabel(entry.text, [] { return ThemeManager::current().textTheme.bodyMedium; });
    // Wrapping is needed because the sheet does not scroll sideways; a long line would be cut off
    // without it.
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}
} // namespace

// Computed anew on each call. On Windows, if isPCDevice() also holds, this gives 8 entries: the
// description, a heading with one line, and a heading with four lines. With neither condition it
// gives 6, and the empty fix group adds nothing in both cases.
QList<ChangeLogEntry> UpgradeInfoDialog::entries()
{
    QList<ChangeLogEntry> out;
    if (DeviceInfo::instance().os() == OsKind::Windows)
        out << ChangeLogEntry{std::nullopt,
                              QStringLiteral("目前Pennora的 Windows 端，还在持续改进中，不过由于精力有限，目前主要工作还是在"
                                             "完善手机端，电脑端 （Windows 和 Mac ）将会不定期更新。"),
                              false};
    // This list sets the order and decides which groups appear. A new group has to be added here
    // as well as to the switches for its lines, title and colour.
    for (ChangeLogGroup group : {ChangeLogGroup::newlog, ChangeLogGroup::optlog, ChangeLogGroup::fixlog}) {
        const QStringList lines = groupLines(group);
        if (lines.isEmpty())
            continue;
        out << ChangeLogEntry{group, groupTitle(group), true};
        for (const QString &line : lines)
            out << ChangeLogEntry{group, line, false};
    }
    return out;
}

QString UpgradeInfoDialog::groupTitle(ChangeLogGroup group)
{
    switch (group) {
    case ChangeLogGroup::newlog:
        return S::change_log_type_add();
    case ChangeLogGroup::optlog:
        return S::change_log_type_optimized();
    case ChangeLogGroup::fixlog:
        return S::change_log_type_fixed();
    }
    return {};
}

QColor UpgradeInfoDialog::groupColor(ChangeLogGroup group)
{
    switch (group) {
    case ChangeLogGroup::newlog:
        return QColor::fromRgba(0xFF25B87A);
    case ChangeLogGroup::optlog:
        return QColor::fromRgba(0xFF3792FA);
    case ChangeLogGroup::fixlog:
        return QColor::fromRgba(0xFFEB595E);
    }
    return {};
}

UpgradeInfoDialog::UpgradeInfoDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("upgradeInfoDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("upgradeInfoList"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the body follow the width of the viewport, which is what makes the labels wrap while
    // the horizontal scroll bar is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    column->addWidget(buildTitleRow(this));
    for (const ChangeLogEntry &entry : entries())
        column->addWidget(buildEntry(entry));
    // Takes up spare height, so a short list stays packed at the top and its rows are not spread
    // out.
    column->addStretch(1);
    // The scroll area takes ownership of the body here. QScrollArea expects the widget's layout to
    // be in place before this call, so the rows are added first.
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // As tall as its content: the sheet's frame gives it at most its share of the window.
    body->adjustSize();
    // Content 300 high asks for 300; content 900 high asks for 480 and scrolls the rest.
    scroll->setMinimumHeight(qMin(body->sizeHint().height(), 480));
}

// The info is moved into the member first, so the body has to read m_info; the parameter no longer
// holds the texts.
UpgradeVersionDialog::UpgradeVersionDialog(UpgradeVersionInfo info, QWidget *parent)
    : QWidget(parent), m_info(std::move(info))
{
    setObjectName(QStringLiteral("upgradeVersionDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(0);
    auto *title = new QLabel(m_info.title.isEmpty() ? S::upgrade_title() : m_info.title);
    title->setObjectName(QStringLiteral("upgradeTitle"));
    // A QLabel guesses the format by default and would render text that looks like markup. Plain
    // text shows the passed strings as they are written, here and in the labels below.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    applyTextStyle(title, [] { return ThemeManager::current().appBarTitleTextStyle; });
    column->addWidget(title);
    // Name and code are joined by a hyphen: "2.1" with code 305 reads "2.1-305".
    auto *version = new QLabel(m_info.versionName + u'-' + QString::number(m_info.versionCode));
    version->setObjectName(QStringLiteral("upgradeVersionName"));
    version->setTextFormat(Qt::PlainText);
    applyTextStyle(version, [] { return ThemeManager::current().textTheme.bodySmall; });
    column->addWidget(version);
    column->addSpacing(12);
    // An empty change log adds no labels, and only the spacing before and after it remains.
    for (const QString &line : m_info.changeLogs) {
        auto *label = new QLabel(line);
        label->setObjectName(QStringLiteral("upgradeChangeLog"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setContentsMargins(0, 4, 0, 4);
        applyTextStyle(label, [] { return ThemeManager::current().textTheme.bodyMedium; });
        column->addWidget(label);
    }
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    auto *later = new ProcessButton(
        S::upgrade_ignore(), [this] { closeRoute(this); },
        {.textColor = ThemeManager::current().textTheme.bodySmall.color, .fullWidth = false, .withElevation = false});
    later->setObjectName(QStringLiteral("upgradeIgnore"));
    auto *now = new ProcessButton(
        S::upgrade_download(),
        [this] {
            // Copied before the dialog closes, because closing may destroy it together with
            // m_info. Nothing after closeRoute may use this object, and the steps below need only
            // the local copy.
            const QString address = m_info.downloadUrl;
            closeRoute(this);
            // Only the browser gets the address; anything but a web address just closes.
            if (UpgradeKit::isDownloadAddress(address))
                (void)openUrl(address, false);
        },
        {.textColor = ThemeManager::current().scheme.secondary, .fullWidth = false, .withElevation = false});
    now->setObjectName(QStringLiteral("upgradeDownload"));
    buttons->addWidget(later);
    // The stretch pushes the two buttons to opposite edges of the row.
    buttons->addStretch(1);
    buttons->addWidget(now);
    column->addLayout(buttons);
}
