/*
 * Checks the loading, keeping and drawing of pictures that come as three PNG files, one per scale.
 * WritePicture puts such files into a temporary folder, which the fixture makes the picture folder
 * before each test. FileZIPIcon and Pictures::Load then read from there, and DrawStretched paints
 * the result onto a canvas whose pixels are checked.
 */
#include "common/Pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes the three files of a picture, each filled with one colour, 10 px per scale step.
void WritePicture(const QString& folder, const QString& name, QColor colour = Qt::red)
{
    const QStringList files = Pictures::FileNames(name);
    for (int i = 0; i < files.size(); ++i) {
        // The sizes are 10x5, 20x10 and 30x15, so each scale can be told apart by its size.
        QImage image(10 * (i + 1), 5 * (i + 1), QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(folder).filePath(files[i]), "PNG"));
    }
}

class PicturesTest : public ::testing::Test {
  protected:
    void SetUp() override { Pictures::SetFolder(dir.path()); }
    // The folder is a global setting, so it goes back to the Qt resources before dir is deleted.
    void TearDown() override { Pictures::SetFolder(QStringLiteral(":/pictures")); }
    QTemporaryDir dir;
};

TEST_F(PicturesTest, FileNamesFollowTheScaleRule)
{
    EXPECT_EQ(Pictures::FileNames("FolderIcon"),
              (QStringList{"FolderIcon.png", "FolderIcon@2x.png", "FolderIcon@3x.png"}));
}

TEST_F(PicturesTest, FailedLoadIsNotKeptAndALoadedPictureIsReadOnce)
{
    // Has to come before the files are written: it shows that a failed load is tried again later.
    EXPECT_EQ(FileZIPIcon(), nullptr);

    WritePicture(dir.path(), "FileZIPIcon");
    const QIcon* first = FileZIPIcon();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->availableSizes(), (QList<QSize>{QSize(10, 5), QSize(20, 10), QSize(30, 15)}));

    // The files are not read again: the stored picture survives their removal.
    for (const QString& name : Pictures::FileNames("FileZIPIcon"))
        ASSERT_TRUE(QFile::remove(dir.filePath(name)));
    EXPECT_EQ(FileZIPIcon(), first);
}

TEST_F(PicturesTest, OneMissingScaleGivesNoPicture)
{
    WritePicture(dir.path(), "Partial");
    QFile::remove(dir.filePath("Partial@3x.png"));
    EXPECT_FALSE(Pictures::Load(Pictures::FileNames("Partial")).has_value());
    // Opening for writing creates the file with no content, so it exists but can't be decoded.
    QFile(dir.filePath("Partial@3x.png")).open(QIODevice::WriteOnly); // empty, unreadable
    EXPECT_FALSE(Pictures::Load(Pictures::FileNames("Partial")).has_value());
}

TEST_F(PicturesTest, DrawStretchedFillsTheTargetAndSkipsAMissingPicture)
{
    WritePicture(dir.path(), "Blue", Qt::blue);
    const auto picture = Pictures::Load(Pictures::FileNames("Blue"));
    ASSERT_TRUE(picture.has_value());

    QImage canvas(64, 40, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read and before the next painter
        // opens on the same image.
        QPainter painter(&canvas);
        Pictures::DrawStretched(painter, nullptr, QRectF(0, 0, 64, 40));
    }
    EXPECT_EQ(canvas.pixelColor(32, 20), QColor(Qt::white));
    {
        QPainter painter(&canvas);
        // The picture is 2:1 but the target 56x32. Kept in proportion it would be 28 high and
        // leave white rows, so blue at both (5, 5) and (58, 34) shows that it is stretched.
        Pictures::DrawStretched(painter, &*picture, QRectF(4, 4, 56, 32));
    }
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(58, 34), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(1, 1), QColor(Qt::white));
}

} // namespace
