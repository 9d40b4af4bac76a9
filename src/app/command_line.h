#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

class QCoreApplication;

// What the command line asks of a run.
struct CommandLineRequest
{
    // End the program once the home page has first been painted (after the scripted login when
    // one is asked for); the exit code is 1 when that login failed.
    bool quitAfterFirstFrame = false;
    // The account of the scripted login (--login); empty for none.
    QString loginAccount;
    // Print the debug and information messages too (--verbose); by default only warnings and
    // errors reach the terminal.
    bool verbose = false;
};

// The program's command line: --help, --version, --quit-after-first-frame, --login and --verbose, with
// the environment variables a run reads named in the help text.
class CommandLine
{
public:
    // The environment variable that holds the password of --login. A password on the command
    // line would be visible to every user of the machine.
    static inline const char *const kLoginPasswordVariable = "PENNORA_LOGIN_PASSWORD";

    CommandLine();

    // True when the arguments ask for the help or the version text: those are printed without
    // a window, so they work where no display is.
    static bool asksForTextOnly(int argc, char **argv);

    // Reads the application's arguments. Prints the help or the version text, or what is wrong
    // with the arguments, and ends the process as QCommandLineParser::process does.
    CommandLineRequest process(const QCoreApplication &app);

    QString helpText() const { return m_parser.helpText(); }

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_quitAfterFirstFrame;
    QCommandLineOption m_login;
    QCommandLineOption m_verbose;
};
