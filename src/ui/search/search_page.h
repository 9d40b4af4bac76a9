#pragma once

#include <QWidget>

// The bill search page. For now an app bar alone; its content comes with its own page.
class SearchPage : public QWidget
{
    Q_OBJECT
public:
    explicit SearchPage(QWidget *parent = nullptr);
};
