#pragma once

#include <QString>

#include <functional>

class ProcessButton;
class QLabel;
class QVBoxLayout;
class QWidget;

// The frame that the pages clearing a book's bills and deleting a book share: the app bar, a
// column of option rows, a hint-coloured warning under them and a red button that starts it
// all, in the page's scroll area on the scaffold background.
namespace BookDangerPage {

// Lays the page out with the app bar; returns the column (12 below the bar) for the rows.
QVBoxLayout *begin(QWidget *page, const QString &title);

// A value at a row's end, in the secondary colour.
QLabel *valueLabel(const QString &text = QString());

// Adds the warning and the button to the column and puts the body in the page's scroll area;
// they are named objectPrefix + "Warning" and objectPrefix + "Button". Returns the button.
ProcessButton *finish(QWidget *page, QVBoxLayout *column, const QString &objectPrefix, const QString &warning,
                      const QString &buttonText, std::function<void()> onPressed);

} // namespace BookDangerPage
