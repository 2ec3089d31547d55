#pragma once

#include <QFileInfo>
#include <QList>
#include <QtGlobal>

// The job-wizard file queue of the application object: the main window's job-wizard
// timer takes every entry and then empties it.
class JobWizzardFiles {
  public:
    // The application's one queue.
    static JobWizzardFiles& Queue()
    {
        static JobWizzardFiles queue;
        return queue;
    }

    // The queue itself, not a copy.
    QList<QFileInfo>& GetJobWizzardFiles() { return mJobWizzardFiles; }
    void ResetJobWizzardFiles() { mJobWizzardFiles.clear(); }

    // The largest file size in bytes that the program names.
    static constexpr qint64 GetMAXFILESIZE() { return 950000000; }

  private:
    QList<QFileInfo> mJobWizzardFiles;
};
