/*
 * Builds a child path that is returned only if it still lies directly in its folder, and tests
 * presence on disk.
 */
#include "common/LocalChildPath.h"

#include "common/PathComponent.h"
#include "common/ServerNameValidator.h"

#include <QDir>
#include <QFileInfo>

namespace Globals {

QString LocalChildPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !IsPathComponent(name) || !ServerNameValidator::IsPlainComponent(name))
        return {};
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString joined = QDir::cleanPath(base + QLatin1Char('/') + name);
    const QFileInfo child(joined);
    // Parent and last part must both come out of the join unchanged, or cleaning has moved the
    // path.
    if (QDir::cleanPath(child.absolutePath()) != base || child.fileName() != name)
        return {};
    return joined;
}

bool LocalPresent(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // exists() follows a link, so a dangling one needs the second test.
    return info.exists() || info.isSymLink();
}

} // namespace Globals
