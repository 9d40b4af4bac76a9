#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The program's language: the message catalogue's table chosen from the system's preferred
// languages (Chinese for a system that prefers Chinese first, English otherwise), with Qt's own
// translations for the same language.
namespace AppLanguage {

// The system's preferred languages, first the most preferred (QLocale::uiLanguages()).
QStringList systemLanguages();
// Tests give the system's languages with this; an empty function goes back to the system's.
void setSystemLanguagesForTests(std::function<QStringList()> languages);

// Loads the catalogue's table for the system's languages and Qt's translations for it.
void loadSystemLanguage();

// Installs Qt's own translations (its file dialogs, standard buttons and the text fields'
// menus) for the locale of the catalogue, in place of any this function installed before. False,
// with a warning, when the system has none for it (Debian: qt6-translations-l10n).
bool installQtTranslations(const QString &localeName);

} // namespace AppLanguage

// Loads the system's language again when the system tells the application that its language
// changed (QEvent::LocaleChange) while the program runs. Pages opened afterwards show the new
// table's texts; pages already open keep the texts they were made with.
class LanguageWatcher : public QObject
{
    Q_OBJECT
public:
    explicit LanguageWatcher(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
