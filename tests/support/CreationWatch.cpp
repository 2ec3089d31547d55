/*
 * Records the permission bits each file in a folder had at its first open. The constructor sets up
 * a fanotify group and a stop pipe and starts a thread; there Listen() notes the mode of an opened
 * file and only then lets the open go on. FirstOpenMode() reads the same hash under the mutex. The
 * destructor stops the thread through the pipe before it closes the descriptors.
 */
#include "support/CreationWatch.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt::test {

CreationWatch::CreationWatch(const QString& folder)
{
    mFanotify = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE);
    if (mFanotify < 0)
        return;
    if (::pipe2(mStop, O_CLOEXEC) != 0 ||
        ::fanotify_mark(mFanotify, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                        QFile::encodeName(folder).constData()) != 0) {
        ::close(mFanotify);
        // A negative descriptor is what Active() reports as not watching; pipe ends already made
        // are left for the destructor.
        mFanotify = -1;
        return;
    }
    mListener = std::thread([this] { Listen(); });
}

CreationWatch::~CreationWatch()
{
    if (mListener.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(mStop[1], &stop, 1);
        mListener.join();
    }
    // Closing the group lets any open it still holds go on.
    for (int fd : {mFanotify, mStop[0], mStop[1]})
        if (fd >= 0)
            ::close(fd);
}

mode_t CreationWatch::FirstOpenMode(const QString& fileName) const
{
    const QMutexLocker lock(&mMutex);
    return mModes.value(fileName, 0);
}

void CreationWatch::Listen()
{
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{mFanotify, POLLIN, 0}, {mStop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        const ssize_t length = ::read(mFanotify, buffer, sizeof buffer);
        if (length <= 0)
            continue;
        auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
        for (ssize_t left = length; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
            if (event->fd < 0)
                continue;
            struct stat st {};
            char path[4096] = {};
            const QByteArray link = "/proc/self/fd/" + QByteArray::number(event->fd);
            if (::fstat(event->fd, &st) == 0 && ::readlink(link.constData(), path, sizeof path - 1) > 0) {
                const QString name = QFileInfo(QFile::decodeName(path)).fileName();
                const QMutexLocker lock(&mMutex);
                // Later opens don't overwrite the first; the mask drops the file type, so 0100600
                // is kept as 0600.
                if (!mModes.contains(name))
                    mModes.insert(name, st.st_mode & 07777);
            }
            // The answer is owed even when the mode couldn't be read, or the opening process would
            // stay blocked.
            if (event->mask & FAN_OPEN_PERM) {
                const fanotify_response allow{event->fd, FAN_ALLOW};
                [[maybe_unused]] const ssize_t written = ::write(mFanotify, &allow, sizeof allow);
            }
            ::close(event->fd);
        }
    }
}

} // namespace vt::test
