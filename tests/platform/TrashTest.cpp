#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kUid = QString::number(::getuid());

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool MakeDir(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Someone else's folder; false where this user may not give a folder away.
bool GiveAway(const QString& path)
{
    return ::chown(QFile::encodeName(path).constData(), ::getuid() + 4242, ::getgid()) == 0;
}

// The trash of another volume, on a folder standing for its top: the administrator's shared
// .Trash holds a folder per user; without it each user has a .Trash-<uid>. A folder some other
// user made in either place would let that user read what is set aside, so it is not used.
TEST(VolumeTrash, OnlyTheUsersOwnFolderUnderTheRulesOfTheVolume)
{
    const struct {
        const char* name;
        std::function<bool(const QString& top)> prepare;
        QString expected; // relative to the top, empty for none
        bool needsOtherOwner;
    } cases[] = {
        {"nothing there yet", [](const QString&) { return true; }, ".Trash-" + kUid, false},
        {"shared sticky .Trash", [](const QString& top) { return MakeDir(top + "/.Trash", 01777); },
         ".Trash/" + kUid, false},
        {"shared .Trash without the sticky bit",
         [](const QString& top) { return MakeDir(top + "/.Trash", 0777); }, ".Trash-" + kUid, false},
        {"shared .Trash as a link",
         [](const QString& top) {
             return MakeDir(top + "/sticky", 01777) && QFile::link(top + "/sticky", top + "/.Trash");
         },
         ".Trash-" + kUid, false},
        {"user's folder in .Trash made by someone else",
         [](const QString& top) {
             return MakeDir(top + "/.Trash", 01777) && MakeDir(top + "/.Trash/" + kUid, 0777) &&
                    GiveAway(top + "/.Trash/" + kUid);
         },
         ".Trash-" + kUid, true},
        {".Trash-<uid> made by someone else",
         [](const QString& top) {
             return MakeDir(top + "/.Trash-" + kUid, 0777) && GiveAway(top + "/.Trash-" + kUid);
         },
         QString(), true},
        {"own .Trash-<uid> whose files folder is someone else's",
         [](const QString& top) {
             return MakeDir(top + "/.Trash-" + kUid, 0700) &&
                    MakeDir(top + "/.Trash-" + kUid + "/files", 0777) &&
                    GiveAway(top + "/.Trash-" + kUid + "/files");
         },
         QString(), true},
    };
    for (const auto& c : cases) {
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        const bool prepared = c.prepare(top.path());
        if (!prepared && c.needsOtherOwner) {
            std::cout << "[ SKIPPED  ] " << c.name << ": this user cannot give a folder away\n";
            continue;
        }
        ASSERT_TRUE(prepared) << c.name;
        const QString folder = Trash::VolumeTrashFolder(top.path());
        EXPECT_EQ(folder.toStdString(),
                  c.expected.isEmpty() ? "" : (top.path() + "/" + c.expected).toStdString())
            << c.name;
        if (folder.isEmpty())
            continue;
        EXPECT_EQ(ModeOf(folder) & 07777, mode_t(0700)) << c.name;
        EXPECT_TRUE(QFileInfo(folder + "/files").isDir()) << c.name;
        EXPECT_TRUE(QFileInfo(folder + "/info").isDir()) << c.name;
    }
}

} // namespace
