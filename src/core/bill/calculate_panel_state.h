#pragma once

#include <QString>

#include <functional>
#include <optional>

// The amount keypad of bill entry without its widgets: one short expression text (an amount,
// or the sum or difference of two amounts) edited by 16 keys, the hardware keys mapped onto
// them, and the evaluation that turns any such text into a number.
//
// Keys, index = row * 4 + column: 0-2, 4-6, 8-10 the digits 1-9, 13 the digit 0, 3 delete
// (a long press clears), 7 "-", 11 "+", 12 "再记" (save, then record another), 14 the decimal
// separator, 15 "保存".
class CalculatePanelState
{
public:
    static constexpr int KEY_DELETE = 3;
    static constexpr int KEY_MINUS = 7;
    static constexpr int KEY_PLUS = 11;
    static constexpr int KEY_AGAIN = 12;
    static constexpr int KEY_ZERO = 13;
    static constexpr int KEY_POINT = 14;
    static constexpr int KEY_SAVE = 15;
    // "再记" presses closer together than this are one press.
    static constexpr qint64 AGAIN_DEBOUNCE_MS = 300;
    // The key id that Chinese input gives the ideographic full stop (U+3002): the decimal point.
    static constexpr int CHINESE_FULL_STOP_KEY_ID = 12290;

    // A save request: again is true for "再记"; value is the text's value at the press.
    using SaveCallback = std::function<void(bool again, double value)>;
    // The text after a change, with its value.
    using InputCallback = std::function<void(double value, const QString &text)>;

    struct Options
    {
        SaveCallback onSave;
        InputCallback onInputChanged;
        bool againEnabled = false;
        double initValue = 0;
    };

    explicit CalculatePanelState(Options options);

    const QString &inputText() const { return m_inputText; }
    // The page writes the text of the value the keypad edits now (amount, fee or coupon).
    void setInputText(const QString &text) { m_inputText = text; }
    bool againEnabled() const { return m_againEnabled; }
    std::optional<qint64> lastAgainTime() const { return m_lastAgainTime; }

    // A tap on key index (0 to 15); a disabled "再记" does nothing.
    void onCellTap(int index);
    // A long press: only the delete key has one (clears the text).
    void onCellLongPress(int index);

    // One hardware key event: its Qt key, whether it came from the numeric pad and whether it
    // is held down (a press or its auto-repeat; a release is down == false).
    struct HardwareKey
    {
        int key = 0;
        bool keypad = false;
        bool down = true;
    };
    // Handles a mapped key exactly as a tap on its key; false for a release and an unmapped key.
    bool onKeyboardInput(const HardwareKey &key);
    // The key index of a hardware key, or -1. No hardware key reaches "再记".
    static int keyIndexFor(int qtKey, bool keypad);

    // The text a key shows: the digit, the decimal separator, "再记", "保存"; empty for the keys
    // drawn as icons (delete, minus, plus).
    static QString keyLabel(int index);

    // The value of an expression text: the sum or difference of its two parts, each read as an
    // amount with the locale's separators (an unreadable part counts 0); never below 0 and not
    // rounded.
    static double calculateValue(const QString &text);
    // The text the keypad starts from for an initial amount: the shortest decimal text that
    // reads back as the value, a whole value with one fractional zero ("12.0"); "0" for 0 or less.
    static QString initText(double initValue);

    // Layout of the keys by window class and orientation: the gap between keys and the
    // width-to-height ratio of a key.
    enum class Layout { Mobile, Tablet, Desktop };
    static double getButtonMargin(Layout layout, bool landscape);
    static double keyAspectRatio(Layout layout, bool landscape);

private:
    void handleKey(int index);
    void onDigit(int digit);
    void onPoint();
    void onOperator(QChar op);
    void onDelete();
    void onSaveKey(bool again);
    void changed();
    bool hasOperator() const;

    QString m_inputText = QStringLiteral("0");
    std::optional<qint64> m_lastAgainTime; // monotonic ms of the last accepted "再记"
    SaveCallback m_onSave;
    InputCallback m_onInputChanged;
    bool m_againEnabled;
};
