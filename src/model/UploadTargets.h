#pragma once

#include "common/CallOutcome.h"
#include "common/FailureMessage.h"
#include "model/ModelTypes.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The server paths that the files of one upload go to, over the upload's list. Different local
// names can become one server name ("a.jpg", "a.jpg " and "a.jpg.", or "Ł.jpg" and "Ś.jpg"
// through the file store's code page, and "A.jpg" and "a.jpg" on a store that ignores case): a
// later file then finds its path taken, as a file already on the server would be.
class UploadTargets {
  public:
    // Takes the paths of what the list holds already.
    explicit UploadTargets(QList<FileClassPtr>& list);

    // The earlier file of the upload that goes to serverPath, or none.
    FileClassPtr TakenBy(const QString& serverPath) const;
    // Appends the file to the list.
    void Add(const FileClassPtr& file);
    // Takes the file out of the list: a later one replaces it.
    void Remove(const FileClassPtr& file);
    // A check of the upload failed: the list is emptied and takes nothing more, so that
    // nothing is sent on a guess.
    void Stop();
    bool Stopped() const { return mStopped; }

    // How a failed check ended, for a caller that tells it itself in its own words (a new job's
    // upload, which must say what became of the job): the check then keeps it here instead of
    // telling it.
    struct Failure {
        CallOutcome outcome;
        FailureMessage::Step step = FailureMessage::Step::UploadCheck;
        QString name; // the item checked
    };
    void KeepFailure() { mKeepFailure = true; }
    bool KeepsFailure() const { return mKeepFailure; }
    // Stops the upload and keeps the failure; the first one counts.
    void Stop(const Failure& failure);
    const std::optional<Failure>& Failed() const { return mFailure; }

  private:
    static QString Key(const QString& serverPath);

    QList<FileClassPtr>& mList;
    QHash<QString, FileClassPtr> mByPath;
    bool mStopped = false;
    bool mKeepFailure = false;
    std::optional<Failure> mFailure;
};
