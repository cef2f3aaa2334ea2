/*
 * Drives a real ContentView and checks when the banner about missing disk access is shown, how
 * much room it takes and what makes it probe again. Access is faked through Library/Safari: a
 * plain file there counts as denied, a folder as granted. A test sets this up before building the
 * view, because the first answer is expected as soon as the window is exposed. Later probes are
 * set off by emitting the application's state signal by hand.
 */
#include "App/AppState.h"
#include "Core/FullDiskAccess.h"
#include "UI/Shell/ContentView.h"
#include "UI/Shell/FullDiskAccessBanner.h"

#include "support/Gallery.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kelvora;

namespace {

class Banner : public test::TempHome {
protected:
    // The opener is static and outlives the test, while the one a test installs captures a local
    // list by reference. Resetting it keeps a later call from writing to a list that is gone.
    void TearDown() override { FullDiskAccess::setUrlOpener({}); }

    // A protected folder that cannot be listed: a plain file where the folder should be.
    void denyAccess() { writeFile("Library/Safari"); }
    // Needs denyAccess() first: the removal is asserted, and the file has to go before a folder of
    // the same name can be made.
    void grantAccess()
    {
        ASSERT_TRUE(QFile::remove(path("Library/Safari")));
        makeDir("Library/Safari");
    }

    // What the platform reports when the user leaves the application and comes back.
    static void leaveAndComeBack()
    {
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }
};

TEST_F(Banner, HiddenWhileGrantedAndTakesNoSpace)
{
    AppState state;
    ContentView view(state);
    view.resize(960, 620);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_TRUE(view.banner()->granted());
    EXPECT_TRUE(view.banner()->isHidden());
    EXPECT_EQ(view.bannerArea()->height(), 0);
    EXPECT_EQ(view.detailScreen()->geometry().top(), 0);
}

TEST_F(Banner, ShowsWhileAccessIsMissingAndHidesWhenTheAppComesBackGranted)
{
    denyAccess();
    AppState state;
    ContentView view(state);
    view.resize(960, 620);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    FullDiskAccessBanner* banner = view.banner();
    ASSERT_FALSE(banner->granted());
    ASSERT_TRUE(banner->isVisible());
    EXPECT_GT(view.bannerArea()->height(), 0);
    EXPECT_GE(view.detailScreen()->geometry().top(), banner->height()) << "the screen sits below the banner";
    EXPECT_EQ(banner->openSettingsButton()->text(), "Open Settings");

    // "Open Settings" opens the link and leaves the banner as it is, even once access is granted.
    QList<QUrl> opened;
    FullDiskAccess::setUrlOpener([&](const QUrl& url) { opened << url; });
    // Granted before the click, so that a probe made by the button would show up as a hidden
    // banner.
    grantAccess();
    QTest::mouseClick(banner->openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{FullDiskAccess::settingsUrl()});
    EXPECT_TRUE(banner->isVisible());

    // Becoming active probes again.
    leaveAndComeBack();
    EXPECT_TRUE(banner->granted());
    EXPECT_TRUE(banner->isHidden());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.bannerArea()->height() == 0; }))
        << "the space is given back";

    // And shows it again when access is lost.
    ASSERT_TRUE(QDir(path("Library/Safari")).removeRecursively());
    // The folder had to be removed first, since a file cannot be created under the name of an
    // existing folder.
    denyAccess();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(banner->isHidden()) << "only becoming active probes";
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(Banner, Gallery)
{
    denyAccess();
    AppState state;
    // The width goes into the picture's name, giving banner-over-dashboard-960 and
    // banner-over-dashboard-1600.
    for (const QSize size : {QSize(960, 620), QSize(1600, 900)}) {
        ContentView view(state);
        view.resize(size);
        test::saveToGallery(view, QStringLiteral("banner-over-dashboard-%1").arg(size.width()));
    }
}

} // namespace
