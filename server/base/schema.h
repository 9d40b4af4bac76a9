#pragma once

#include <QStringList>

// The schema as a list of upgrade steps; the database's user_version counts the steps done.
// A change of the schema appends a step (statements separated by ";"); a step never changes
// once it has landed, since data folders of earlier runs have already run it.
namespace Schema {
QStringList steps();
}
