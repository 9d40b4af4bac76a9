#pragma once

#include <QMargins>
#include <QString>

#include <functional>

class ProcessButton;
class QVBoxLayout;
class QWidget;

// Pieces that the pages putting rows in order by drag (accounts, categories) build alike.

// Makes room at the end of a row for the drag handle of PNReorderableList and fixes the row's
// height at what it asks for, before the row goes into the list.
void fitRowForReorder(QWidget *row);

// Adds to the column the card-coloured bar at the foot of a sort page with its "保存排序"
// button (spinning while loading), named objectPrefix + "SaveBar" and objectPrefix + "Save".
ProcessButton *addSaveOrdersBar(QVBoxLayout *column, const QString &objectPrefix, const QMargins &margins,
                                bool loading, std::function<void()> onSave);
