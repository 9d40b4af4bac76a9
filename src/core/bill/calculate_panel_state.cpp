/*
 * Edits one expression text a key at a time and evaluates it. Taps and mapped hardware keys both
 * end in handleKey(), which passes them to the digit, separator, operator, delete or save step.
 * The operator step folds a finished expression into its value before adding a new sign, so the
 * evaluation has one sign to split at. Accepted edits are reported through changed() with the text
 * and its value; a save reports through its own callback and then resets the text without calling
 * changed().
 */
#include "core/bill/calculate_panel_state.h"

#include "core/config/local_configs.h"
#include "core/config/vibrate.h"
#include "core/i18n/s.h"
#include "core/money/money_formatter.h"
#include "core/utils/clock.h"
#include "core/utils/toast.h"

#include <QLocale>
#include <QStringList>

namespace {

// The keypad's own limit of an operand: 8 digits before the separator, 2 after it.
constexpr int kMaxIntDigits = 8;
constexpr int kMaxFractionDigits = 2;

QString sep()
{
    return PNMoneyFormatter::decimalSeparator();
}

// The digit of a digit key, or -1.
int digitOf(int index)
{
    if (index == CalculatePanelState::KEY_ZERO)
        return 0;
    // Column 3 holds the delete, minus, plus and save keys, so it is excluded before the digit is
    // computed.
    if (index < 0 || index > 10 || index % 4 == 3)
        return -1;
    // Subtracting the row skips the non-digit column of each row above: index 6 gives 6 - 1 + 1 =
    // 6, and index 10 gives 10 - 2 + 1 = 9.
    return index - index / 4 + 1;
}

// Why an operand cannot take another digit: a refusal text, or a null text when it can.
QString refusalFor(const QString &operand)
{
    const qsizetype at = operand.indexOf(sep());
    if (at >= 0) {
        if (at >= kMaxIntDigits)
            return S::calculator_two_long_number();
        // "12.34" has 5 - 2 - 1 = 2 fraction digits and is refused, while "12.3" has one and may
        // grow. Callers test the result with isNull(), so acceptance must stay a null text.
        if (operand.size() - at - sep().size() >= kMaxFractionDigits)
            return S::calculator_two_long_digital();
        return QString();
    }
    if (operand.size() >= kMaxIntDigits)
        return S::calculator_two_long_number();
    return QString();
}

double readPart(const QString &part)
{
    return PNMoneyFormatter::string2Double(part, 0.0);
}

} // namespace

CalculatePanelState::CalculatePanelState(Options options)
    : m_onSave(std::move(options.onSave)), m_onInputChanged(std::move(options.onInputChanged)),
      m_againEnabled(options.againEnabled)
{
    m_inputText = initText(options.initValue);
}

QString CalculatePanelState::initText(double initValue)
{
    // The negated test also catches NaN, which compares false with everything.
    if (!(initValue > 0))
        return QStringLiteral("0");
    // QString::number writes a point in any locale, so the check for one comes before the locale's
    // separator replaces it. 12 becomes "12", then "12.0".
    QString text = QString::number(initValue, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text.replace(u'.', sep());
}

double CalculatePanelState::calculateValue(const QString &text)
{
    if (text.isEmpty())
        return 0;
    double value = 0;
    // Splits at the first occurrence of the sign. An expression still waiting for its second
    // operand counts as its first, so "12+" is 12.
    auto split = [&](QChar op) {
        const qsizetype at = text.indexOf(op);
        const QString first = text.left(at);
        const QString second = text.mid(at + 1);
        if (second.isEmpty())
            return readPart(first);
        return op == u'+' ? readPart(first) + readPart(second) : readPart(first) - readPart(second);
    };
    if (text.contains(u'+'))
        value = split(u'+');
    else if (text.contains(u'-'))
        value = split(u'-');
    else
        value = readPart(text);
    // "5-8" evaluates to 0, not -3.
    return value < 0 ? 0 : value;
}

bool CalculatePanelState::hasOperator() const
{
    return m_inputText.size() > 1 && (m_inputText.contains(u'+') || m_inputText.contains(u'-'));
}

void CalculatePanelState::changed()
{
    if (m_onInputChanged)
        m_onInputChanged(calculateValue(m_inputText), m_inputText);
}

void CalculatePanelState::onCellTap(int index)
{
    if (index < 0 || index > 15)
        return;
    // This is the only check of the disabled key. The keyboard path goes straight to handleKey(),
    // which works because keyIndexFor() never returns KEY_AGAIN.
    if (index == KEY_AGAIN && !m_againEnabled)
        return;
    handleKey(index);
}

void CalculatePanelState::handleKey(int index)
{
    // The placeholder is not a number, so it becomes "0" before a key can append to it or cut it.
    if (m_inputText == PNMoneyFormatter::getEmptyMoneyHint())
        m_inputText = QStringLiteral("0");
    vibrate_click();
    switch (index) {
    case KEY_DELETE:
        onDelete();
        return;
    case KEY_MINUS:
        onOperator(u'-');
        return;
    case KEY_PLUS:
        onOperator(u'+');
        return;
    case KEY_AGAIN:
        onSaveKey(true);
        return;
    case KEY_POINT:
        onPoint();
        return;
    case KEY_SAVE:
        onSaveKey(false);
        return;
    default:
        onDigit(digitOf(index));
        return;
    }
}

void CalculatePanelState::onDigit(int digit)
{
    if (digit < 0)
        return;
    const QString d = QString::number(digit);
    if (hasOperator()) {
        const QChar op = m_inputText.contains(u'-') ? u'-' : u'+';
        const qsizetype at = m_inputText.indexOf(op);
        const QString first = m_inputText.left(at + 1);
        QString second = m_inputText.mid(at + 1);
        // The limits apply to the second operand alone, so a full first operand does not block it.
        // A refused digit leaves the text as it was and reports no change.
        if (!second.isEmpty()) {
            const QString refused = refusalFor(second);
            if (!refused.isNull()) {
                toast(refused);
                return;
            }
            second += d;
        } else {
            second = d;
        }
        m_inputText = first + second;
        changed();
        return;
    }
    const QString refused = refusalFor(m_inputText);
    if (!refused.isNull()) {
        toast(refused);
        return;
    }
    // The starting "0" is replaced, not extended: 7 gives "7", not "07", and another 0 leaves "0".
    if (m_inputText == QStringLiteral("0")) {
        if (digit != 0)
            m_inputText = d;
    } else if (const qsizetype at = m_inputText.indexOf(sep()); at >= 0) {
        if (m_inputText.size() - at - sep().size() < kMaxFractionDigits)
            m_inputText += d;
    } else {
        bool ok = false;
        // A whole number grows by arithmetic: "12" and 5 give 12 * 10 + 5 = 125. The refusal above
        // keeps it under 8 digits beforehand, so this cannot overflow. Text that does not parse as
        // an integer gets the digit appended.
        const qlonglong n = m_inputText.toLongLong(&ok);
        m_inputText = ok ? QString::number(n * 10 + digit) : m_inputText + d;
    }
    changed();
}

void CalculatePanelState::onPoint()
{
    if (hasOperator()) {
        const QChar op = m_inputText.contains(u'-') ? u'-' : u'+';
        const qsizetype at = m_inputText.indexOf(op);
        const QString second = m_inputText.mid(at + 1);
        // An empty second operand gets a leading zero, so "5+" becomes "5+0" plus the separator.
        // An operand that already has a separator stays unchanged, though changed() still runs.
        if (second.isEmpty())
            m_inputText += QStringLiteral("0") + sep();
        else if (!second.contains(sep()))
            m_inputText += sep();
    } else if (!m_inputText.contains(sep())) {
        m_inputText += sep();
    }
    changed();
}

void CalculatePanelState::onOperator(QChar op)
{
    // A second sign in a row replaces the first: "12+" then minus gives "12-".
    if (m_inputText.endsWith(u'+') || m_inputText.endsWith(u'-')) {
        m_inputText.chop(1);
        m_inputText += op;
        changed();
        return;
    }
    // Folds what is there first: "12+3" then minus leaves the formatted 15 followed by "-". A
    // value of 0 takes no sign and the text returns to "0", as with "5-8" then plus.
    const double value = calculateValue(m_inputText);
    if (value > 0)
        m_inputText = PNMoneyFormatter::format(value, true, false) + op;
    else
        m_inputText = QStringLiteral("0");
    changed();
}

void CalculatePanelState::onDelete()
{
    if (m_inputText == QStringLiteral("0"))
        return;
    // Removing the last character falls back to "0", so the text is not left empty.
    m_inputText.chop(1);
    if (m_inputText.isEmpty())
        m_inputText = QStringLiteral("0");
    changed();
}

void CalculatePanelState::onCellLongPress(int index)
{
    if (index != KEY_DELETE)
        return;
    if (LocalConfigs::isVibrateOn())
        vibrate();
    m_inputText = QStringLiteral("0");
    changed();
}

void CalculatePanelState::onSaveKey(bool again)
{
    if (again) {
        const qint64 now = Clock::monotonicMs();
        // Only accepted presses move the stamp. With presses at 0, 200 and 350 ms the second is
        // dropped and the third passes, being 350 ms after the first. The plain save key has no
        // such wait.
        if (m_lastAgainTime && now - *m_lastAgainTime < AGAIN_DEBOUNCE_MS)
            return;
        m_lastAgainTime = now;
    }
    // The callback runs before the reset, so inputText() still shows the expression inside it,
    // while any text it sets is overwritten by "0" afterwards. The panel must still exist when the
    // callback returns.
    const double value = calculateValue(m_inputText);
    if (m_onSave)
        m_onSave(again, value);
    m_inputText = QStringLiteral("0");
}

int CalculatePanelState::keyIndexFor(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9) {
        const int d = qtKey - Qt::Key_0;
        // The inverse of digitOf(): 5 gives 4 / 3 * 4 + 4 % 3 = 5, and 7 gives 6 / 3 * 4 + 0 = 8.
        // Change the two together if the grid changes.
        return (d - 1) / 3 * 4 + (d - 1) % 3;
    }
    switch (qtKey) {
    case Qt::Key_0:
        return KEY_ZERO;
    case Qt::Key_Plus:
        return KEY_PLUS;
    case Qt::Key_Equal:
        return keypad ? KEY_PLUS : -1;
    case Qt::Key_Minus:
        return KEY_MINUS;
    case Qt::Key_Period:
        return KEY_POINT;
    case Qt::Key_Comma:
        // The numeric pad's decimal key gives a comma in locales that write one.
        return keypad ? KEY_POINT : -1;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return KEY_DELETE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KEY_SAVE;
    case CHINESE_FULL_STOP_KEY_ID:
        return KEY_POINT;
    default:
        return -1;
    }
}

bool CalculatePanelState::onKeyboardInput(const HardwareKey &key)
{
    // Ignoring releases makes one press one step, while each auto-repeat counts as a further
    // press.
    if (!key.key || !key.down)
        return false;
    const int index = keyIndexFor(key.key, key.keypad);
    if (index < 0)
        return false;
    handleKey(index);
    return true;
}

QString CalculatePanelState::keyLabel(int index)
{
    const int digit = digitOf(index);
    if (digit >= 0)
        return QString::number(digit);
    switch (index) {
    case KEY_POINT:
        return sep();
    case KEY_AGAIN:
        return QStringLiteral("再记");
    case KEY_SAVE:
        return QStringLiteral("保存");
    default:
        return QString();
    }
}

double CalculatePanelState::getButtonMargin(Layout layout, bool landscape)
{
    if (layout == Layout::Mobile)
        return 6;
    // Orientation matters only to the tablet layout: 8 in landscape, 12 in portrait.
    if (layout == Layout::Desktop || !landscape)
        return 12;
    return 8;
}

double CalculatePanelState::keyAspectRatio(Layout layout, bool landscape)
{
    switch (layout) {
    case Layout::Mobile:
        return landscape ? 5 : 2;
    case Layout::Tablet:
        return landscape ? 4 : 2.5;
    case Layout::Desktop:
        return landscape ? 5 : 3;
    }
    // Reached only by a value outside the enum; each Layout returns from the switch.
    return 2;
}
