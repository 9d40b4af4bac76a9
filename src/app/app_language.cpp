/*
 * Chooses a locale from the system's languages, loads the message table for it and then installs
 * Qt's translator for the locale that was loaded. The same path runs again whenever the watcher
 * sees the application's locale change. The translator in use is kept in a function-local static,
 * so each call replaces the one before it.
 */
#include "app/app_language.h"

#include "core/i18n/s.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace {
std::function<QStringList()> &languagesForTests()
{
    static std::function<QStringList()> languages;
    return languages;
}
} // namespace

QStringList AppLanguage::systemLanguages()
{
    // An empty std::function tests false, which is how a test's override is switched off.
    if (languagesForTests())
        return languagesForTests()();
    return QLocale::system().uiLanguages();
}

void AppLanguage::setSystemLanguagesForTests(std::function<QStringList()> languages)
{
    languagesForTests() = std::move(languages);
}

void AppLanguage::loadSystemLanguage()
{
    S::load(S::chooseLocale(systemLanguages()));
    installQtTranslations(S::currentLocaleName());
}

bool AppLanguage::installQtTranslations(const QString &localeName)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(localeName), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning().noquote() << "=========no Qt translations for" << localeName << "in" << folder
                             << "- Qt's own dialogs speak English";
        // The earlier translator is already gone and the unique_ptr frees the new one, so after a
        // failure none from here stays installed.
        return false;
    }
    installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
    return true;
}

LanguageWatcher::LanguageWatcher(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool LanguageWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of other objects too; without the check
    // on watched, each widget's own LocaleChange would load everything again.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        AppLanguage::loadSystemLanguage();
    return QObject::eventFilter(watched, event);
}
