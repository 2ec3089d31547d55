#pragma once

#include "platform/Seam.h"

#include <QString>

// Moves the user's files and folders to the desktop's trash instead of deleting them.
// Tests install a fake to see what was set aside and to make the move fail.
class Trash : public Seam<Trash> {
  public:
    virtual ~Trash() = default;

    // Moves the item (a link is moved as the link, never followed) to the trash; true only
    // when the item has left its place.
    virtual bool MoveToTrash(const QString& path) = 0;

    // Used while no other is installed: the freedesktop.org trash of the item's volume
    // (the home trash, or the volume's own trash folder).
    static Trash& Default();

    // The trash folder of the volume mounted at topdir, made when missing: $topdir/.Trash/$uid
    // when the administrator made .Trash (a sticky folder, no link), else $topdir/.Trash-$uid;
    // each only when it is this user's own folder. Empty when neither can be used.
    static QString VolumeTrashFolder(const QString& topdir);
};
