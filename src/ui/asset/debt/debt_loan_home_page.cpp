/*
 * Draws the overview of debts or loans: a list of rows, with a summary card above them while the
 * list is the open one. The start of the state, the bus events and the user's refresh all end in
 * _doRefresh, which passes the force flag to the presenter. Lists come back through onGetList, are
 * folded into m_stat and drawn by rebuild. Each rebuild makes a new scroll area from m_stat, so
 * header, rows and empty hint last for one build, while the app bar, the indicator and the buttons
 * stay as long as the page. Refreshes and results are ignored unless the state is started.
 */
#include "ui/asset/debt/debt_loan_home_page.h"

#include "core/eventbus/event_names.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/device_utils.h"
#include "pennora/build_settings.h"
#include "ui/asset/debt/debt_asset_detail_page.h"
#include "ui/asset/debt/submit_loan_page.h"
#include "ui/asset/preview/asset_sort_page.h"
#include "ui/asset/widget/debt_loan_item.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/responsive/responsive.h"
#include "ui/theme/bill_color.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/pn_app_bar.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_labels.h"
#include "ui/widget/refresh_buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The card behind the summary.
class CardFrame : public QWidget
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
        // The colour is read at each paint, so a changed theme shows with the next repaint.
        p.fillPath(path, ThemeManager::current().cardColor);
    }
};

// The ring of the repaid share with its percentage in the middle.
class RepaidRing : public QWidget
{
public:
    // Share, colour and text are fixed for the ring's life; new figures need a new ring, which the
    // page gets by building a new header.
    RepaidRing(double share, QColor color, int size, int stroke, QString text)
        : m_share(share), m_color(std::move(color)), m_stroke(stroke), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("debtLoanRing"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on the outline, so the box shrinks by half the stroke on each side to
        // keep the ring inside the widget: size 64 with stroke 8 leaves a box of 56.
        const QRectF box = QRectF(rect()).adjusted(m_stroke / 2.0, m_stroke / 2.0, -m_stroke / 2.0, -m_stroke / 2.0);
        QColor track = m_color;
        track.setAlphaF(0.15);
        p.setPen(QPen(track, m_stroke));
        p.drawEllipse(box);
        // A share of zero or less draws no arc and leaves the pale track alone.
        if (m_share > 0) {
            p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree from three o'clock,
            // counter-clockwise. So 90 * 16 starts at the top and the minus sign runs clockwise: a
            // share of 0.3 spans -1728, which is 108 degrees. The cap at 1.0 keeps the arc to one
            // full turn.
            p.drawArc(box, 90 * 16, -int(std::round(std::min(1.0, m_share) * 360 * 16)));
        }
        QFont font = ThemeManager::current().textTheme.bodyMedium.withSize(10).font();
        p.setFont(font);
        p.setPen(ThemeManager::current().textTheme.bodyMedium.color);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    double m_share;
    QColor m_color;
    int m_stroke;
    QString m_text;
};

QString debtGuideUrl()
{
    // Host and page name are joined without a separator, so the host setting has to end with the
    // slash itself.
    return QString::fromUtf8(BuildSettings::docsHost) + QStringLiteral("zhaiwu.html");
}
} // namespace

// ---- summary card --------------------------------------------------------------------------------

double DebtLoanHeaderWidget::_getLeftValue(int stype, const AssetStat &stat)
{
    // Anything but 51 is read as a loan here and in _getTotalValue; the two must agree, or the
    // ring would compare a debt with a loan.
    return stype == 51 ? stat.debtLeft : stat.loanLeft;
}

double DebtLoanHeaderWidget::_getTotalValue(int stype, const AssetStat &stat)
{
    return stype == 51 ? stat.debtTotal : stat.loanTotal;
}

double DebtLoanHeaderWidget::repaidShare(double left, double total)
{
    // Guards the division below; a list whose principal adds up to zero shows an empty ring and
    // "0.00%".
    if (total == 0)
        return 0;
    // Absolute values make the sign of the balances irrelevant: a total of -1000 with -700 left
    // gives 0.3, the same as 1000 with 700. More left than the total gives a negative share, 1200
    // of 1000 being -0.2.
    return (std::abs(total) - std::abs(left)) / std::abs(total);
}

QString DebtLoanHeaderWidget::percentText(double share)
{
    return QString::number(share * 100, 'f', 2) + QLatin1Char('%');
}

// Reads the statistics once, while building; the card keeps no reference to them and has no way to
// update, so the page replaces it when the list changes.
DebtLoanHeaderWidget::DebtLoanHeaderWidget(int stype, const AssetStat &stat, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("debtLoanHeader"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    auto *card = new CardFrame;
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(new StyledLabel(S::debtloan_left(), [] { return buildHintTextStyle(QColor(), 14); }));
    const double left = _getLeftValue(stype, stat);
    const double total = _getTotalValue(stype, stat);
    m_left = new StyledLabel(formatMoney(left), [] { return ThemeManager::current().textTheme.bodyMedium.withSize(22).withWeight(700); });
    m_left->setObjectName(QStringLiteral("debtLoanLeft"));
    texts->addWidget(m_left);
    // The count is that of the assets in the statistics, and the amount after it is the principal,
    // while the large figure above shows what is left.
    const QString summary = S::debtloan_summary_prefix() + u' ' + QString::number(stat.assets.size()) + u' ' +
                            S::debtloan_summary_suffix() + QStringLiteral(", ") +
                            (stype == 51 ? S::title_total_debt() : S::title_total_loan()) + u' ' + formatMoney(total);
    auto *summaryLabel = new ElidedLabel(summary, [] {
        const ThemeData &t = ThemeManager::current();
        return t.textTheme.bodyMedium.withSize(14).withColor(t.textTheme.bodyLarge.color);
    });
    summaryLabel->setObjectName(QStringLiteral("debtLoanSummary"));
    // Ignoring the width hint lets a long summary be cut short instead of widening the card and
    // pushing the ring out.
    summaryLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summary = new QLabel(summary); // the text for tests and accessibility; the elided label draws it
    m_summary->setObjectName(QStringLiteral("debtLoanSummaryText"));
    // An explicit hide survives the showing of the parent, so this copy stays invisible though it
    // is a child of the card. It is kept out of the layouts and takes no room.
    m_summary->hide();
    m_summary->setParent(card);
    texts->addWidget(summaryLabel);
    row->addLayout(texts, 1);
    const double share = repaidShare(left, total);
    m_ringText = percentText(share);
    // The size is chosen once, here: 64 with a stroke of 8 on mobile, otherwise 72 with 10. A
    // later change of width shows with the next build of the header.
    const bool mobile = Responsive::isMobile(this);
    m_ring = new RepaidRing(share, getBillColor(stype == 51 ? 0 : 1), mobile ? 64 : 72, mobile ? 8 : 10, m_ringText);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
}

// ---- the page ------------------------------------------------------------------------------------

DebtLoanHomePage::DebtLoanHomePage(int stype, int status, QWidget *parent)
    : QWidget(parent), m_stype(stype), m_status(status),
      m_presenter(new DebtLoanHomePresenterImpl(this, stype, status, this))
{
    setObjectName(QStringLiteral("DebtLoanHomePage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QList<QWidget *> actions;
    // A finished list gets no help action and no buttons below, so m_help, m_add and m_finished
    // stay null there and callers of their getters must expect that.
    if (!isFinishedList()) {
        m_help = PNAppBar::buildSimpleBarAction([this] { openGuide(); },
                                                {.icon = PNIcons::help(), .tooltips = S::title_help()});
        m_help->setObjectName(QStringLiteral("debtLoanHelp"));
        actions << m_help;
    }
    const QString title = isFinishedList() ? S::title_debtloan_finished()
                          : isDebtList()   ? S::title_debt_list()
                                           : S::title_loan_list();
    m_appBar = AppTheme::buildAppBar(title, {.actions = actions, .tapScrollToTop = true});
    layout->addWidget(m_appBar);

    // The indicator wraps this holder, not the scroll area itself, so rebuild can swap the scroll
    // area in the holder's layout without touching the indicator.
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The callbacks below hold a guarded pointer instead of this, so one that runs after the page
    // is gone does nothing.
    QPointer<DebtLoanHomePage> self(this);
    m_indicator = new PNRefreshIndicator(holder, [self]() -> QCoro::Task<> {
        if (self)
            co_await self->_refreshByUser();
    });
    layout->addWidget(m_indicator, 1);

    if (!isFinishedList()) {
        auto *buttons = new QWidget;
        buttons->setObjectName(QStringLiteral("debtLoanButtons"));
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(12, 8, 12, 12);
        row->setSpacing(12);
        row->addStretch(1);
        auto *add = new PNButtonCommon(QStringLiteral("+ ") + S::title_add_new_debtloan(), [self] {
            if (self)
                gotoPage(self, SubmitLoanPage::newLoan(self->m_stype));
        });
        add->setObjectName(QStringLiteral("debtLoanAdd"));
        add->setMinimumHeight(40);
        m_add = add;
        row->addWidget(add);
        // The finished list is this same class with status 1. That page has no buttons, so it
        // can't open a further one.
        auto *finished = new PNButtonCommon(S::title_debtloan_finished(), [self] {
            if (self)
                gotoPage(self, new DebtLoanHomePage(self->m_stype, 1));
        });
        finished->setObjectName(QStringLiteral("debtLoanFinished"));
        finished->setMinimumHeight(40);
        m_finished = finished;
        row->addWidget(finished);
        row->addStretch(1);
        layout->addWidget(buttons);
    }
    // The first build runs on empty statistics and so shows the empty hint until a list arrives.
    rebuild();
}

DebtLoanHomePage::~DebtLoanHomePage()
{
    // Ended here, while this class's members still exist; in a base destructor they would already
    // be gone.
    endState();
}

QList<DebtLoanItemWidget *> DebtLoanHomePage::rows() const
{
    // Searches the current content alone; rows of a replaced scroll area that still await deletion
    // are not found.
    return m_content ? m_content->findChildren<DebtLoanItemWidget *>() : QList<DebtLoanItemWidget *>();
}

BaseState::EventMap DebtLoanHomePage::initEventBus()
{
    const auto onBroadcast = [this](const QVariant &payload) {
        // Assets of another type, or payloads that are no asset, cause no reload. The subtype is
        // not compared here, so a change to a loan also reloads a list of debts.
        if (payload.canConvert<Asset>() && payload.value<Asset>().type == 5)
            (void)_autoRefresh();
    };
    return {
        {QString::fromLatin1(Events::assetSubmit), onBroadcast},
        {QString::fromLatin1(Events::assetDelete), onBroadcast},
        {QString::fromLatin1(Events::assetDetailChangeSingle), onBroadcast},
        {QString::fromLatin1(Events::assetRefreshDebtLocal),
         [this](const QVariant &payload) {
             // The payload is the bare subtype, 51 or 52, and a page reloads just for its own. A
             // payload that is no number converts to 0 and matches neither.
             if (payload.toInt() == m_stype)
                 (void)_autoRefresh();
         }},
    };
}

void DebtLoanHomePage::onStateStarted()
{
    QPointer<DebtLoanHomePage> self(this);
    // The zero timer puts the first load off until control is back in the event loop. With the
    // page as its context, the timer is dropped if the page goes first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            (void)self->_autoRefresh();
    });
}

void DebtLoanHomePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ThemeManager::current().scaffoldBackgroundColor);
}

QCoro::Task<> DebtLoanHomePage::_autoRefresh()
{
    // The flag is set anew before every load, so a refresh by the user doesn't leave later
    // automatic ones forced.
    m_force = false;
    co_await _doRefresh();
}

QCoro::Task<> DebtLoanHomePage::_refreshByUser()
{
    m_force = true;
    co_await _doRefresh();
}

QCoro::Task<> DebtLoanHomePage::_doRefresh()
{
    if (!isStateStarted())
        co_return;
    QCoro::Task<> loading = m_presenter->loadList(m_force, isDebtList(), m_status);
    // Nothing of the page is used after this await; the list arrives through onGetList, which may
    // be called more than once per load.
    co_await std::move(loading);
}

void DebtLoanHomePage::onGetList(const QList<Asset> &list)
{
    _updateList(list);
}

void DebtLoanHomePage::_updateList(const QList<Asset> &list)
{
    // An answer that comes in after the state has ended is dropped, before it touches any widget.
    if (!isStateStarted())
        return;
    // The statistics must be filled before rebuild, which reads its rows and totals from them.
    m_stat.setAssetList(list, false, true, std::nullopt, false);
    rebuild();
}

void DebtLoanHomePage::openGuide()
{
    openWebPage(this, S::title_user_guide(), debtGuideUrl());
}

void DebtLoanHomePage::rebuild()
{
    // Hidden at once, so the old list takes no room in the layout beside the new one, and deleted
    // later, so that a child still handling an event isn't freed under it.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Both pointed into the old content. They are cleared because a build sets at most one of
    // them, and the other would dangle after the deletion.
    m_header = nullptr;
    m_empty = nullptr;
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("debtLoanScroll"));
    area->setProperty("pnPrimaryScroll", true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(12, 12, 12, 0);
    list->setSpacing(0);
    const bool hasRows = !m_stat.items.isEmpty();
    if (hasRows) {
        if (!isFinishedList()) {
            m_header = new DebtLoanHeaderWidget(m_stype, m_stat);
            list->addWidget(m_header);
        }
        QPointer<DebtLoanHomePage> self(this);
        for (const AssetItem &item : std::as_const(m_stat.items)) {
            // Entries without an asset have nothing to show or open and are passed over.
            if (!item.asset)
                continue;
            auto *row = new DebtLoanItemWidget(
                *item.asset,
                [self](const Asset &asset) {
                    if (self)
                        gotoPage(self, new DebtAssetDetailPage(asset));
                },
                [self](const Asset &asset) {
                    if (self)
                        gotoPage(self, new AssetSortPage(asset.type.value_or(5), asset.stype.value_or(self->m_stype),
                                                         asset.status));
                });
            list->addWidget(row);
        }
        // The gap lets the last row scroll clear of the bottom edge; the stretch after it keeps a
        // short list at the top.
        list->addSpacing(64);
        list->addStretch(1);
    } else {
        // Equal stretches above and below the hint centre it in the height of the page.
        list->addStretch(1);
        m_empty = new StyledLabel(isFinishedList() ? S::empty_debtloan_finished() : S::empty_debtloan_list(),
                                  [] { return buildHintTextStyle(QColor(), 16); });
        m_empty->setObjectName(QStringLiteral("debtLoanEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setContentsMargins(24, 24, 24, 24);
        list->addWidget(m_empty);
        list->addStretch(1);
    }
    area->setWidget(body);
    m_content = area;
    m_indicator->child()->layout()->addWidget(area);
}
