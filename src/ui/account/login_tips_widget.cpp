/*
 * Builds the two invitations to log in: a full card with tips and buttons, and a compact row with
 * a hint and an arrow. The card's content comes from a builder handed to the responsive frame,
 * which also fills the members that the accessors return. Both invitations open a new login page
 * on a tap, and the card's second button goes to bill entry instead. Text and card backgrounds
 * that are painted here ask for their style at paint time rather than storing it.
 */
#include "ui/account/login_tips_widget.h"

#include "core/i18n/s.h"
#include "ui/account/account_widgets.h"
#include "ui/account/login_page.h"
#include "ui/base/base.h"
#include "ui/base/decorations.h"
#include "ui/bill/submit_bill_page.h"
#include "ui/responsive/responsive_simple.h"
#include "ui/theme/theme_manager.h"
#include "ui/widget/decoration_widgets.h"
#include "ui/widget/option_rows.h"
#include "ui/widget/pn_buttons.h"
#include "ui/widget/pn_icons.h"
#include "ui/widget/pn_ink_well.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// A centred, wrapped hint drawn as a picture: screen readers pass over it.
class SilentHint : public QWidget
{
public:
    explicit SilentHint(const QString &text) : m_text(text)
    {
        setObjectName(QStringLiteral("loginTipsHint"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // sizePolicy() returns a copy, so the height-for-width flag takes effect only when the
        // changed policy is set back. Without it a layout would not ask heightForWidth() and
        // wrapped lines could be cut off.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        QFont font = this->font();
        font.setPixelSize(qRound(buildHintTextStyle().size));
        // The 10000 px are just room to wrap in; the bounding rectangle returns the height really
        // used. Sharing flags() with paintEvent keeps measuring and drawing on the same wrapping
        // rule.
        return QFontMetrics(font).boundingRect(QRect(0, 0, width, 10000), flags(), m_text).height();
    }
    // The preferred height belongs to the preferred width: it is the wrapped height at 200 px, not
    // that of a single line.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Fetched at each paint, so a changed style shows with the next repaint without any update
        // of stored values.
        const TextStyle style = buildHintTextStyle();
        p.setFont(style.font(font()));
        p.setPen(style.color);
        p.drawText(rect(), flags(), m_text);
    }

private:
    static int flags() { return int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap); }
    QString m_text;
};

// The card background of the tips.
class TipsCard : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBox(p, rect(), buildCardBg());
    }
};

struct Tip
{
    // Points at a string literal, which lives as long as the program, so a Tip needs no copy of
    // the path.
    const char *asset;
    QString title;
    QString hint;
};
} // namespace

// The login and try buttons and the tip rows are created inside the frame's builder. Until it has
// run, loginButton() and tryButton() return null and tipRows() is empty.
LoginTipsWidget::LoginTipsWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginTipsWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->addWidget(new WidthResponsiveFrame([this] {
        auto *card = new TipsCard;
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 20, 16, 20);
        column->setSpacing(8);
        column->addWidget(new WelcomeGreeting);
        column->addSpacing(8);

        // The order here is the order on screen and also that of tipRows(), since rows are
        // appended as they are built.
        const QList<Tip> tips = {
            {"assets/icons/ic_tip_import.png", S::login_tip_cloud(), S::login_tip_cloud_hint()},
            {"assets/icons/ic_tip_cloud.png", S::login_tip_offline(), S::login_tip_offline_hint()},
            {"assets/icons/ic_tip_asset.png", S::asset_title(), S::login_tip_asset_hint()},
            {"assets/icons/ic_tip_statistics.png", S::statistics_title(), S::login_tip_stat_hint()},
        };
        for (const Tip &tip : tips) {
            auto *row = new PNListTile({.leading = new PNIconView(PNIcons::asset(QString::fromLatin1(tip.asset)), 36),
                                        .title = tip.title,
                                        .subtitle = tip.hint,
                                        .shape = buildOptionBg(),
                                        .onTap = [] {}}); // the press effect alone
            row->setObjectName(QStringLiteral("loginTip"));
            m_rows << row;
            column->addWidget(row);
        }
        column->addSpacing(16);

        m_login = new ProcessButton(S::login_tip_now(), [this] { gotoPage(this, new LoginPage); });
        m_login->setObjectName(QStringLiteral("loginTipsLogin"));
        column->addWidget(m_login);
        m_try =
            new PNSecondaryButton({.text = S::login_tip_try(), .onPressed = [this] { SubmitBillPage::open(this); }});
        m_try->setObjectName(QStringLiteral("loginTipsTry"));
        // The button takes the width the column gives it, so the minimum below sets no width and
        // only keeps the height at 36 px or more.
        m_try->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_try->setMinimumButtonSize(QSize(0, 36));
        column->addWidget(m_try);
        column->addSpacing(8);
        column->addWidget(new SilentHint(S::login_tip_without_login_hint()));
        return card;
    }));
    // The stretch takes the spare height, which keeps the card at the top instead of spreading it
    // over the widget.
    outer->addStretch(1);
}

QWidget *buildLoginTips(const QWidget *context)
{
    // The context is not needed: the tap handler navigates from the row itself. The row is
    // returned without a parent, so the caller has to place it in a layout or otherwise own it.
    Q_UNUSED(context)
    auto *row = new PNInkWell;
    row->setObjectName(QStringLiteral("loginPrompt"));
    // Passed as a function, so the colour is read from the theme current when it is called, not
    // fixed when the row is built.
    row->setSurface([] { return ThemeManager::current().cardColor; });
    row->setSurfaceShape(buildOptionBg());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 14, 12, 14);
    layout->setSpacing(8);
    auto *hint = new QLabel(S::login_tip_without_login_hint());
    hint->setObjectName(QStringLiteral("loginPromptHint"));
    // Keeps QLabel from guessing the format and reading characters such as "<" in the hint as
    // markup.
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    applyTextStyle(hint, [] { return buildHintTextStyle(); });
    // Stretch 1 gives the hint the remaining width, so it wraps there and the arrow stays at the
    // right edge.
    layout->addWidget(hint, 1);
    layout->addWidget(new ArrowIndicator);
    row->setOnTap([row] { gotoPage(row, new LoginPage); });
    return row;
}
