#include "settings/ProfileOLD.h"
#include "settings/SharedProfileOLD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FileSizeLimit.h"
#include "support/LockedEntry.h"
#include "support/PrivateHome.h"

namespace {

class LegacyProfile : public ::testing::Test {
  protected:
    void WriteFile(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray FileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString path() const { return dir.path() + "/Vantorel.xml"; }

    QTemporaryDir dir;
};

TEST_F(LegacyProfile, ValuesRoundTripThroughTheFile)
{
    {
        ProfileOLD profile(dir.path());
        profile.SetValue("General", "Name", QString("Anna <&> \"Müller\""));
        profile.SetValue("General", "Spaces", "  two  ");
        profile.SetValue("General", "Flag", true);
        profile.SetValue("Window", "Off", false);
        profile.SetValue("Window", "Ratio", 1.25);
        profile.SetValue("Window", "Big", -12345678.5);
        profile.SetValue("Window", "Empty", "");
        profile.Save();
    }
    ProfileOLD profile(dir.path());
    EXPECT_TRUE(profile.HasSection("General"));
    EXPECT_TRUE(profile.HasSection("window"));
    EXPECT_EQ(profile.GetValue("General", "Name", "x"), "Anna <&> \"Müller\"");
    EXPECT_EQ(profile.GetValue("General", "Spaces", "x"), "  two  ");
    EXPECT_TRUE(profile.GetValue("general", "FLAG", false));
    EXPECT_FALSE(profile.GetValue("Window", "Off", true));
    EXPECT_DOUBLE_EQ(profile.GetValue("Window", "Ratio", 0.0), 1.25);
    EXPECT_DOUBLE_EQ(profile.GetValue("Window", "Big", 0.0), -12345678.5);
    // An empty text gives the default in the text and number forms.
    EXPECT_EQ(profile.GetValue("Window", "Empty", "fallback"), "fallback");
    EXPECT_DOUBLE_EQ(profile.GetValue("Window", "Empty", 7.5), 7.5);
    ASSERT_EQ(profile.Sections().size(), 2);
    EXPECT_EQ(profile.Sections()[0].Name, "General");
    ASSERT_EQ(profile.GetEntries("Window")->size(), 4);
    EXPECT_EQ(profile.GetEntries("Window")->at(3).Name, "Empty");
}

TEST_F(LegacyProfile, FileHasTheExpectedShape)
{
    {
        ProfileOLD profile(dir.path());
        profile.SetValue("S", "k", "v");
        profile.SetValue("S", "e", "");
    }
    const QByteArray bytes = FileBytes();
    EXPECT_TRUE(bytes.contains("<profile>")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("<section name=\"S\">"));
    EXPECT_TRUE(bytes.contains("<entry name=\"k\">v</entry>"));
    EXPECT_TRUE(bytes.contains("encoding=\"UTF-8\""));
}

TEST_F(LegacyProfile, MissingFileGivesAnEmptyProfileAndTheFirstSaveCreatesIt)
{
    ProfileOLD profile(dir.path());
    EXPECT_FALSE(profile.HasSection("General"));
    EXPECT_EQ(profile.GetValue("General", "k", "d"), "d");
    EXPECT_TRUE(profile.GetValue("General", "k", true));
    EXPECT_DOUBLE_EQ(profile.GetValue("General", "k", 2.5), 2.5);
    EXPECT_TRUE(profile.GetEntries("General")->isEmpty());
    EXPECT_TRUE(profile.GetEntries("")->isEmpty());
    profile.Save();
    EXPECT_TRUE(QFile::exists(path()));
}

TEST_F(LegacyProfile, BooleanTextsOtherThanTrueOrFalseGiveTheDefault)
{
    WriteFile(R"(<?xml version="1.0"?><profile><section name="B">)"
              R"(<entry name="a">TRUE</entry><entry name="b">false</entry><entry name="c">yes</entry>)"
              R"(<entry name="d">1</entry><entry name="n">abc</entry></section></profile>)");
    ProfileOLD profile(dir.path());
    EXPECT_TRUE(profile.GetValue("B", "a", false));
    EXPECT_FALSE(profile.GetValue("B", "b", true));
    EXPECT_TRUE(profile.GetValue("B", "c", true));
    EXPECT_FALSE(profile.GetValue("B", "c", false));
    EXPECT_FALSE(profile.GetValue("B", "d", false));
    EXPECT_DOUBLE_EQ(profile.GetValue("B", "n", 3.0), 3.0);
}

TEST_F(LegacyProfile, WrongRootReadsAsEmptyAndTheNextSaveReplacesIt)
{
    WriteFile(R"(<settings><section name="A"><entry name="k">v</entry></section></settings>)");
    ProfileOLD profile(dir.path());
    EXPECT_FALSE(profile.HasSection("A"));
    profile.SetValue("Mine", "k", "v");
    profile.Save();
    ProfileOLD reread(dir.path());
    EXPECT_FALSE(reread.HasSection("A"));
    EXPECT_EQ(reread.GetValue("Mine", "k", ""), "v");
}

// A damaged profile is never written back smaller: it is kept aside for the user and
// the profile starts empty, like the preferences store.
TEST_F(LegacyProfile, DamagedFileIsKeptAsideAndNeverWrittenBackSmaller)
{
    const QByteArray whole = R"(<profile><section name="A"><entry name="k">v</entry></section>)"
                             R"(<section name="B"><entry name="k">w</entry></section></profile>)";
    const std::pair<const char*, QByteArray> cases[] = {
        {"cut short inside the second section", whole.left(whole.indexOf("</entry></section></profile>"))},
        {"cut short after the first section", whole.left(whole.indexOf("<section name=\"B\""))},
        {"a stray tag in the middle",
         QByteArray(whole).replace("</section><section", "</section></x><section")},
        {"no XML at all", "\x01\x02 binary"},
        {"a mismatched end tag", QByteArray(whole).replace("</profile>", "</profil>")},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        WriteFile(bytes);
        {
            ProfileOLD profile(dir.path());
            EXPECT_FALSE(profile.HasSection("A"));
            EXPECT_TRUE(profile.Sections().isEmpty());
            profile.SetValue("C", "k", "new");
        }
        QFile aside(path() + ".bad");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        ProfileOLD reread(dir.path());
        EXPECT_EQ(reread.Sections().size(), 1);
        EXPECT_EQ(reread.GetValue("C", "k", ""), "new");
    }
}

TEST_F(LegacyProfile, ASecondDamagedFileDoesNotReplaceTheFirstRescue)
{
    WriteFile("<profile><section name=\"A\">first");
    ProfileOLD(dir.path()).Save();
    WriteFile("<profile><section name=\"A\">second");
    ProfileOLD(dir.path()).Save();
    QFile first(path() + ".bad");
    QFile second(path() + ".bad.1");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "<profile><section name=\"A\">first");
    EXPECT_EQ(second.readAll(), "<profile><section name=\"A\">second");
}

TEST_F(LegacyProfile, DamagedFileThatCannotBeMovedIsNotOverwritten)
{
    const QByteArray damaged = "<profile><section name=\"A\"><entry name=\"k\">v</entry>";
    WriteFile(damaged);
    {
        LockedEntry locked(dir.path());
        if (!locked.Ready())
            GTEST_SKIP() << "cannot lock a folder here";
        ProfileOLD profile(dir.path());
        profile.SetValue("C", "k", "new");
        EXPECT_FALSE(profile.Save());
    }
    EXPECT_EQ(FileBytes(), damaged);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vantorel.xml"});
}

TEST_F(LegacyProfile, NewSectionsGoAfterTheSectionsReadAndNamesIgnoreCase)
{
    WriteFile(R"(<profile><section name="General"><entry name="Key">1</entry></section>)"
              R"(<section name="Other"></section></profile>)");
    ProfileOLD profile(dir.path());
    profile.SetValue("general", "KEY", "2");
    profile.SetValue("New", "k", "v");
    ASSERT_EQ(profile.Sections().size(), 3);
    EXPECT_EQ(profile.Sections()[2].Name, "New");
    ASSERT_EQ(profile.GetEntries("GENERAL")->size(), 1);
    EXPECT_EQ(profile.GetValue("General", "key", ""), "2");
}

TEST_F(LegacyProfile, TwoSectionsOfOneNameFromAHandEditedFile)
{
    WriteFile(
        R"(<profile><section name="S"><entry name="a">first</entry></section>)"
        R"(<section name="s"><entry name="a">second</entry><entry name="b">only2</entry></section></profile>)");
    ProfileOLD profile(dir.path());
    EXPECT_EQ(profile.GetValue("S", "a", ""), "first");
    EXPECT_EQ(profile.GetValue("S", "b", ""), "only2");
    profile.SetValue("S", "new", "n");
    EXPECT_EQ(profile.GetEntries("S")->size(), 2);
    EXPECT_EQ(profile.Sections()[1].entries->size(), 3);
    profile.SetValue("S", "a", "both");
    EXPECT_EQ(profile.Sections()[0].entries->at(0).Value, "both");
    EXPECT_EQ(profile.Sections()[1].entries->at(0).Value, "both");
}

TEST_F(LegacyProfile, LiveEntriesAndDeleteSection)
{
    ProfileOLD profile(dir.path());
    profile.SetValue("A", "k", "v");
    profile.SetValue("B", "k", "w");
    const ProfileOLD::EntryList entries = profile.GetEntries("a");
    (*entries)[0].Value = "changed";
    entries->append(ProfileOLD::Entry{"added", "x"});
    profile.DeleteSection("");
    profile.DeleteSection("b");
    profile.Save();

    ProfileOLD reread(dir.path());
    EXPECT_EQ(reread.GetValue("A", "k", ""), "changed");
    EXPECT_EQ(reread.GetValue("A", "added", ""), "x");
    EXPECT_FALSE(reread.HasSection("B"));
}

TEST_F(LegacyProfile, ResetDeletesTheFileAfterEveryWrite)
{
    auto profile = std::make_unique<ProfileOLD>(dir.path());
    profile->SetValue("A", "k", "v");
    profile->Save();
    ASSERT_TRUE(QFile::exists(path()));
    profile->Reset();
    EXPECT_TRUE(QFile::exists(path())) << "Reset alone writes nothing";
    profile->Save();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(profile->GetValue("A", "k", ""), "v");
    profile->Save();
    EXPECT_FALSE(QFile::exists(path()));
    profile.reset(); // destruction writes and deletes too
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary left";
}

TEST_F(LegacyProfile, DestructionSaves)
{
    {
        ProfileOLD profile(dir.path());
        profile.SetValue("A", "k", "v");
    }
    EXPECT_EQ(ProfileOLD(dir.path()).GetValue("A", "k", ""), "v");
}

#ifdef Q_OS_LINUX
// The old file is replaced only by a complete new one.
TEST_F(LegacyProfile, FailedWriteLeavesTheOldFile)
{
    WriteFile(R"(<profile><section name="A"><entry name="k">old</entry></section></profile>)");
    const QByteArray before = FileBytes();
    ProfileOLD profile(dir.path());
    profile.SetValue("A", "k", QString(4096, 'n'));

    {
        FileSizeLimit limit(512);
        ASSERT_TRUE(limit.Active());
        EXPECT_FALSE(profile.Save());
    }

    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vantorel.xml"});
    EXPECT_TRUE(profile.Save());
    EXPECT_EQ(ProfileOLD(dir.path()).GetValue("A", "k", ""), QString(4096, 'n'));
}
#endif

TEST_F(LegacyProfile, AFolderInPlaceOfTheFileIsLeftAlone)
{
    QDir().mkpath(path());
    ProfileOLD profile(dir.path());
    profile.SetValue("A", "k", "v");
    profile.Save();
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST(LegacyProfileShared, OneProfileInTheReverseDomainFolder)
{
    PrivateHome home;
    SetSharedProfileOLD(nullptr);

    const QString folder = PreferenceFolder();
    EXPECT_TRUE(folder.startsWith(home.path()));
    EXPECT_TRUE(folder.endsWith("/com.orvenwald.vantorel"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ProfileOLD& first = SharedProfileOLD();
    EXPECT_EQ(&SharedProfileOLD(), &first);
    first.SetValue("A", "k", "v");
    first.Save();
    EXPECT_TRUE(QFile::exists(folder + "/Vantorel.xml"));

    SetSharedProfileOLD(nullptr);
}

} // namespace
