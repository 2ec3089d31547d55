#pragma once

#include "orders/OrderDoubts.h"

#include <QList>
#include <QString>
#include <functional>

// The open doubts of orders, kept in the user's profile beside the preferences:
// <preferences folder>/<B>/<B>.doubts, B as for the preferences file. That file is the one record
// for every program that runs on the profile: each change of it (a doubt kept, claimed, a part of
// it done, the doubt gone) reads the file again under its lock (<file>.lock), changes what it read
// and writes the whole back before the lock is let go, so that no program writes from a copy of its
// own and no entry of another program is dropped. The reading and writing run on a file thread
// while the caller waits with the windows alive (DiskWait).
//
// Each entry names the service address and the user it belongs to; a program reads only the
// entries of its own, and writes the others back as they were. The file holds what the doubts
// sent and owe (values, the seller mail), never a password.
//
// A program that settles an entry claims it first with its mark; the mark counts only while that
// program runs (it holds <file>.<mark>.run locked; the system lets go of it when the program ends,
// however it ends).
//
// Before a login opens the record, and where the file cannot be written, the doubts live in this
// program's memory only.
namespace OrderDoubtsFile {

// <preferences folder>/<B>/<B>.doubts; "" when there is no preferences folder.
QString DefaultPath();

// What the user is told once of the file: it could not be read and was set aside, it could not
// be read and stays as it is (not written this run), or a change could not be written.
enum class Notice { None, SetAside, LeftAsItIs, NotWritten };

struct Opened {
    QList<OrderDoubts::Doubt> doubts; // the scope's doubts the file holds
    Notice notice = Notice::None;
};

// From now on the record of the service and user is the file at path (the doubts kept in memory
// until now are forgotten). Reads it once: a file that cannot be read is set aside.
Opened Open(const QString& service, const QString& user, const QString& path = DefaultPath());
// Whether the file is the record for that service and user.
bool IsOpen(const QString& service, const QString& user);
// Forgets the record and this program's mark: the next run (a test's new program) starts anew.
void Close();

struct Record {
    bool read = false;                // the record was read (false: nothing was changed)
    QList<OrderDoubts::Doubt> doubts; // the scope's doubts after the change
    Notice notice = Notice::None;     // to be told, once a run
};
// Reads the scope's doubts as the record holds them now and lets change alter them; when it
// returns true, the record is written with the change beside every other entry. A new doubt
// (an empty entry ID) gets its ID. Waits for the file with the windows alive.
Record Change(const std::function<bool(QList<OrderDoubts::Doubt>&)>& change);

// This program's mark on the entries it claims.
QString Mark();
// Whether the program of that mark runs (this one does).
bool Runs(const QString& mark);
// The file that the program of that mark holds locked while it runs.
QString MarkFile(const QString& path, const QString& mark);

} // namespace OrderDoubtsFile
