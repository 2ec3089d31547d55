/*
 * Translates property names into display captions through a fixed table: a name finds its text
 * key, the key's text is fetched, and the result is tidied. The list form calls the single form
 * for each name and folds equal captions into one. No caption is cached here, so each call looks
 * its text up again.
 */
#include "orders/OrderCaptions.h"

#include "texts/TextDictionary.h"
#include "texts/TextGlobals.h"

namespace OrderCaptions {

namespace {

struct CaptionRow {
    const char* propertyName;
    const char* key;
};

// Searched from the top with an exact, case-sensitive match. Several names may share one key,
// which is what makes the folding in the list form necessary.
constexpr CaptionRow kCaptionRows[] = {
    {"Name", "Label_TextName"},
    {"Info", "Label_TextInfo"},
    {"Quantity", "Label_TextQuantity"},
    {"Clipping", "Label_TextClipping"},
    {"Masking", "Label_TextMasking"},
    {"AlphaMask", "Label_TextAlphaMask"},
    {"ColorCorrection", "Label_TextColorCorrection"},
    {"Composing", "Label_TextComposing"},
    {"Vectorization", "Label_TextVectorizing"},
    // The express flag follows from the delivery date the user chose.
    {"Express", "Label_Delivery"},
    {"RequestedDeliver", "Label_Delivery"},
    {"ProductionRelease", "Label_Appointed"},
    {"ProductionReleaseBy", "Label_Appointed"},
    // A sighting moves the status the page shows.
    {"Sighted", "Label_OrderStatus"},
    {"SightedBy", "Label_OrderStatus"},
    {"NewFiles", "Label_NewFiles"},
    {"ProductionFinish", "Label_ProductionFinish"},
    {"ProductionFinishBy", "Label_ProductionFinish"},
    {"SellerChecked", "Label_JobChecked"},
    {"SellerCheckedBy", "Label_JobChecked"},
    {"Storno", "Label_Delete"},
    {"StornoBy", "Label_Delete"},
};

} // namespace

QString Of(const QString& propertyName)
{
    for (const CaptionRow& row : kCaptionRows) {
        if (propertyName != QLatin1String(row.propertyName))
            continue;
        // Trimming first exposes a colon that blanks follow; the second trim drops blanks that
        // stood before it, so "Name : " becomes "Name".
        QString caption = TextDictionary::ForDisplay(Globals::Text(row.key)).trimmed();
        if (caption.endsWith(QLatin1Char(':')))
            caption.chop(1);
        return caption.trimmed();
    }
    return propertyName;
}

QStringList Of(const QStringList& propertyNames)
{
    QStringList captions;
    for (const QString& name : propertyNames) {
        const QString caption = Of(name);
        // Compares captions, not names: "Express" and "RequestedDeliver" both use Label_Delivery
        // and give one entry, at the place of the first.
        if (!captions.contains(caption))
            captions.append(caption);
    }
    return captions;
}

} // namespace OrderCaptions
