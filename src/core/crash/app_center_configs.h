#pragma once

#include <QString>

#include <optional>

// The crash-report service's settings of this build.
class AppCenterConfigs
{
public:
    // The app secret of the running platform (Android, iOS, Windows, macOS; a setting of the
    // build), "not-support" on any other. Read once per run.
    static QString getApiToken();
    // The service's log address; empty when the build names none.
    static QString logAddress();

    // Tests: a secret in place of the build's (none: the build's again).
    static void setApiTokenForTests(std::optional<QString> token);
    static void resetForTests();
};
