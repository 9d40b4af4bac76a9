#pragma once

#include <QString>

#include <QCoroTask>

// Whether the address is an http or https address with a host: the only kind the program
// hands to the system browser.
bool isWebAddress(const QString &address);

// Opens the address in the system browser. Unless beautyUrl is false the platform parameter
// is added first (PackageUtils::beautyWebUrl). Gives false for an address that is not an
// http or https address, or that the system did not take.
QCoro::Task<bool> openUrl(QString address, bool beautyUrl = true);
