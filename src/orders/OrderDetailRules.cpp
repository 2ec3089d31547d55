/*
 * Holds rules for an order's detail view as functions that touch no widget. A status word becomes
 * a state number, and the state table tells which controls are enabled, shown, focused or reloaded
 * in that state. Separate helpers bring entered text into its kept form and pick out the fields
 * whose value differs from the stored one.
 */
#include "orders/OrderDetailRules.h"

#include "common/ServiceText.h"
#include "orders/SellerMail.h"

#include <QTextDocument>

#include <algorithm>

namespace OrderDetailRules {

// Case is ignored, so "FINISH" matches "Finish". A word without a rule, such as STORNO, or "n/a"
// on a persisted order, leaves the state at current.
qint64 StateForStatusWord(const QString& statusWord, bool isPersistend, qint64 current)
{
    const auto is = [&](const char* word) {
        return statusWord.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    using S = Globals::OrderDetailStatus;
    if (is("NEW"))
        return Number(isPersistend ? S::NewSaved : S::NewUnsaved);
    // A new order from a template that names no creator yet is still a new order.
    if (is("n/a") && !isPersistend)
        return Number(S::NewUnsaved);
    if (is("InProcess"))
        return Number(S::InProcess);
    if (is("READY") || is("PROOFED"))
        return Number(S::Ready);
    if (is("PARTIAL"))
        return Number(S::Partial);
    if (is("Finish"))
        return Number(S::Finished);
    return current;
}

// State 2 and anything outside 1 to 8 appear in no row of the table.
bool HasStateTable(qint64 state)
{
    return state == 1 || (state >= 3 && state <= 8);
}

// Built on the first call and shared afterwards. A control may stand in several rows, one for each
// setting: efName is both shown and focused in states 1 and 3.
const QList<StateRow>& StateTable()
{
    using S = Setting;
    static const QList<StateRow> table = {
        {{"pbBack"}, S::Enabled, {4, 5, 6, 7, 8}},
        {{"pbSave"}, S::Enabled, {1, 3}},
        {{"pbCancel"}, S::Enabled, {1, 3}},
        {{"pbOrder"}, S::Enabled, {4}},
        {{"pbProductionFinish"}, S::Enabled, {6}},
        {{"pbChange"}, S::Enabled, {4}},
        {{"bbOrder"}, S::Visible, {4}},
        {{"bbProductionFinish"}, S::Visible, {6}},
        {{"stNameValue", "stInfoValue", "stCountValue"}, S::Visible, {4, 5, 6, 7, 8}},
        {{"efName", "efInfo", "efCount"}, S::Visible, {1, 3}},
        {{"cbClipping", "cbMasking", "cbAlphaMask", "cbColorCorrection", "cbComposing", "cbVectorizing"},
         S::Enabled,
         {1, 3}},
        {{"stOrderDateValue"}, S::Visible, {5, 6, 7, 8}},
        {{"stDeliverDateValue"}, S::Visible, {4, 5, 6, 7, 8}},
        {{"stStatusValue"}, S::Visible, {1, 3, 4, 5, 7, 8}},
        {{"efName"}, S::Focus, {1, 3}},
        {{"FileBrowserPanel1"}, S::Reload, {4, 6, 8}},
    };
    return table;
}

bool IsOn(const StateRow& row, qint64 state)
{
    return row.on.contains(state);
}

// Only Enabled rows count, so a control listed just as Visible gives false. For "pbSave" state 3
// gives true and state 4 false.
bool Enables(qint64 state, const QString& control)
{
    const QList<StateRow>& table = StateTable();
    return std::any_of(table.cbegin(), table.cend(), [&](const StateRow& row) {
        return row.setting == Setting::Enabled && row.controls.contains(control) && IsOn(row, state);
    });
}

// Line ends are removed without a blank in their place: "a\r\nb" becomes "ab".
QString WithoutLineEnds(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

QString NameAsTyped(const QString& text)
{
    return SellerMail::MailValue(ServiceText::Carriable(text));
}

QString InfoAsTyped(const QString& text)
{
    return ServiceText::Carriable(text);
}

QString CleanOrderName(const QString& text)
{
    QString out = WithoutLineEnds(text.trimmed());
    // Cutting comes last, so outer blanks and line ends don't use up the limit.
    if (out.size() > kNameLimit)
        out.truncate(kNameLimit);
    return out;
}

// Keeps the order of the input and carries the edited value; an empty result means nothing
// differs. The comparison is exact, so a difference in case or blanks counts as a change.
QList<FieldUpdate> ChangedFields(const QList<FieldValue>& fields)
{
    QList<FieldUpdate> out;
    for (const FieldValue& f : fields)
        if (f.stored != f.edited)
            out.append({f.propertyName, f.edited});
    return out;
}

// A document normalises text, for example "\r\n" to "\n" and non-breaking spaces to plain ones.
// Comparing a stored text in this form with the field's content keeps such differences from
// looking like an edit.
QString AsInfoFieldShowsIt(const QString& text)
{
    // The very conversion of the field's document.
    QTextDocument document;
    document.setPlainText(text);
    return document.toPlainText();
}

} // namespace OrderDetailRules
