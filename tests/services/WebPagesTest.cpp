/*
 * Checks that both page builders put an identifier into the address only when it has the exact
 * shape of a GUID, and that they give an empty URL for anything else.
 */
#include "services/WebPages.h"
#include "model/ModelConstants.h"

#include <gtest/gtest.h>

namespace {

TEST(WebPages, PagesAreBuiltOnlyFromIdentifiers)
{
    // Upper and lower case are mixed, and the expected addresses repeat the text unchanged, so a
    // builder that normalises the case fails here.
    const QString id = QStringLiteral("5E0A3C7D-9b14-4f62-a8d1-3c27f4b90e58");
    EXPECT_EQ(WebPages::SellerOrderPage(id).toString(),
              QStringLiteral("https://jobs.orvenwald.com/Seller.aspx?orderID=") + id);
    EXPECT_EQ(WebPages::CustomerBillsPage(id).toString(),
              QStringLiteral("https://jobs.orvenwald.com/CustomerBills.aspx?UserID=") + id);

    // Near misses: braces, added text, a g among the hex digits, and a final line feed, which a
    // pattern ending in $ can let through.
    for (const char* bad :
         {"", "x", "{5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e58}", "5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e58&admin=1",
          "5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e5g", "5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e58\n",
          "../5e0a3c7d-9b14-4f62-a8d1-3c27f4b90e5"}) {
        EXPECT_FALSE(ModelConstants::IsGuidText(QString::fromLatin1(bad))) << bad;
        EXPECT_TRUE(WebPages::SellerOrderPage(QString::fromLatin1(bad)).isEmpty()) << bad;
        EXPECT_TRUE(WebPages::CustomerBillsPage(QString::fromLatin1(bad)).isEmpty()) << bad;
    }
}

} // namespace
