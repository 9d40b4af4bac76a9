#pragma once

#include <QDateTime>
#include <QString>

// Process-wide values: the start time, the device id, the API host and the WeChat id.
class Configs
{
public:
    // Records the start time once.
    static void init();
    // Wall-clock time of the start; invalid before init().
    static QDateTime startTime();

    // The device id: the stored "local_device_id", or a new UUID stored there. Cached for the run.
    static QString getDeviceID();
    // The device id when getDeviceID has already been asked in this run, else a null text.
    static QString cachedDeviceId();

    // Base address of every server call, always ending with "/": the server the user chose
    // (ServerAddress), else the host learnt from the build's server, else the build's address.
    static QString getAPIHost();
    // Accepts an "https://" host, or an "http://" host on the loopback interface (127.0.0.1,
    // ::1, localhost), after trimming; anything else leaves the host unchanged. Returns whether
    // the host was taken.
    static bool updateAPIHost(const QString &host);
    // A built-in address under the build's own API host (the pictures a local build takes from
    // its local server) on the API host in use instead, so that a server on another address is
    // the one asked; any other address as it is.
    static QString builtInAddress(const QString &address);

    // Forgets the API host learnt and kept (another server was chosen): the next call asks
    // again.
    static void forgetApiHost();

    static QString getWeChatAppID();

    static void resetForTests();
};
