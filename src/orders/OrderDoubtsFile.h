#pragma once

#include "orders/OrderDoubts.h"

#include <QList>
#include <QString>
#include <functional>

// The open doubts of orders, kept in the user's profile beside the preferences:
// <preferences folder>/<B>/<B>.doubts.db, B as for the preferences file, an SQLite database. It is
// the one record for every program that runs on the profile: each change of it (a doubt kept,
// claimed, a part of it done, the doubt gone) is one transaction that reads the scope's entries
// again, lets the change alter them and writes back only the entries that differ, so that no
// program writes from a copy of its own and no entry of another program is touched. A read does
// not wait for another program's change (rollback journal: a reader is kept out only while a
// commit writes). The transactions run on a file thread while the caller waits with the windows
// alive and the input refused; that wait is not left at the program's end (DiskWait::RunToEnd):
// a change is short and bounded by kBusyTimeoutMs, and what was sent must be in the record.
//
// Each entry names the service address and the user it belongs to; a program reads only the
// entries of its own and leaves the others as they are. The record holds what the doubts sent and
// owe (values, the seller mail), never a password.
//
// A program that settles an entry claims it first with its mark; the mark counts only while that
// program runs (it holds <B>.doubts.<mark>.run locked; the system lets go of it when the program
// ends, however it ends).
//
// The earlier version's record (<B>.doubts, JSON) is taken over into the database at the first
// change (Open) and removed.
//
// Before a login opens the record (no record path), the doubts live in this program's memory
// only. A record that cannot be written is never replaced by memory: the change is not kept.
namespace OrderDoubtsFile {

// How long a change waits at most for another program's transaction on the record; it then ends
// as Failure::Busy.
constexpr int kBusyTimeoutMs = 2500;

// <preferences folder>/<B>/<B>.doubts.db; "" when there is no preferences folder.
QString DefaultPath();

// What the user is told once a run of the record: it could not be read and was set aside, it
// could not be read and stays as it is (nothing is written to it this run), or a change could not
// be written.
enum class Notice { None, SetAside, LeftAsItIs, NotWritten };

// Why a change was not kept (or a read not made).
enum class Failure {
    None,
    NotWritable, // the record cannot be written: read-only file or folder, full disk, ...
    Busy,        // another program held the record longer than kBusyTimeoutMs
    NotRead,     // the record could not be read
};

struct Opened {
    bool read = false;                // the record was read
    QList<OrderDoubts::Doubt> doubts; // the scope's doubts the record holds
    Notice notice = Notice::None;     // to be told, once a run
    QString detail;                   // for the notice: the file's path and the cause
};

// From now on the record of the service and user is the database at path (the doubts kept in
// memory until now are forgotten). Takes over the earlier version's JSON record beside it once
// and reads the scope; a record that cannot be read is set aside. Removes the mark files of
// programs that have ended.
Opened Open(const QString& service, const QString& user, const QString& path = DefaultPath());
// Whether the database is the record for that service and user.
bool IsOpen(const QString& service, const QString& user);
// Forgets the record and this program's mark: the next run (a test's new program) starts anew.
void Close();

struct Record {
    bool read = false;                // the record was read (false: nothing was changed)
    bool written = false;             // the change asked is kept (also: nothing was to be written)
    Failure failure = Failure::None;  // why not
    QList<OrderDoubts::Doubt> doubts; // the scope's doubts after the change (as read when not kept)
    Notice notice = Notice::None;     // to be told, once a run
    QString detail;                   // the file's path and the cause of a failure or notice
};
// Reads the scope's doubts as the record holds them now and lets change alter them; when it
// returns true, the entries that differ are written in the same transaction. A new doubt (an empty
// entry ID) gets its ID. When the change cannot be kept, nothing of it is (written false, failure
// says why). Waits for the disk with the windows alive, also while the program ends.
// probe: the transaction writes also where the change alters no entry (as Probe does).
Record Change(const std::function<bool(QList<OrderDoubts::Doubt>&)>& change, bool probe = false);
// The scope's doubts as the record holds them now, without waiting for another program's change
// (only for a commit being written): for callers that only look. written is false.
Record Read();
// Whether a change could be kept now: a transaction that writes and commits without changing an
// entry (another program's hold and a record that cannot be written show here, before a call
// leaves that the record may have to keep). written tells; failure and detail say why not.
Record Probe();

// This program's mark on the entries it claims.
QString Mark();
// Whether the program of that mark runs (this one does). The mark file of a program that has
// ended is removed.
bool Runs(const QString& mark);
// The file that the program of that mark holds locked while it runs (path: the record's).
QString MarkFile(const QString& path, const QString& mark);

} // namespace OrderDoubtsFile
