#pragma once

#include "common/Globals.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the order detail page decides without widgets: which panel state an order opens in,
// what each state shows and enables, how an edited name is cleaned and what a change sends.
namespace OrderDetailRules {

// A panel state (Globals::OrderDetailStatus) as the number the file browser compares.
constexpr qint64 Number(Globals::OrderDetailStatus state)
{
    return static_cast<qint64>(state);
}

// The state an order with this status word opens in (case ignored); an order only in the
// client without a status word is new; `current` for a word outside the table.
qint64 StateForStatusWord(const QString& statusWord, bool isPersistend, qint64 current);

// Whether a state has a row set in the table below (0 has none: the controls stay as they are).
bool HasStateTable(qint64 state);

enum class Setting { Enabled, Visible, Focus, Reload };

// One row of the state table: the named controls take the setting in the listed states and
// lose it in every other state that has a table.
struct StateRow {
    QStringList controls;
    Setting setting;
    QList<qint64> on;
};
const QList<StateRow>& StateTable();
bool IsOn(const StateRow& row, qint64 state);
// Whether the state's table enables the named control.
bool Enables(qint64 state, const QString& control);

// The name as a save keeps it: trimmed, line ends removed, at most 250 characters.
QString CleanOrderName(const QString& text);
constexpr int kNameLimit = 250;

// Removes carriage returns and line feeds (what the name field does as text arrives).
QString WithoutLineEnds(const QString& text);

// What the name fields take of a typed or pasted text: the characters that the service
// carries and that the seller mail shows on its one line (no line ends, tabs or other
// control characters but DEL), so the order, the screen and the mail name the job alike.
QString NameAsTyped(const QString& text);
// What the info fields take: every character that the service carries.
QString InfoAsTyped(const QString& text);

// A text as the info field shows it (the field turns CR and CR LF into its own line ends):
// what the user can change of it.
QString AsInfoFieldShowsIt(const QString& text);

// One value of the form against the order's stored value.
struct FieldValue {
    QString propertyName; // sent as
    QString stored;       // the order's value as text ("t"/"f" for a flag)
    QString edited;       // the form's value as text
};
struct FieldUpdate {
    QString propertyName;
    QString value;
    bool operator==(const FieldUpdate&) const = default;
};
// The updates a change sends, in the order given: every field whose edited text differs
// from the stored one, letter case included.
QList<FieldUpdate> ChangedFields(const QList<FieldValue>& fields);

// Caption colours (0xRRGGBB) of the form: normal and error, light and dark.
constexpr unsigned kNormalLight = 0x000000;
constexpr unsigned kNormalDark = 0xFFFFFF;
constexpr unsigned kErrorLight = 0xAF180F;
constexpr unsigned kErrorDark = 0xFC5153;

} // namespace OrderDetailRules
