#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

class QSvgRenderer;

// The program's own line icons, drawn in one colour.
namespace PNIcons {
QIcon back();
QIcon close();
QIcon refresh();
QIcon check();
QIcon arrowRight();
QIcon arrowDown();
QIcon add();
QIcon visibilityOff();
QIcon help();
QIcon moreVert();
QIcon moreHoriz();
QIcon checkCircle();
// Corners of a box around a tick: select every row.
QIcon selectAll();
// Two ticks: finish with everything chosen.
QIcon doneAll();
// Two people: a shared book's members.
QIcon people();
QIcon sort();
// Three bars on a base line: a category's statistics.
QIcon statistics();
// Three lines: the handle a row of a reorderable list is dragged by.
QIcon dragHandle();
QIcon search();
// A flag on its pole: a bill's flags.
QIcon flag();
// A gear: the settings of a card.
QIcon settings();
// An image asset of the program by its path ("assets/guide/no_data.svg").
QIcon asset(const QString &path);
// The resource path of an asset path: ":/assets/…".
QString assetResource(const QString &path);
} // namespace PNIcons

// The image drawn at the size (device pixels), keeping its aspect ratio; in the colour when
// it is valid, keeping only the image's shape.
QImage tintImage(const QImage &source, const QSize &size, const QColor &color);
// The icon in the colour at a logical size for a device pixel ratio.
QPixmap tintedPixmap(const QIcon &icon, const QSize &logicalSize, qreal dpr, const QColor &color);

// An icon drawn at a fixed size in a colour asked for at every paint (no colour function:
// the icon's own colours).
class PNIconView : public QWidget
{
    Q_OBJECT
public:
    PNIconView(const QIcon &icon, int size, std::function<QColor()> color = {}, QWidget *parent = nullptr);
    const QIcon &icon() const { return m_icon; }
    void setIcon(const QIcon &icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    std::function<QColor()> m_color;
};

// An SVG picture (from the program's assets or from bytes) fitted into the widget, centred,
// keeping its aspect ratio. Shows nothing for data that is not a readable SVG.
class SvgPicture : public QWidget
{
    Q_OBJECT
public:
    // The asset path is "assets/…". A size with a zero side keeps that side free (the
    // picture's aspect ratio decides it).
    static SvgPicture *asset(const QString &path, QSize size, QWidget *parent = nullptr);

    explicit SvgPicture(QSize size, QWidget *parent = nullptr);
    ~SvgPicture() override;

    bool load(const QByteArray &data);
    bool isValid() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applySize();

    QSize m_size;
    std::unique_ptr<QSvgRenderer> m_renderer;
};
