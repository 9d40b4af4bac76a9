/*
 * Lays out the stored details of one bill as label and value rows under a title row of actions.
 * The constructor reads the bill whole, and build() adds every row that needs no further lookup,
 * top to bottom, ending in a section box. For a refund, or a spending with refunds, that box holds
 * a spinner until the first show event starts a coroutine that reads the related bills and puts
 * them in its place. Each row also leaves its label and text in m_rows, from which valueOf() and
 * labels() answer without touching widgets.
 */
#include "ui/billview/bill_preview_sheet.h"

#include "core/bill/bill_data_helper.h"
#include "core/db/bill_dao.h"
#include "core/i18n/s.h"
#include "core/identity/current_user.h"
#include "core/utils/date_utils.h"
#include "core/utils/device_utils.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/base/navigator.h"
#include "ui/billview/bill_handler.h"
#include "ui/billview/bill_item_widget.h"
#include "ui/billview/bill_routes.h"
#include "ui/common/clipboard_utils.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/activity_indicator.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_labels.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace {

const ThemeData &theme()
{
    return ThemeManager::current();
}

// A row of the sheet that runs its action on a tap anywhere in it.
class TapRow : public QWidget
{
public:
    // An empty onTap makes a plain row: the cursor keeps its shape and presses are left to the
    // base class.
    explicit TapRow(std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // Remembers that the left button went down on this row; only then does a release count as
        // a tap. Without an action it stays false, so an empty m_onTap is never called.
        m_pressed = m_onTap && event->button() == Qt::LeftButton;
        // The base handler ignores the press, which lets it travel on to the parent widget.
        if (!m_pressed)
            QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const bool was = m_pressed;
        // Cleared before the action runs, so that no member is touched after m_onTap(), whatever
        // the action does to the sheet.
        m_pressed = false;
        // Qt sends the release to the widget that took the press even when the pointer has left
        // it, so sliding off the row before letting go cancels the tap.
        if (was && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    bool m_pressed = false;
};

// A thin grey line, the title in the hint style, a second line; the lines share the width.
QWidget *titledDivider(const QString &title)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("titledDivider"));
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(16, 12, 16, 4);
    h->setSpacing(12);
    auto line = [] {
        auto *l = new QFrame;
        l->setFixedHeight(1);
        l->setStyleSheet(QStringLiteral("background: #E0E0E0; border: none;"));
        return l;
    };
    h->addWidget(line(), 1);
    h->addWidget(new StyledLabel(title, [] { return buildHintTextStyle(); }));
    h->addWidget(line(), 1);
    return box;
}

// QLabel guesses by default whether a text is rich text. Values such as the remark are shown as
// typed, so the format is fixed: a "<b>" in a remark appears as those three characters.
QLabel *plainLabel(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledLabel(text, std::move(style));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The three spending types share one label; a type not listed, also the -1 that build() uses for a
// missing type, gets the neutral "账户".
QString accountLabel(int type)
{
    switch (type) {
    case Bill::BAOXIAO:
    case Bill::SPEND:
    case Bill::INTEREST_EXPENSE:
        return QStringLiteral("支出账户");
    case Bill::INCOME:
        return QStringLiteral("入账账户");
    default:
        return QStringLiteral("账户");
    }
}

QString moneyLabel(int type)
{
    if (type == Bill::CREDIT_REPAY)
        return S::title_pay_money();
    if (type == Bill::TRANSFER)
        return S::tranfser_money();
    return S::money();
}

} // namespace

// m_bill is filled by a full read before build() runs, so the rows can rely on fields that a bill
// taken from a list may lack.
BillPreviewSheet::BillPreviewSheet(Bill bill, QWidget *parent) : QWidget(parent), m_bill(BillDao().whole(bill))
{
    setObjectName(QStringLiteral("billPreviewSheet"));
    build();
}

// A caller that goes on afterwards takes its copies of the bill and its context first, since the
// sheet cannot be counted on after this call.
void BillPreviewSheet::closeSheet()
{
    closeRoute(this);
}

// Runs once, from the constructor. The order of the blocks is the order of the rows on screen.
// m_titleRow, m_content and m_sectionBox are set here, and the size methods and the loader use
// them without a null test.
void BillPreviewSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title row with the actions.
    m_titleRow = new QWidget;
    auto *titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 8, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(buildSheetTitle(S::bill_preview_title()));
    titleRow->addStretch(1);
    // The actions hold this guarded pointer instead of a bare this: one that fires after the sheet
    // is destroyed finds null and does nothing.
    QPointer<BillPreviewSheet> self(this);
    // The context for the next page is the navigator around the sheet, or the root navigator when
    // the sheet is gone. It is never the sheet itself, which may be closing at that moment.
    auto nav = [self]() -> const QWidget * { return self ? Navigator::of(self) : Navigator::root(); };
    if (!DeviceUtils::isPCDevice()) {
        QWidget *close = PNAppBar::buildSimpleBarAction(
            [self] {
                if (self)
                    self->closeSheet();
            },
            {.title = S::common_close(),
             .titleTextStyle = theme().textTheme.bodyMedium.withSize(14).withColor(QColor(0, 0, 0, 0))});
        close->setObjectName(QStringLiteral("previewClose"));
        titleRow->addWidget(close);
    }
    // Decided once, while the sheet is built: a later change of the bill neither adds nor removes
    // the action.
    if (m_bill.canRefund()) {
        QWidget *refund = PNAppBar::buildSimpleBarAction(
            [self, nav] {
                if (!self)
                    return;
                // The bill and the context are taken before closeSheet(); reading self->m_bill
                // after it could reach into a destroyed sheet.
                const Bill bill = self->m_bill;
                const QWidget *context = nav();
                self->closeSheet();
                BillRoutes::openNewRefund(context, bill);
            },
            {.title = S::refund_title()});
        refund->setObjectName(QStringLiteral("previewRefund"));
        titleRow->addWidget(refund);
    }
    QWidget *edit = PNAppBar::buildSimpleBarAction(
        [self, nav] {
            if (!self)
                return;
            const Bill bill = self->m_bill;
            // Empty until the lookup has found the spending of a refund. An edit tapped while the
            // spinner still turns therefore goes on without the spending.
            const std::optional<Bill> source = self->m_sourceBill;
            const QWidget *context = nav();
            self->closeSheet();
            onEditBill(context, bill, source);
        },
        {.title = S::common_edit()});
    edit->setObjectName(QStringLiteral("previewEdit"));
    titleRow->addWidget(edit);
    QWidget *remove = PNAppBar::buildSimpleBarAction(
        [self] {
            if (!self)
                return;
            // The sheet stays until the user confirms; then it goes through its own handle.
            const RouteHandle sheet(Route::of(self));
            // The handle is captured by value, so the callback holds no pointer to the sheet while
            // the user decides.
            onDeleteBill(self, self->m_bill, [sheet] { sheet.close(); });
        },
        {.title = S::common_delete(),
         .titleTextStyle = theme().textTheme.bodyMedium.withSize(14).withColor(theme().errorColor)});
    remove->setObjectName(QStringLiteral("previewDelete"));
    titleRow->addWidget(remove);
    outer->addWidget(m_titleRow);

    auto *content = new QWidget;
    m_content = content;
    content->setObjectName(QStringLiteral("previewContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 16);
    m_column->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so long values wrap. With the horizontal bar
    // switched off, a wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As high as what it shows, up to what the sheet or dialog allows.
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->setWidget(content);
    // Leaves the background to whatever lies behind the sheet's content. The call on content must
    // come after setWidget(), because QScrollArea switches autoFillBackground on for the widget it
    // is given.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    const int type = m_bill.type.value_or(-1);
    const BillMoneyItems items = BillDataHelper::getDisplayMoney(m_bill, true);

    // Money.
    {
        auto *right = new QWidget;
        auto *v = new QVBoxLayout(right);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        QLabel *total = plainLabel(items.totalText, [type] {
            return theme().textTheme.bodyLarge.withSize(16).withWeight(700).withColor(getBillColor(type));
        });
        total->setObjectName(QStringLiteral("previewTotal"));
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->addWidget(total);
        // Each text is appended in the same step that adds its label to the column, which keeps
        // moneyTexts() in the order seen from top to bottom.
        m_moneyTexts << items.totalText;
        if (items.convertedText) {
            QLabel *converted = plainLabel(*items.convertedText, [] { return theme().textTheme.bodySmall; });
            converted->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->addWidget(converted);
            m_moneyTexts << *items.convertedText;
        }
        if (!items.extraTexts.isEmpty()) {
            // Several extra texts share one wrapping label and count as one entry: "A" and "B"
            // become "A, B".
            const QString extra = items.extraTexts.join(QStringLiteral(", "));
            QLabel *label = plainLabel(extra, [] { return theme().textTheme.bodySmall; });
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->addWidget(label);
            m_moneyTexts << extra;
        }
        QString flag;
        // Both flags are tested first; otherwise a bill with both would stop at the first single
        // flag and hide the other.
        if (m_bill.isNotCount() && m_bill.isNotBudget())
            flag = S::bill_flag_both();
        else if (m_bill.isNotCount())
            flag = S::bill_flag_not_count_short();
        else if (m_bill.isNotBudget())
            flag = S::bill_flag_not_budget_short();
        if (!flag.isEmpty()) {
            v->addWidget(new PNLabelWidget(flag), 0, Qt::AlignRight);
            m_moneyTexts << flag;
        }
        addRow(moneyLabel(type), right);
        // addRow() has just appended this row with an empty text, so last() is the money row. A
        // total with one flag below reads as "total", a line break, "flag".
        m_rows.last().second = m_moneyTexts.join(QLatin1Char('\n'));
    }

    // Reimbursed amount.
    if (items.baoxiaoMoneyText) {
        // A bill paid back above its net cost gets the income colour: 120 against 100 does, while
        // 100 against 100 keeps the spending colour. A missing amount counts as 0.
        const bool more = items.baoxiaoMoney.value_or(0) > items.netMoney;
        QLabel *value = plainLabel(*items.baoxiaoMoneyText, [more] {
            return theme().textTheme.bodyLarge.withSize(16).withWeight(700).withColor(
                getBillColor(more ? Bill::INCOME : Bill::SPEND));
        });
        addRow(S::baoxiao_money(), value);
        m_rows.last().second = *items.baoxiaoMoneyText;
    }

    // Category.
    if (m_bill.category) {
        // Copied so that the tap opens the statistics without reading the sheet's bill again.
        const Category category = *m_bill.category;
        addTextRow(
            S::category(), m_bill.getTitle(), [nav, category] { BillRoutes::openCategoryStatPage(nav(), category); },
            true);
    } else {
        // Without a category the row still shows the bill's title, but has no arrow and no action.
        addTextRow(S::category(), m_bill.getTitle());
    }

    const QString userName = m_bill.userName.value_or(QString());
    if (!userName.isEmpty())
        addTextRow(QStringLiteral("记账者"), userName);

    // The source row needs a signed-in user and a positive packId. Installments open tab 0 and
    // repeat tasks tab 1; other platforms get no row.
    if (CurrentUser::isLogin() && m_bill.packId > 0) {
        if (m_bill.platform == Bill::PLATFORM_INSTALLMENT)
            addTextRow(
                S::bill_source(), S::installment_list_title(), [nav] { BillRoutes::openRepeatTaskTabPage(nav(), 0); },
                true);
        else if (m_bill.platform == Bill::PLATFORM_REPEAT_TASK)
            addTextRow(
                S::bill_source(), S::repeattask_list_title(), [nav] { BillRoutes::openRepeatTaskTabPage(nav(), 1); },
                true);
    }

    const QString desc = m_bill.descinfo.value_or(QString());
    if (!desc.isEmpty())
        addTextRow(accountLabel(type), desc);

    addTextRow(S::time(), time2DateTimeNoSecond(m_bill.time.value_or(0)));

    // extra is dereferenced without a test below, so this block depends on hasBaoxiaoed() being
    // false for a bill that has no extra.
    if (m_bill.hasBaoxiaoed()) {
        addTextRow(QStringLiteral("报销时间"), time2DateTimeNoSecond(m_bill.extra->baoxiaotime.value_or(0)));
        const QString target = m_bill.targetact.value_or(QString());
        if (!target.isEmpty())
            addTextRow(QStringLiteral("报销入账账户"), target);
    }

    if (m_bill.hasImages()) {
        // hasImages() is the guard for this dereference. addresses is filled in the order of keys,
        // so index i means the same picture in both lists.
        const QStringList keys = *m_bill.images;
        QStringList addresses;
        for (const QString &key : keys)
            addresses << Bill::getImageUrls(key, false);
        // Asks the root navigator for the width class, because the sheet is still under
        // construction and has no laid-out width. The sheet stands in only when there is no root
        // navigator.
        const bool mobile = Responsive::isMobile(Navigator::root() ? static_cast<QWidget *>(Navigator::root()) : this);
        const int size = mobile ? 48 : 64;
        const qreal radius = mobile ? 4 : 8;
        const int gap = mobile ? 4 : 6;
        auto *thumbs = new QWidget;
        thumbs->setObjectName(QStringLiteral("previewImages"));
        auto *h = new QHBoxLayout(thumbs);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addStretch(1);
        for (int i = 0; i < keys.size(); ++i) {
            // Each thumbnail hands over the whole list and its own index, so the preview opens on
            // the tapped picture and can move to the others.
            h->addWidget(buildBillImageItem(keys.at(i), size, radius, gap, [self, addresses, i] {
                if (self)
                    BillRoutes::openImagePreview(self, addresses, i, true);
            }));
        }
        addRow(S::image(), thumbs);
        m_rows.last().second = keys.join(QLatin1Char(','));
    }

    const QString remark = m_bill.remark.value_or(QString());
    if (!remark.isEmpty()) {
        QLabel *value = plainLabel(remark, [] { return theme().textTheme.bodyMedium.withSize(14); });
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setObjectName(QStringLiteral("previewRemark"));
        // A tap anywhere in the row copies the captured remark in full, however the label wraps
        // it.
        QWidget *row = addRow(S::remark(), value, [remark] { copyToClipboard(remark, S::remark_has_copied()); });
        row->setObjectName(QStringLiteral("previewRemarkRow"));
        m_rows.last().second = remark;
    }

    // Added for each bill, even when it stays empty: it fixes the place between the last row and
    // the stretch where the lookup puts its results. The stretch below keeps the rows at the top
    // when there is height to spare.
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("previewSection"));
    m_sectionBox = new QVBoxLayout(section);
    m_sectionBox->setContentsMargins(0, 0, 0, 0);
    m_sectionBox->setSpacing(0);
    m_column->addWidget(section);
    m_column->addStretch(1);

    // A refund is always looked up, for it needs its spending; a spending only when it has
    // refunds. For the rest m_section stays None and showEvent() starts nothing.
    if (type == Bill::REFUND || (type == Bill::SPEND && m_bill.hasRefunded())) {
        m_section = Section::Loading;
        auto *holder = new QWidget;
        holder->setObjectName(QStringLiteral("previewLoading"));
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 12, 0, 12);
        h->addStretch(1);
        h->addWidget(new PNActivityIndicator(32));
        h->addStretch(1);
        m_sectionBox->addWidget(holder);
    }
}

// Measures the content itself instead of the scroll area around it, with the wrapped labels at the
// given width. A title row of 44 and a content of 300 at that width make 344. hasHeightForWidth()
// answers false, so layouts do not ask here by themselves; sizeHint() does.
int BillPreviewSheet::heightForWidth(int width) const
{
    const int content =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return m_titleRow->sizeHint().height() + content;
}

QSize BillPreviewSheet::sizeHint() const
{
    const int width = qMax(m_content->sizeHint().width(), m_titleRow->sizeHint().width());
    // The height is taken at the wider of the preferred and the current width, as wrapped text
    // needs fewer lines there. With a preferred width of 320 and a current one of 400, the hint is
    // 320 wide and as high as the content needs at 400.
    return QSize(width, heightForWidth(qMax(width, this->width())));
}

// The row's layout takes ownership of value, and the row joins the column in call order. The text
// in m_rows starts empty: a caller sets m_rows.last().second at once, before another row is added,
// or valueOf() would answer with an empty text.
QWidget *BillPreviewSheet::addRow(const QString &label, QWidget *value, std::function<void()> onTap)
{
    auto *row = new TapRow(std::move(onTap));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(16);
    QLabel *title =
        plainLabel(label, [] { return theme().textTheme.bodyMedium.withSize(14).withColor(theme().hintColor); });
    // The label stays level with the first line when the value wraps over several.
    h->addWidget(title, 0, Qt::AlignTop);
    h->addWidget(value, 1);
    m_column->addWidget(row);
    m_rows << qMakePair(label, QString());
    return row;
}

QWidget *BillPreviewSheet::addTextRow(const QString &label, const QString &value, std::function<void()> onTap,
                                      bool withArrow)
{
    auto *box = new QWidget;
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    QLabel *text = plainLabel(value, [] { return theme().textTheme.bodyMedium.withSize(14); });
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The text takes all the width that is left, which pushes the arrow to the right edge.
    h->addWidget(text, 1);
    if (withArrow)
        h->addWidget(buildArrowIndicator());
    QWidget *row = addRow(label, box, std::move(onTap));
    m_rows.last().second = value;
    return row;
}

// Where two rows carry the same label, the first one added answers.
QString BillPreviewSheet::valueOf(const QString &label) const
{
    for (const auto &[l, v] : m_rows) {
        if (l == label)
            return v;
    }
    return QString();
}

QStringList BillPreviewSheet::labels() const
{
    QStringList out;
    for (const auto &row : m_rows)
        out << row.first;
    return out;
}

void BillPreviewSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; m_loadStarted keeps the lookup to a single run.
    // Starting here and not in the constructor means that a sheet which is never shown reads no
    // related bills.
    if (m_section == Section::Loading && !m_loadStarted) {
        m_loadStarted = true;
        // Dropping the task does not cancel the coroutine: QCoro lets it run on to its end by
        // itself.
        [[maybe_unused]] auto run = loadRefundSection();
    }
}

void BillPreviewSheet::showSectionTitle(const QString &title)
{
    m_sectionBox->addWidget(titledDivider(title));
}

QCoro::Task<> BillPreviewSheet::loadRefundSection()
{
    // Locals live on in the coroutine's frame, but the sheet may be destroyed while it is
    // suspended. No member may be read after the wait until guard has been tested.
    QPointer<BillPreviewSheet> guard(this);
    // The lookups answer after the sheet has been drawn.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!guard)
        co_return;

    const BillDao dao;
    const bool isRefund = m_bill.type == Bill::REFUND;
    std::optional<Bill> source;
    QList<Bill> refunds;
    bool failed = false;
    if (isRefund) {
        // Without an extra or a refundsid the id is -1, the lookup is skipped and the section ends
        // as not found.
        const qint64 sourceId = m_bill.extra ? m_bill.extra->refundsid.value_or(-1) : -1;
        DbError error;
        if (sourceId > 0)
            source = dao.findById(sourceId, true, &error);
    } else {
        // Only a spending for which hasRefunded() held gets here, and extra is used without a test
        // on the strength of that.
        for (const qint64 id : m_bill.extra->getRefundBillIds()) {
            DbError error;
            std::optional<Bill> found = dao.findById(id, true, &error);
            // A failed read gives up the whole list, since part of it would pass for all the
            // refunds. An id that reads without error but finds no bill is just skipped: 5, 6, 7
            // with 6 gone shows 5 and 7.
            if (error) {
                failed = true;
                break;
            }
            if (found)
                refunds << *found;
        }
    }
    if (!guard)
        co_return;

    // Takes the spinner out. takeAt() hands over the layout item but does not delete its widget,
    // so each is released separately, the widget first because the item is what leads to it. An
    // empty layout returns null and ends the loop.
    while (QLayoutItem *item = m_sectionBox->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const qreal ratio = Responsive::getItemSlideRatio(this);
    auto addBillRow = [this, ratio](const Bill &bill) {
        m_sectionBox->addWidget(
            buildBillItemRow(0, &bill, ratio, {.canClick = false, .showDate = true, .withDivider = false}));
    };
    auto hint = [this](const QString &text) {
        QLabel *label = plainLabel(text, [] { return buildHintTextStyle(); });
        label->setObjectName(QStringLiteral("previewSectionHint"));
        label->setAlignment(Qt::AlignCenter);
        label->setContentsMargins(16, 16, 16, 16);
        m_sectionBox->addWidget(label);
    };
    if (isRefund) {
        // From here on the edit action passes the spending along as well.
        m_sourceBill = source;
        if (!source) {
            m_section = Section::NotFound;
            hint(S::refund_not_found_source_bill());
        } else {
            m_section = Section::Shown;
            showSectionTitle(S::refund_title_source_bill());
            addBillRow(*source);
        }
    } else if (failed) {
        // m_refunds stays empty in this case, so refundBills() does not report a partial result.
        m_section = Section::NotFound;
        hint(S::refund_not_found_record());
    } else {
        m_section = Section::Shown;
        m_refunds = refunds;
        showSectionTitle(S::refund_title_records());
        for (const Bill &bill : std::as_const(refunds))
            addBillRow(bill);
    }
    // The new rows rarely match the spinner's height. The content is resized first, then
    // updateGeometry() makes the layout around the sheet ask for its size hint again.
    m_content->adjustSize();
    updateGeometry();
}
