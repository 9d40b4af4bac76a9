/*
 * Turns category ids into positions and positions into palette colours: statColorPositions may
 * hand out positions past a palette's end, because statColorAt wraps them around.
 */
#include "ui/chart/stat_colors.h"

#include <algorithm>

const QList<QColor> &incomeStatColors()
{
    static const QList<QColor> colors{QColor(0xFF00C853), QColor(0xFF0091EA), QColor(0xFF00BFA5), QColor(0xFFFF7043),
                                      QColor(0xFFFFAB00), QColor(0xFF00B0FF), QColor(0xFF00BFA5), QColor(0xFF42A5F5),
                                      QColor(0xFF5C6BC0), QColor(0xFF7E57C2), QColor(0xFFFF80AB), QColor(0xFF8C9EFF),
                                      QColor(0xFF607D8B)};
    return colors;
}

const QList<QColor> &spendStatColors()
{
    static const QList<QColor> colors{QColor(0xFFFD663F), QColor(0xFFFDA93D), QColor(0xFF28C384), QColor(0xFF92D66B),
                                      QColor(0xFF448AFF), QColor(0xFF03A9F4), QColor(0xFF00BFA5), QColor(0xFF80CBC4),
                                      QColor(0xFF8C9EFF), QColor(0xFFB388FF), QColor(0xFFFC65D5)};
    return colors;
}

QColor statColorAt(int kind, int index)
{
    const QList<QColor> &palette = kind == 1 ? incomeStatColors() : spendStatColors();
    // The second modulo brings a negative index into range: in the spending palette of 11 colours,
    // 12 gives 1 and -1 gives 10.
    return palette.at(((index % palette.size()) + palette.size()) % palette.size());
}

QList<int> statColorPositions(const QList<qint64> &ids, const StatColorPositions &given)
{
    // With {7: 0, 9: 4} given, next starts at 5, so the ids 7, 3, 9, 8 get 0, 5, 4, 6.
    int next = 0;
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        next = std::max(next, it.value() + 1);
    QList<int> out;
    out.reserve(ids.size());
    for (const qint64 id : ids) {
        const auto found = given.constFind(id);
        // An id that is not in given takes a new position at each occurrence, so two rows with -1
        // differ.
        out.append(found != given.cend() ? found.value() : next++);
    }
    return out;
}
