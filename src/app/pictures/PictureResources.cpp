/*
 * Registers the Qt resource collection named "pictures" with the resource system.
 */
#include "app/pictures/PictureResources.h"

#include <QtGlobal>

void RegisterPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}
