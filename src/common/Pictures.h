#pragma once

#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

// The program's own pictures. Each accessor loads its picture on first use from three PNG
// files ("<name>.png", "<name>@2x.png", "<name>@3x.png") and keeps it for the rest of the
// run; it returns null while no load has succeeded, and then tries again on the next call.
// The returned picture holds the three images, in that order, as its sizes for the scale
// factors 1, 2 and 3.
const QIcon* FileImgIcon();
const QIcon* FilePDFIcon();
const QIcon* FilePlainIcon();
const QIcon* FileTXTIcon();
const QIcon* FileZIPIcon();
const QIcon* FolderIcon();
const QIcon* FormStartupLogo();
const QIcon* SettingsIcon();

namespace Pictures {

// The file names of a picture in the order 1x, 2x, 3x.
QStringList FileNames(const QString& pictureName);

// Where the files are read from. By default ":/pictures", the resource that the widget
// layer compiles into the program (RegisterPictureResources in app/pictures).
QString Folder();
void SetFolder(const QString& folder);

// Reads the three files from Folder(); nullopt when any of them is missing or unreadable.
std::optional<QIcon> Load(const QStringList& fileNames);

// Draws the picture stretched over the rectangle from the image that suits the painter's
// scale factor; nothing for a missing picture.
void DrawStretched(QPainter& painter, const QIcon* picture, const QRectF& target);

} // namespace Pictures
