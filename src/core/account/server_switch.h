#pragma once

#include <QString>

// Makes the server at the address (ServerAddress::normalize) the one this installation talks
// to, or the build's own for its address or an empty text. Only while nobody is logged in (the
// login page offers it): the calls under way end, the API host learnt from the old server is
// forgotten, and the next use of the database opens the chosen server's own file. False, with
// nothing changed, while someone is logged in or for an address not allowed.
bool switchServer(const QString &address);

// Points what the program sends files to at the current server: the object store's upload
// address under the build's server moves onto the chosen one, and its connections take the
// certificates the user trusted. Leaves a store the tests put in place as it is. Called at the
// start and by switchServer.
void applyServerChoice();
