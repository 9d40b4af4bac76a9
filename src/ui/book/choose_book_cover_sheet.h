#pragma once

#include "ui/widget/abs_list_sheet.h"

#include <functional>

class PNGridView;

// The cover pictures a book can take, as a grid of two columns in the shape of the home
// page's header: a tile for a picture of the user's own (only with onCustomImage), the plain
// cover ("-") and the server's pictures. The stored list shows first; the server is asked when
// nothing is stored or the last load is over a day old. The callback gets the cover text and
// closes the sheet. The custom tile first shows the upload tips; their acknowledge closes the
// tips and this sheet, then runs onCustomImage.
class ChooseBookCoverSheet : public AbsListSheetState<QString>
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshIntervalMs = 24LL * 60 * 60 * 1000;
    static inline const QString kCoversKey = QStringLiteral("book_covers");
    static inline const QString kPlainCover = QStringLiteral("-");

    explicit ChooseBookCoverSheet(std::function<void(const QString &)> callback,
                                  std::function<void()> onCustomImage = {}, QWidget *parent = nullptr);

    PNGridView *grid() const { return m_grid; }
    // The custom tile's picture: the sample cover of the resource host.
    static QString customSampleUrl();

protected:
    QCoro::Task<std::optional<QList<QString>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<QString>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<QString> localRows) override;
    QWidget *buildItem(const QString &cover, int index) override;
    QWidget *buildListWidget() override;
    void placeRows(const QList<QWidget *> &rows) override;

private:
    QWidget *_buildEmptyCover();
    QWidget *_buildCustomItem();
    void chooseCustom();

    std::function<void(const QString &)> m_callback;
    std::function<void()> m_onCustomImage;
    PNGridView *m_grid = nullptr;
    QList<QWidget *> m_fixedTiles; // the custom and plain tiles shown now
};
