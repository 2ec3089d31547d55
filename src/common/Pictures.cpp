/*
 * Loads the program's pictures from a settable folder, keeps them, and draws them at a fitting
 * resolution. Each accessor at the end owns one stored icon and goes through Cached, which calls
 * Load with the three names from FileNames. Since a loaded icon is kept, SetFolder affects only
 * pictures that have not been loaded yet. QPixmap needs the GUI application, so no accessor may
 * run before that exists.
 */
#include "common/Pictures.h"

#include <QDir>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <memory>

namespace Pictures {

namespace {

QString& FolderSetting()
{
    static QString folder = QStringLiteral(":/pictures");
    return folder;
}

} // namespace

QStringList FileNames(const QString& pictureName)
{
    return {pictureName + QStringLiteral(".png"), pictureName + QStringLiteral("@2x.png"),
            pictureName + QStringLiteral("@3x.png")};
}

QString Folder()
{
    return FolderSetting();
}

void SetFolder(const QString& folder)
{
    FolderSetting() = folder;
}

std::optional<QIcon> Load(const QStringList& fileNames)
{
    const QDir folder(Folder());
    QIcon icon;
    for (const QString& name : fileNames) {
        // All or nothing: one unreadable image discards those already added, so an icon never
        // lacks a scale.
        QImage image(folder.filePath(name));
        if (image.isNull())
            return std::nullopt;
        // The icon chooses among its sizes by pixels; the "@2x" name must not shrink them.
        image.setDevicePixelRatio(1.0);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

void DrawStretched(QPainter& painter, const QIcon* picture, const QRectF& target)
{
    if (!picture || picture->isNull() || target.isEmpty())
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal wanted = target.width() * scale;
    const QList<QSize> sizes = picture->availableSizes();
    if (sizes.isEmpty())
        return;
    // Takes the first image at least as wide as the device pixels needed, else the last. With
    // widths 16, 32 and 48, a target 20 wide at scale 1.5 needs 30 and gets 32; one needing 60
    // gets 48. This relies on the sizes running from small to large, as the 1x, 2x, 3x load order
    // gives them.
    QSize best = sizes.last();
    for (const QSize& size : sizes) {
        if (size.width() >= wanted) {
            best = size;
            break;
        }
    }
    // Ratio 1.0 asks for exactly these pixels; the painter's scale is already part of the choice.
    QPixmap pixmap = picture->pixmap(best, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

} // namespace Pictures

namespace {

// One stored picture per accessor; only a successful load is kept.
const QIcon* Cached(std::unique_ptr<QIcon>& slot, const char* name)
{
    if (!slot) {
        if (auto loaded = Pictures::Load(Pictures::FileNames(QLatin1String(name))))
            slot = std::make_unique<QIcon>(std::move(*loaded));
    }
    return slot.get();
}

} // namespace

// The accessor's name is also the file name: FolderIcon reads "FolderIcon.png" and its two larger
// forms, so renaming one means renaming its files.
#define VANTOREL_PICTURE(NAME)                                                                               \
    const QIcon* NAME()                                                                                      \
    {                                                                                                        \
        static std::unique_ptr<QIcon> stored;                                                                \
        return Cached(stored, #NAME);                                                                        \
    }

VANTOREL_PICTURE(FileImgIcon)
VANTOREL_PICTURE(FilePDFIcon)
VANTOREL_PICTURE(FilePlainIcon)
VANTOREL_PICTURE(FileTXTIcon)
VANTOREL_PICTURE(FileZIPIcon)
VANTOREL_PICTURE(FolderIcon)
VANTOREL_PICTURE(FormStartupLogo)
VANTOREL_PICTURE(SettingsIcon)

#undef VANTOREL_PICTURE
