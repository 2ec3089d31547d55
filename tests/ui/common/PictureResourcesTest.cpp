/*
 * Checks that each listed picture accessor yields a lasting icon in single, double and triple
 * size.
 */
#include "app/pictures/PictureResources.h"
#include "common/Pictures.h"

#include <gtest/gtest.h>

namespace {

TEST(PictureResources, EveryPictureHasItsThreeScales)
{
    // The resources are registered before the first accessor call, which may need them to load its
    // picture.
    RegisterPictureResources();
    const struct {
        const char* name;
        const QIcon* (*accessor)();
    } pictures[] = {
        {"FileImgIcon", FileImgIcon},         {"FilePDFIcon", FilePDFIcon},
        {"FilePlainIcon", FilePlainIcon},     {"FileTXTIcon", FileTXTIcon},
        {"FileZIPIcon", FileZIPIcon},         {"FolderIcon", FolderIcon},
        {"FormStartupLogo", FormStartupLogo}, {"SettingsIcon", SettingsIcon},
    };
    for (const auto& p : pictures) {
        const QIcon* picture = p.accessor();
        ASSERT_NE(picture, nullptr) << p.name;
        // A second call must hand out the same icon object.
        EXPECT_EQ(p.accessor(), picture) << p.name;
        const QList<QSize> sizes = picture->availableSizes();
        // Stops here on a wrong count, because the lines below index up to 2.
        ASSERT_EQ(sizes.size(), 3) << p.name;
        EXPECT_EQ(sizes[1], sizes[0] * 2) << p.name;
        EXPECT_EQ(sizes[2], sizes[0] * 3) << p.name;
    }
}

} // namespace
