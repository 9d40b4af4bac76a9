/*
 * Declares the options once, in the constructor, and turns the arguments into a plain request.
 * main calls asksForTextOnly on the raw arguments first, to choose the kind of application object,
 * and then process on that object. process returns only for a normal run: help, version or a bad
 * argument end the program inside it.
 */
#include "app/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

CommandLine::CommandLine()
    : m_quitAfterFirstFrame(QStringLiteral("quit-after-first-frame"),
                            QStringLiteral("Quit once the home page has first been painted (after the login of "
                                           "--login when given; the exit code is then 1 when it failed).")),
      m_login(QStringLiteral("login"),
              QStringLiteral("Log in as <account> (e-mail address or phone number) once the window is up, with "
                             "the password taken from the environment variable %1 and never from the command "
                             "line. For scripted runs; not used when a user is logged in already.")
                  .arg(QString::fromLatin1(kLoginPasswordVariable)),
              QStringLiteral("account")),
      m_verbose(QStringLiteral("verbose"),
                QStringLiteral("Also print the debug and information messages; by default only warnings and errors "
                               "are printed (QT_LOGGING_RULES, when set, decides instead)."))
{
    // The parser knows nothing of these variables, and main reads the first two by literal name,
    // so renaming one there means changing this text too.
    m_parser.setApplicationDescription(
        QStringLiteral("Pennora: personal bookkeeping (bills, accounts, books, budgets, statistics).\n"
                       "\n"
                       "Environment:\n"
                       "  PENNORA_DATA_DIR        the folder of the database\n"
                       "  PENNORA_SETTINGS_FILE   an INI file used as the settings store\n"
                       "  %1  the password of --login")
            .arg(QString::fromLatin1(kLoginPasswordVariable)));
    // asksForTextOnly lists the spellings of the help and version options by hand; keep the two in
    // step.
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_quitAfterFirstFrame);
    m_parser.addOption(m_login);
    m_parser.addOption(m_verbose);
}

// Compares the raw strings because no application object exists yet. Options end at "--", so
// "--verbose -h" gives true and "-- -h" gives false.
bool CommandLine::asksForTextOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        for (const char *text : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(arg, text) == 0)
                return true;
        }
    }
    return false;
}

CommandLineRequest CommandLine::process(const QCoreApplication &app)
{
    m_parser.process(app);
    if (const QStringList extra = m_parser.positionalArguments(); !extra.isEmpty()) {
        // The section after the last slash is the program's name: "/usr/bin/pennora" prints as
        // "pennora".
        std::fprintf(stderr, "%s: unknown argument '%s' (see --help)\n",
                     qPrintable(QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1)),
                     qPrintable(extra.first()));
        std::exit(1);
    }
    CommandLineRequest request;
    request.quitAfterFirstFrame = m_parser.isSet(m_quitAfterFirstFrame);
    // An absent option and a blank account both end up empty, which main takes as no login.
    request.loginAccount = m_parser.value(m_login).trimmed();
    request.verbose = m_parser.isSet(m_verbose);
    return request;
}
