#pragma once

#include "core/bean/bill.h"
#include "core/bean/book.h"
#include "core/bean/filter/assets_filter.h"
#include "core/bean/filter/date_filter.h"
#include "core/bean/filter/types_filter.h"
#include "ui/base/base_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ProcessButton;
class QVBoxLayout;

// The export page: the bills of one book, narrowed by a date range, bill types and one account,
// fetched from the server page by page and written into a CSV file, which the user then opens
// (desktops: the file chosen in the save dialog) or shares (phones and tablets: a file in the
// export folder). The page shows its title alone
// until it has counted the user's books (250 ms after it starts). Once a file is written the
// page shows the result row in place of the start button until it is closed; the row also
// tells how many null characters the file left out of the texts, when it left out any.
class ExportPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    static constexpr int kReadyDelayMs = 250;
    // A new export is refused for this long after one that fetched bills.
    static constexpr qint64 kRefuseMs = 10000;
    // The pause between two page requests.
    static constexpr int kPagePauseMicroseconds = 400;

    explicit ExportPage(QWidget *parent = nullptr);
    ~ExportPage() override;

    // The address of the export guide (also behind the garbled-text link).
    static QString guideUrl();
    // The result file's path as the result row shows it: the full path on desktops, without the
    // shared storage's root on Android, the file name alone on iOS.
    static QString displayPath(const QString &path);

    bool isReady() const { return m_ready; }
    bool isExporting() const { return m_exporting; }
    bool hasSeveralBooks() const { return m_severalBooks; }
    const std::optional<Book> &chosenBook() const { return m_book; }
    const std::shared_ptr<DateFilter> &dateFilter() const { return m_dateFilter; }
    const std::shared_ptr<TypesFilter> &typesFilter() const { return m_typesFilter; }
    const std::shared_ptr<AssetsFilter> &assetsFilter() const { return m_assetsFilter; }
    // The written file (null before one was written) and the number of bills in it.
    const QString &resultFilePath() const { return m_resultFilePath; }
    int resultCount() const { return m_resultCount; }
    // The null characters the written file left out of the bills' texts.
    qsizetype resultDroppedNulls() const { return m_resultDroppedNulls; }

    // The rows by object name ("exportGuideRow", "exportBookRow", "exportDateRow",
    // "exportTypeRow", "exportAssetRow", "exportResultRow", "exportMistranslateLink"), or null
    // when the page does not show it.
    QWidget *row(const char *name) const;
    // The value a choice row shows.
    QString rowValue(const char *name) const;
    // The start button; null while the result row stands in its place.
    ProcessButton *startButton() const { return m_startButton; }

    // What the rows and the button do.
    void _chooseBook();
    void _chooseDate();
    void _chooseTypes();
    void _chooseAsset();
    QCoro::Task<> _startExport();
    void _startShareFile();

    // The value texts of the choice rows.
    QString _getExportDateName() const;
    QString _getExportTypeName() const;
    QString _getAssetsName() const;

    // The file an export writes: on desktops the one the user chooses with the save dialog,
    // which proposes the export folder (Downloads) and the dated name; elsewhere the dated file
    // in the export folder. None when the user closed the dialog or the platform has no export
    // folder.
    QCoro::Task<std::optional<QString>> chooseTarget();
    // Writes the bills into the file; its path, or none when writing failed (no file is left
    // then). The null characters left out of the texts are counted when a count is given.
    static std::optional<QString> saveData(const QList<Bill> &bills, const QString &file,
                                           qsizetype *droppedNulls = nullptr);

protected:
    void onStateStarted() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void becomeReady();
    void buildFullPage();
    void rebuildRows();
    void rebuildBottom();
    void _onExportFinished(int count, qsizetype droppedNulls = 0);

    QVBoxLayout *m_layout;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_fullPage = nullptr;
    QVBoxLayout *m_rowsBox = nullptr;
    QVBoxLayout *m_bottomBox = nullptr;
    QPointer<QWidget> m_rows;
    QPointer<QWidget> m_bottom;
    ProcessButton *m_startButton = nullptr;

    bool m_ready = false;
    bool m_severalBooks = false;
    bool m_exporting = false;
    bool m_hasMore = true;
    int m_pageIndex = 0;
    qint64 m_lastExportMs = 0;
    QString m_resultFilePath;
    int m_resultCount = 0;
    qsizetype m_resultDroppedNulls = 0;
    std::optional<Book> m_book;
    std::shared_ptr<DateFilter> m_dateFilter;
    std::shared_ptr<TypesFilter> m_typesFilter;
    std::shared_ptr<AssetsFilter> m_assetsFilter;
};
