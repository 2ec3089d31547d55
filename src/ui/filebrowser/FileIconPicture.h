#pragma once

#include "model/FileClass.h"

#include <QIcon>

// The picture of a tree row's icon kind; nullptr while the picture cannot be loaded.
const QIcon* FileIconPicture(FileIcon icon);
