#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;

// Makes every wheel step of a scroll area move 160 logical pixels further than the
// platform's own step, clamped to the scroll range. Windows lists use it: their wheel
// steps are short.
class CompatScrollController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kExtraStep = 160;

    // Attaches to the area (and is owned by it).
    explicit CompatScrollController(QAbstractScrollArea *area);

    // On Windows a controller attached to the area; elsewhere none, and the area keeps the
    // platform's behaviour (onlyWindows false changes nothing: a plain area already is the
    // plain controller).
    static CompatScrollController *adaptive(QAbstractScrollArea *area, bool onlyWindows = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractScrollArea> m_area;
};

// Scroll bars on desktops, none on phones and tablets.
namespace ScrollBehaviorAdaptive {
void apply(QAbstractScrollArea *area);
} // namespace ScrollBehaviorAdaptive
