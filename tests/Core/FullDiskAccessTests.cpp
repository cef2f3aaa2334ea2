/*
 * Checks the answer of FullDiskAccess::isGranted() against a table of folder states, and also the
 * probed paths and the opening of the settings page. Each table row builds its two folders under
 * the test home, asks once, and then deletes the Library folder so that the next row starts from
 * nothing. The table runs twice, once for each way of making a folder unlistable, with the same
 * expected answers.
 */
#include "Core/FullDiskAccess.h"

#include "support/TempHome.h"
#include "support/Unprivileged.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelvora;

namespace {

enum class Probe { Listable, Unlistable, Absent };
// How an unlistable probe is made: a plain file where the folder should be, or a folder of mode 000 (which
// stops only an unprivileged user).
enum class Unlistable { PlainFile, ModeZeroFolder };

struct ProbeCase {
    const char* name;
    Probe safari;
    Probe tcc;
    bool granted;
};

// One listable folder is enough for a grant, whatever the other is. With none listable, a folder
// that is there but cannot be listed means no grant. Two absent folders prove nothing and count as
// granted.
constexpr ProbeCase probeCases[] = {
    {"both listable", Probe::Listable, Probe::Listable, true},
    {"first unlistable, second listable", Probe::Unlistable, Probe::Listable, true},
    {"first listable, second unlistable", Probe::Listable, Probe::Unlistable, true},
    {"first unlistable, second absent", Probe::Unlistable, Probe::Absent, false},
    {"first absent, second unlistable", Probe::Absent, Probe::Unlistable, false},
    {"both unlistable", Probe::Unlistable, Probe::Unlistable, false},
    {"neither exists", Probe::Absent, Probe::Absent, true},
};

class FullDiskAccessProbe : public test::TempHome {
protected:
    void make(const QString& relative, Probe probe, Unlistable how)
    {
        switch (probe) {
        case Probe::Absent:
            return;
        case Probe::Listable:
            writeFile(relative + "/Bookmarks.plist");
            return;
        case Probe::Unlistable:
            if (how == Unlistable::PlainFile) {
                writeFile(relative);
                return;
            }
            writeFile(relative + "/inside");
            ASSERT_EQ(::chmod(QFile::encodeName(path(relative)).constData(), 0), 0);
            // Remembered so that clear() can open the folder again; the path is added after the
            // chmod has succeeded.
            m_locked << path(relative);
            return;
        }
    }

    void clear()
    {
        // A folder of mode 000 cannot be emptied by an unprivileged user, so the modes must come
        // back before the removal. Otherwise the next row would meet this row's folders.
        for (const QString& locked : std::as_const(m_locked))
            ::chmod(QFile::encodeName(locked).constData(), 0755);
        m_locked.clear();
        ASSERT_TRUE(QDir(path("Library")).removeRecursively());
    }

    void runTable(Unlistable how)
    {
        for (const ProbeCase& c : probeCases) {
            SCOPED_TRACE(c.name);
            make("Library/Safari", c.safari, how);
            make("Library/Application Support/com.apple.TCC", c.tcc, how);
            EXPECT_EQ(FullDiskAccess::isGranted(), c.granted);
            clear();
        }
    }

    QStringList m_locked;
};

TEST_F(FullDiskAccessProbe, ProbesTheTwoProtectedFoldersUnderHome)
{
    EXPECT_EQ(
        FullDiskAccess::probeFolders(),
        (QStringList{home() + "/Library/Safari", home() + "/Library/Application Support/com.apple.TCC"}));
}

TEST_F(FullDiskAccessProbe, PlainFileAtAProbePathCountsAsUnreadable)
{
    runTable(Unlistable::PlainFile);
}

TEST_F(FullDiskAccessProbe, FolderWithoutPermissionCountsAsUnreadable)
{
    KELVORA_RUN_UNPRIVILEGED();
    runTable(Unlistable::ModeZeroFolder);
}

TEST(FullDiskAccessSettings, OpensTheFullDiskAccessListThroughTheInstalledOpener)
{
    EXPECT_EQ(FullDiskAccess::settingsUrl().toString(),
              "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles");
    FullDiskAccess::openSettings(); // nothing installed: opens nothing, and does not fail
    QList<QUrl> opened;
    FullDiskAccess::setUrlOpener([&](const QUrl& url) { opened << url; });
    FullDiskAccess::openSettings();
    // The opener holds a reference to the local list, so it has to be taken out before the test
    // returns.
    FullDiskAccess::setUrlOpener({});
    EXPECT_EQ(opened, QList<QUrl>{FullDiskAccess::settingsUrl()});
}

} // namespace
