#include "platform/Trash.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool Present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

class DesktopTrash final : public Trash {
  public:
    bool MoveToTrash(const QString& path) override
    {
        if (path.isEmpty() || !Present(path))
            return false;
        // Qt writes the freedesktop.org trash (files/ and info/*.trashinfo) by renaming the
        // item, so a link goes as the link.
        QString where;
        if (!QFile::moveToTrash(path, &where))
            return false;
        return !Present(path);
    }
};

} // namespace

Trash& Trash::Default()
{
    static DesktopTrash trash;
    return trash;
}
