#pragma once

#include "orders/OrderDoubts.h"

#include <QList>
#include <QString>

// The open doubts of orders kept in the user's profile beside the preferences, so that a new
// start settles what the last one left open: <preferences folder>/<B>/<B>.doubts, B as for the
// preferences file. Each entry names the service address and the user it belongs to; a program
// reads only the entries of its own, and writes the others back untouched. The file holds what
// the doubts sent and owe (values, the seller mail), never a password.
namespace OrderDoubtsFile {

// <preferences folder>/<B>/<B>.doubts; "" when there is no preferences folder.
QString DefaultPath();

struct Opened {
    QList<OrderDoubts::Doubt> doubts; // the scope's doubts the file held
    // The file could not be read: it was moved aside (to <name>.bad), or, where that failed, is
    // left as it is and not written this run.
    bool setAside = false;
};

// Reads the doubts of the service and user from the file and writes that scope from now on;
// the entries of every other scope (and those this program cannot read) are kept for the writes.
Opened Open(const QString& service, const QString& user, const QString& path = DefaultPath());
// Whether the file is open for that service and user.
bool IsOpen(const QString& service, const QString& user);
// Puts the scope's doubts into the file in place of those it held, beside the kept entries;
// atomically, on a file thread. Nothing before Open.
void Write(const QList<OrderDoubts::Doubt>& doubts);
// Forgets the scope: nothing is written until the next Open (tests, as a new program).
void Close();

} // namespace OrderDoubtsFile
