#pragma once

#include "core/bean/asset.h"
#include "core/bean/book.h"
#include "core/bean/import_pack.h"
#include "ui/base/base_state.h"
#include "ui/widget/abs_list_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ProcessButton;
class QVBoxLayout;

// The source chooser of the import page: the server's sources in its order, asked at every
// opening (nothing is kept on the device); a failed request leaves the list empty. Each row
// shows the source's icon and name; a tap hands the source to the callback, which closes the
// sheet.
class ImportPlatformListSheet : public AbsListSheetState<ImportPlatform>
{
    Q_OBJECT
public:
    ImportPlatformListSheet(const QString &title, std::function<void(const ImportPlatform &)> onChoose,
                            QWidget *parent = nullptr);

protected:
    QCoro::Task<std::optional<QList<ImportPlatform>>> loadFromDB() override;
    QCoro::Task<std::optional<QList<ImportPlatform>>> loadFromAPI() override;
    QCoro::Task<bool> needRefresh(QList<ImportPlatform> localRows) override;
    QWidget *buildItem(const ImportPlatform &row, int index) override;

private:
    std::function<void(const ImportPlatform &)> m_onChoose;
};

// The import page: the user picks a bill file (of the kinds the server reads: CSV, Excel, QIF
// or OFX) of another tool or a bank, its source, the book and, for the two payment services and
// the statement files, an account to link; the file goes to the object store under an upload
// token, the server reads it and the preview page opens with the pack it found. When the server
// finds that a file's dates read both as month/day and as day/month, the page asks which,
// showing the first bills read each way, and has the file read again that way. The page also
// leads to the import guide and to the past imports. None of its choices outlives it.
class ImportPage : public QWidget, public BaseState
{
    Q_OBJECT
public:
    // The sources whose bills can be linked to an account of the user's own.
    static constexpr qint64 kAlipaySource = 66;
    static constexpr qint64 kWeChatSource = 102;
    // Statement files of other bookkeeping programs and of banks: their bills go to the
    // account the file names, else to the one linked here (any of the user's accounts).
    static constexpr qint64 kQifSource = 3;
    static constexpr qint64 kOfxSource = 4;
    static bool isStatementSource(qint64 sourceId) { return sourceId == kQifSource || sourceId == kOfxSource; }
    // The file kinds offered by the picker: those the server's sources read, each once, in the
    // sources' order.
    static QStringList fileExtensions(const QList<ImportPlatform> &sources);
    // The one source that reads files of the path's ending (".qif", ".ofx"…, in any case); none
    // when no source or several name it (a ".csv" of any bank or app).
    static std::optional<ImportPlatform> sourceForFile(const QList<ImportPlatform> &sources, const QString &path);
    // The account sub-type offered for linking the source's bills (-1: any account); none for
    // other sources.
    static std::optional<int> linkSubType(qint64 sourceId);
    static QString guideUrl();

    explicit ImportPage(QWidget *parent = nullptr);
    ~ImportPage() override;

    const QString &chosenFile() const { return m_file; }
    bool isUploading() const { return m_uploading; }
    const std::optional<ImportPlatform> &chosenSource() const { return m_source; }
    const std::optional<Asset> &linkedAccount() const { return m_account; }
    const std::optional<Book> &chosenBook() const { return m_book; }
    // The categories of a statement's bills that come without one (0 spending, 1 income).
    const QString &defaultCategory(int type) const { return m_defaultCategory[type == 1 ? 1 : 0]; }
    int bookCount() const { return m_bookCount; }
    bool accountsOn() const { return m_accountsOn; }

    // The rows by object name ("importGuideRow", "importRecordRow", "importFileRow",
    // "importSourceRow", "importBookRow", "importAccountRow", "importSpendCateRow",
    // "importIncomeCateRow", "importNote"), or null when the
    // page does not show it.
    QWidget *row(const char *name) const;
    // The value a choice row shows.
    QString rowValue(const char *name) const;
    ProcessButton *startButton() const { return m_startButton; }

    QCoro::Task<> _chooseFile();
    void _chooseSource();
    void _chooseBook();
    void _loadBindAccount(int subType);
    void _chooseDefaultCategory(int type);
    QCoro::Task<> _uploadFile();
    void _showRepeatTips();
    // The question of a file whose dates read both ways: the first bills of each reading; a
    // choice reads the uploaded file again in that order.
    void _askDateOrder(const QString &key, const QString &file, qint64 sourceId, const ImportPack &question);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildRows();
    void onImportFailed();
    // The object-store key of the uploaded file; none when the upload failed.
    QCoro::Task<std::optional<QString>> _uploadFileInner(QString token, QString file);
    QCoro::Task<> _waitImportResult(QString key, QString file, qint64 sourceId, QString dateOrder = QString());
    void endUploading();

    QVBoxLayout *m_rowsBox = nullptr;
    QPointer<QWidget> m_rows;
    ProcessButton *m_startButton = nullptr;

    QString m_file;
    bool m_uploading = false;
    std::optional<ImportPlatform> m_source;
    std::optional<Asset> m_account;
    std::optional<Book> m_book;
    int m_bookCount = -1;
    bool m_accountsOn = false;
    QString m_defaultCategory[2];
};
