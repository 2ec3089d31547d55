#pragma once

#include <QString>

namespace Globals {

// The local path of the entry `name` directly inside `folder`, or "" when the name is not
// one plain path part or the joined path would not be a direct child of the folder (checked
// after cleaning). What the path names on disk is not looked at: callers decide about links.
QString LocalChildPath(const QString& folder, const QString& name);

// Whether the item exists on disk; a link counts as present even when it leads nowhere.
bool LocalPresent(const QString& path);

} // namespace Globals
