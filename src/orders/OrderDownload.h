#pragma once

#include "model/ModelTypes.h"

#include <QList>
#include <QString>

// The whole-order download: the order's finished images (its READY folder on the file
// store) into a new local folder "Number - Name" directly inside the folder the user gave.
namespace OrderDownload {

struct Prepared {
    bool run = false;          // false: stopped, nothing to hand to the transfer window
    QList<FileClassPtr> items; // the files to download, each with its local target
};

// Checks the base customer's file store path and the folder, then the server folder, and
// lists it whole (every sub-folder); only then replaces an existing local folder of the
// order's name (the user is asked; the old one goes to the trash, never deleted). Prepares
// the local folders and lists the files. Stops quietly for a missing path, folder or server
// folder; a folder that cannot be listed stops it with a message that names the folder,
// before anything on the disk has changed.
Prepared Prepare(const OrderPtr& order, const QString& folder);

} // namespace OrderDownload
