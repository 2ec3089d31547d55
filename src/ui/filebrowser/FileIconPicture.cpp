/*
 * Turns an icon kind into its picture; Plain, and a value outside the listed cases, falls out of
 * the switch to the plain file picture.
 */
#include "ui/filebrowser/FileIconPicture.h"

#include "common/Pictures.h"

const QIcon* FileIconPicture(FileIcon icon)
{
    switch (icon) {
    case FileIcon::Folder:
        return FolderIcon();
    case FileIcon::Zip:
        return FileZIPIcon();
    case FileIcon::Pdf:
        return FilePDFIcon();
    case FileIcon::Txt:
        return FileTXTIcon();
    case FileIcon::Img:
        return FileImgIcon();
    case FileIcon::Plain:
        break;
    }
    return FilePlainIcon();
}
