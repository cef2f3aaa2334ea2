/*
 * Runs the view model for a device's media files against a fake afcclient and checks its phase,
 * status message, ticks and the tool commands it causes. A load moves the phase from Loading to
 * Loaded or Failed; a delete or export then works on the ticked files of that listing, and a
 * delete lists again afterwards. The fixture keeps the fake tools and fake device contents that
 * the tests alter to cause failures and delays. Since work ends asynchronously, the tests wait on
 * the returned future before they check results, and check beforehand what must change during the
 * call itself.
 */
#include "UI/Device/IOSMediaViewModel.h"

#include "fixtures/FakeAfcClient.h"
#include "fixtures/FakeTools.h"
#include "Platform/Paths.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::test;
using Phase = IOSMediaViewModel::Phase;

namespace {

// The device that files added straight to m_afc belong to; files of kOther are added through
// m_afc.device().
const QString kUdid = QStringLiteral("00008110-001A2B3C4D5E801E");
const QString kOther = QStringLiteral("00008030-000E5D1A3C28802E");

// ASSERT_TRUE leaves just this helper, so after a timeout the failure is recorded but the calling
// test goes on.
void settle(const QFuture<void>& task)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isFinished(); }, 30'000));
    // The future can be finished while events posted to this thread are still queued; delivering
    // them here lets the checks that follow see their effects.
    QCoreApplication::sendPostedEvents();
}

// Flattens folders and files in the order the model holds them, without sorting, so comparing the
// result checks the listing order too.
QStringList listedPaths(const IOSMediaViewModel& model)
{
    QStringList paths;
    for (const IOSMediaFolder& folder : model.folders())
        for (const IOSMediaFile& file : folder.files)
            paths.append(file.path);
    return paths;
}

class IOSMediaViewModelTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        // Two folders with two files each. The tests rely on these four paths for their counts, so
        // a file added here changes expected values such as "Deleted 4 files."
        m_afc.addFile("/DCIM/100APPLE/IMG_0001.HEIC", "one");
        m_afc.addFile("/DCIM/100APPLE/IMG_0002.MOV", "two");
        m_afc.addFile("/DCIM/101APPLE/IMG_0100.JPG", "hundred");
        m_afc.addFile("/DCIM/101APPLE/IMG_0101.JPG", "hundred-one");
    }
    // A view model showing the listing of kUdid.
    std::unique_ptr<IOSMediaViewModel> loaded()
    {
        // The model gets the fake's folder as its tool folder, which is why removing the fake's
        // executable makes later commands end in "afcclient not found".
        auto model = std::make_unique<IOSMediaViewModel>(QStringList{m_tools.folder()});
        settle(model->load(kUdid));
        // An ASSERT macro cannot be used in a function that returns a value, so a wrong phase is
        // recorded and the model is returned all the same.
        EXPECT_EQ(model->phase(), Phase(IOSMediaViewModel::Loaded{}));
        return model;
    }
    // Counts the commands sent so far over all runs of the fake, not since the last call; compare
    // with an earlier count to measure one step. The added space keeps a word from matching a
    // longer command that begins with it.
    qsizetype commandCount(const QByteArray& word) const
    {
        qsizetype count = 0;
        for (const QByteArray& line : m_afc.commandLines())
            count += line.startsWith(word + ' ');
        return count;
    }

    // Must stay declared before m_afc, which is constructed from it; members are initialised in
    // declaration order.
    FakeTools m_tools;
    FakeAfcClient m_afc{m_tools};
};

} // namespace

TEST_F(IOSMediaViewModelTest, ListingEndsLoadedEmptyOrFailed)
{
    IOSMediaViewModel model({m_tools.folder()});
    // Loading is also the phase before any load was asked for, so it alone does not show that a
    // listing is running.
    EXPECT_EQ(model.phase(), Phase(IOSMediaViewModel::Loading{}));
    const QFuture<void> listing = model.load(kUdid);
    EXPECT_EQ(model.phase(), Phase(IOSMediaViewModel::Loading{}));
    settle(listing);
    EXPECT_EQ(model.phase(), Phase(IOSMediaViewModel::Loaded{}));
    EXPECT_EQ(listedPaths(model),
              (QStringList{"/DCIM/100APPLE/IMG_0001.HEIC", "/DCIM/100APPLE/IMG_0002.MOV",
                           "/DCIM/101APPLE/IMG_0100.JPG", "/DCIM/101APPLE/IMG_0101.JPG"}));

    // A second pair of fakes, so that the four fixture files stay out of this listing. Its DCIM
    // folder exists but holds nothing, which must count as a successful listing without folders
    // rather than as a failure.
    FakeTools emptyTools("empty");
    FakeAfcClient empty(emptyTools);
    empty.addFolder("/DCIM");
    IOSMediaViewModel emptyRoll({emptyTools.folder()});
    settle(emptyRoll.load(kUdid));
    EXPECT_EQ(emptyRoll.phase(), Phase(IOSMediaViewModel::Loaded{}));
    EXPECT_TRUE(emptyRoll.folders().isEmpty());

    // A failed listing keeps the old folders, which the section does not show while it failed.
    QFile::remove(m_afc.toolPath());
    settle(model.load(kUdid));
    EXPECT_EQ(model.phase(), Phase(IOSMediaViewModel::Failed{
                                 QString::fromUtf8("afcclient not found \u2014 install libimobiledevice")}));
    EXPECT_EQ(listedPaths(model).size(), 4);
}

TEST_F(IOSMediaViewModelTest, DeletingReportsWhatWentAndListsAgain)
{
    // The one protected file of the three ticked below makes the result mixed: two go, one fails,
    // and the new listing still shows it.
    m_afc.protect("/DCIM/101APPLE/IMG_0100.JPG");
    const auto model = loaded();
    for (const QString path :
         {"/DCIM/100APPLE/IMG_0001.HEIC", "/DCIM/101APPLE/IMG_0100.JPG", "/DCIM/101APPLE/IMG_0101.JPG"})
        model->setSelected(path, true);

    // Attached after loaded(), so the phases of the first listing are not counted.
    QSignalSpy phases(model.get(), &IOSMediaViewModel::phaseChanged);
    const QFuture<void> deleting = model->deleteSelected(kUdid);
    // Checked before any wait: the working flag and the message must be set by the time the call
    // returns.
    EXPECT_TRUE(model->working());
    EXPECT_EQ(model->statusMessage(), QString::fromUtf8("Deleting 3 files\u2026"));
    settle(deleting);

    EXPECT_EQ(phases.count(), 2) << "loading, then loaded";
    EXPECT_EQ(model->statusMessage(), "Deleted 2 files, 1 failed.") << "the new listing keeps it";
    // The tick of the protected file goes as well, although the file is still there.
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_FALSE(model->working());
    EXPECT_EQ(listedPaths(*model),
              (QStringList{"/DCIM/100APPLE/IMG_0002.MOV", "/DCIM/101APPLE/IMG_0100.JPG"}));

    model->setSelected("/DCIM/100APPLE/IMG_0002.MOV", true);
    settle(model->deleteSelected(kUdid));
    EXPECT_EQ(model->statusMessage(), "Deleted 1 file.");
    EXPECT_EQ(listedPaths(*model), QStringList{"/DCIM/101APPLE/IMG_0100.JPG"});

    // A delete that fails as a whole shows why; the listing follows all the same.
    model->setSelected("/DCIM/101APPLE/IMG_0100.JPG", true);
    // With the tool gone both the delete and the listing after it fail. The message tells of the
    // delete, while the Failed phase shows that the listing was tried.
    QFile::remove(m_afc.toolPath());
    settle(model->deleteSelected(kUdid));
    EXPECT_EQ(model->statusMessage(),
              QString::fromUtf8("afcclient not found \u2014 install libimobiledevice"));
    EXPECT_TRUE(std::holds_alternative<IOSMediaViewModel::Failed>(model->phase()));
}

TEST_F(IOSMediaViewModelTest, DeletingEverythingLeavesAnEmptyListing)
{
    const auto model = loaded();
    for (const QString& path : listedPaths(*model))
        model->setSelected(path, true);
    settle(model->deleteSelected(kUdid));
    EXPECT_EQ(model->phase(), Phase(IOSMediaViewModel::Loaded{}));
    // The two folders must vanish with their last files instead of staying as empty entries.
    EXPECT_TRUE(model->folders().isEmpty());
    EXPECT_EQ(model->statusMessage(), "Deleted 4 files.");
}

// Ticked in the second folder twice and the first once: copied in listing order, a failed copy counted and
// not left behind, the ticks kept and no listing run.
TEST_F(IOSMediaViewModelTest, ExportsInListingOrderCountingFailures)
{
    m_afc.breakCopyOf("/DCIM/101APPLE/IMG_0100.JPG");
    const QString downloads = Paths::downloads();
    QDir().mkpath(downloads);
    const auto model = loaded();
    // Taken after the first listing, so that an equal count at the end proves the export ran no
    // "ls".
    const qsizetype listings = commandCount("ls");
    // Ticked in the reverse of listing order, so copying in tick order would fail the comparison
    // of the get commands.
    for (const QString path :
         {"/DCIM/101APPLE/IMG_0101.JPG", "/DCIM/101APPLE/IMG_0100.JPG", "/DCIM/100APPLE/IMG_0002.MOV"})
        model->setSelected(path, true);

    const QFuture<void> exporting = model->exportSelected(kUdid);
    EXPECT_TRUE(model->working());
    EXPECT_EQ(model->statusMessage(), QString::fromUtf8("Exporting 3 files to Downloads\u2026"));
    settle(exporting);

    EXPECT_EQ(model->statusMessage(), "Exported 2 files, 1 failed.");
    EXPECT_FALSE(model->working());
    EXPECT_EQ(model->selection().size(), 3);
    EXPECT_EQ(commandCount("ls"), listings);
    QStringList gets;
    // The second space-separated field of a get line is the quoted device path; this works because
    // these paths contain no spaces.
    for (const QByteArray& line : m_afc.commandLines())
        if (line.startsWith("get "))
            gets.append(QString::fromUtf8(line).section(' ', 1, 1));
    EXPECT_EQ(gets, (QStringList{"\"/DCIM/100APPLE/IMG_0002.MOV\"", "\"/DCIM/101APPLE/IMG_0100.JPG\"",
                                 "\"/DCIM/101APPLE/IMG_0101.JPG\""}));
    // Hidden files are included so that a leftover of the failed copy would show up even under a
    // dot name.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"IMG_0002.MOV", "IMG_0101.JPG"}));

    settle(model->exportSelected(kUdid));
    EXPECT_EQ(model->statusMessage(), "Exported 2 files, 1 failed.");
    model->setSelected("/DCIM/101APPLE/IMG_0100.JPG", false);
    settle(model->exportSelected(kUdid));
    EXPECT_EQ(model->statusMessage(), "Exported 2 files to Downloads.");
    // Three exports of the same two files give the plain name, then " 2" and " 3"; nothing is
    // overwritten. Sorted by name, "IMG_0002 2.MOV" precedes "IMG_0002.MOV" because a space sorts
    // before a dot.
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{"IMG_0002 2.MOV", "IMG_0002 3.MOV", "IMG_0002.MOV", "IMG_0101 2.JPG",
                           "IMG_0101 3.JPG", "IMG_0101.JPG"}));
}

// The same device paths exist on every iPhone: a listing of the device no longer shown must never become
// the listing the section's actions use.
TEST_F(IOSMediaViewModelTest, ALateListingOfThePreviousDeviceIsDropped)
{
    m_afc.device(kOther.toUtf8()).addFile("/DCIM/100APPLE/IMG_0001.HEIC", "other");
    m_afc.device(kOther.toUtf8()).addFile("/DCIM/100APPLE/OTHER.JPG", "other");
    // With 800 ms against 0 ms the listing asked for first ends last. The 900 ms wait further down
    // must stay longer than this delay, or the test could pass before the late result arrives.
    m_afc.setDelay(800);
    m_afc.device(kOther.toUtf8()).setDelay(0);
    IOSMediaViewModel model({m_tools.folder()});
    const QFuture<void> old = model.load(kUdid);
    const QFuture<void> current = model.load(kOther);
    settle(current);
    settle(old);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_afc.runs().size() >= 3; }, 5000));
    QTest::qWait(900); // the old device's listing has ended too
    QCoreApplication::sendPostedEvents();

    EXPECT_EQ(model.udid(), kOther);
    EXPECT_EQ(model.phase(), Phase(IOSMediaViewModel::Loaded{}));
    EXPECT_EQ(listedPaths(model), (QStringList{"/DCIM/100APPLE/IMG_0001.HEIC", "/DCIM/100APPLE/OTHER.JPG"}));
}

TEST_F(IOSMediaViewModelTest, ADeviceChangeClearsTicksAndStatus)
{
    m_afc.device(kOther.toUtf8()).addFile("/DCIM/100APPLE/IMG_0001.HEIC", "other");
    QDir().mkpath(Paths::downloads());
    const auto model = loaded();
    model->setSelected("/DCIM/100APPLE/IMG_0001.HEIC", true);
    // An export leaves its ticks in place and sets a status, so both exist and the device change
    // has something to clear.
    settle(model->exportSelected(kUdid));
    ASSERT_TRUE(model->statusMessage());

    const QFuture<void> switching = model->load(kOther);
    // Checked before the new listing arrives: the same path exists on kOther, so a tick kept until
    // then would point at the other device's file.
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_EQ(model->statusMessage(), std::nullopt);
    EXPECT_EQ(model->phase(), Phase(IOSMediaViewModel::Loading{}));
    settle(switching);
    EXPECT_EQ(listedPaths(*model), QStringList{"/DCIM/100APPLE/IMG_0001.HEIC"});
}

// Delete and export act only on the shown listing of the device they are given, only on ticked files of it,
// and one at a time.
TEST_F(IOSMediaViewModelTest, ActionsNeedTheShownListingOfThatDevice)
{
    QDir().mkpath(Paths::downloads());
    const auto model = loaded();
    model->setSelected("/DCIM/100APPLE/IMG_0001.HEIC", true);
    // The cases share one model and run in this order; each starts from the ticks and the listing
    // the one before left.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"another device",
         [&] {
             settle(model->deleteSelected(kOther));
             settle(model->exportSelected(kOther));
         }},
        {"while listing",
         [&] {
             m_afc.setDelay(400);
             const QFuture<void> listing = model->load(kUdid);
             // Ticked again during the listing, so that the refusal comes from the phase and not
             // from an empty selection.
             model->setSelected("/DCIM/100APPLE/IMG_0001.HEIC", true);
             settle(model->deleteSelected(kUdid));
             settle(model->exportSelected(kUdid));
             settle(listing);
             m_afc.setDelay(0);
         }},
        {"a path of no listed file",
         [&] {
             model->setSelected("/DCIM/100APPLE/IMG_0001.HEIC", false);
             model->setSelected("/DCIM/100APPLE/../../etc/passwd", true);
             model->setSelected("/DCIM/102APPLE/IMG_0200.JPG", true);
             settle(model->deleteSelected(kUdid));
             settle(model->exportSelected(kUdid));
         }},
    };
    for (const auto& [name, run] : cases) {
        run();
        // The counts cover the whole test so far, so they must still be zero after each case.
        EXPECT_EQ(commandCount("rm") + commandCount("get"), 0) << name;
        EXPECT_FALSE(model->working()) << name;
        EXPECT_EQ(model->statusMessage(), std::nullopt) << name;
    }

    // While an export runs, a second action waits for its turn rather than running beside it.
    model->setSelected("/DCIM/100APPLE/IMG_0002.MOV", true);
    const QFuture<void> exporting = model->exportSelected(kUdid);
    settle(model->deleteSelected(kUdid));
    EXPECT_EQ(commandCount("rm"), 0);
    settle(exporting);
    // One get, for IMG_0002.MOV: the unlisted paths ticked in the last case are still not copied.
    EXPECT_EQ(commandCount("get"), 1);
}

// A delete of the old device that ends after the section moved on: no status of it and no new listing of the
// old device.
TEST_F(IOSMediaViewModelTest, NoRelistingOfAPreviousDeviceAfterItsDelete)
{
    m_afc.device(kOther.toUtf8()).addFile("/DCIM/100APPLE/OTHER.JPG", "other");
    const auto model = loaded();
    model->setSelected("/DCIM/100APPLE/IMG_0001.HEIC", true);
    // Set after the first listing, so that it slows the delete and leaves time to switch devices
    // meanwhile.
    m_afc.setDelay(500);
    const QFuture<void> deleting = model->deleteSelected(kUdid);
    const QFuture<void> switching = model->load(kOther);
    settle(switching);
    const qsizetype runsBefore = m_afc.runs().size();
    settle(deleting);

    EXPECT_FALSE(m_afc.exists("/DCIM/100APPLE/IMG_0001.HEIC")) << "the delete itself went ahead";
    // Gives a wrongly started listing time to appear among the runs before they are counted.
    QTest::qWait(200);
    EXPECT_EQ(m_afc.runs().size(), runsBefore) << "no listing after it";
    EXPECT_FALSE(model->working());
    EXPECT_EQ(model->statusMessage(), std::nullopt);
    EXPECT_EQ(listedPaths(*model), QStringList{"/DCIM/100APPLE/OTHER.JPG"});
}
