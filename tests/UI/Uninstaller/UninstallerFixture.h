#pragma once

// What the uninstaller's tests share: a fake pair of application folders in the test's home, fixture
// bundles with leftovers, a cleaner that records what it is given, and gates that hold background work.

#include "UI/Uninstaller/UninstallerViewModel.h"

#include "fixtures/PlistFixtures.h"
#include "Platform/Bundle.h"
#include "Platform/Paths.h"
#include "Platform/RunningApplications.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace kelvora::test {

// Holds whoever passes through it while closed, until it is opened; tells whether anyone has come.
struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = true;
    bool reached = false;

    void close()
    {
        std::lock_guard lock(mutex);
        open = false;
    }
    void pass()
    {
        std::unique_lock lock(mutex);
        reached = true;
        wake.notify_all();
        wake.wait(lock, [this] { return open; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        wake.notify_all();
    }
    bool hasReached()
    {
        std::lock_guard lock(mutex);
        return reached;
    }
};

// Stands between the view model and the real cleaner: records every call, passes its gate first (open
// unless a test closes it), and refuses one item as a bundle that cannot be moved would be refused.
struct RecordingCleaner {
    struct Call {
        QStringList urls;
        bool moveToTrash = false;
    };

    Gate gate;
    QString refused; // set while no uninstall runs

    UninstallerViewModel::CleanFunction function()
    {
        return [this](const QList<ScanItem>& items, bool moveToTrash) {
            Call call{{}, moveToTrash};
            QList<ScanItem> passed;
            Cleaner::Result refusal;
            for (const ScanItem& item : items) {
                call.urls.append(item.url);
                if (item.url == refused)
                    refusal.failures.append({item.url, QStringLiteral("Operation not permitted")});
                else
                    passed.append(item);
            }
            {
                std::lock_guard lock(m_mutex);
                m_calls.append(call);
            }
            gate.pass();
            Cleaner::Result result = Cleaner::clean(passed, moveToTrash);
            result.failures += refusal.failures;
            return result;
        };
    }

    QList<Call> recorded()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    std::mutex m_mutex;
    QList<Call> m_calls;
};

// A throttle clock whose readings wait at the gate, then move on a second each.
inline ProgressThrottle::Clock gatedClock(Gate& gate)
{
    auto seconds = std::make_shared<std::atomic<int>>(0);
    return [&gate, seconds] {
        gate.pass();
        return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*seconds);
    };
}

inline QStringList names(const QList<InstalledApp>& apps)
{
    QStringList out;
    for (const InstalledApp& app : apps)
        out.append(app.name);
    return out;
}

class UninstallerTest : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        m_system = makeScratchDir(QStringLiteral("Applications"));
        m_user = path("Applications");
    }

    // A bundle with `kibibytes` of content, so that totals differ by whole blocks.
    QString app(const QString& root, const QString& name, const std::optional<QString>& identifier,
                int kibibytes = 4)
    {
        return makeSizedAppBundle(root + QLatin1Char('/') + name + ".app", identifier, kibibytes);
    }

    // Application Support, Caches and Preferences of one identifier, each with content.
    QStringList threeLeftovers(const QString& id)
    {
        return {writeFile("Library/Application Support/" + id + "/state", 4096, 'a').section('/', 0, -2),
                writeFile("Library/Caches/" + id + "/Cache.db", 4096, 'c').section('/', 0, -2),
                writeFile("Library/Preferences/" + id + ".plist", 4096, 'p')};
    }

    std::unique_ptr<UninstallerViewModel>
    model(UninstallerViewModel::ClockFactory clocks = {},
          UninstallerViewModel::RunningApplicationsReader running = &RunningApplications::bundleIdentifiers)
    {
        return std::make_unique<UninstallerViewModel>(QStringList{m_system, m_user}, std::move(running),
                                                      m_cleaner.function(), std::move(clocks));
    }

    // Waits for the work started last and hands the GUI thread everything it posted.
    static void settle(UninstallerViewModel& vm)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents();
            return vm.backgroundTask().isFinished() && vm.phase() == UninstallerViewModel::Phase::loaded &&
                   !vm.isUninstalling();
        }));
        QCoreApplication::sendPostedEvents();
    }

    static void scanAndSettle(UninstallerViewModel& vm)
    {
        vm.scan();
        settle(vm);
    }

    // An identifier that no other test process uses: running applications are read machine-wide, and
    // tests run side by side.
    static QString uniqueIdentifier(const QString& stem)
    {
        return stem + QStringLiteral(".pid") + QString::number(QCoreApplication::applicationPid());
    }

    // Puts a long-running program in place of the bundle's executable and starts it, so that the bundle
    // counts as a running application until the process ends.
    static void startFrom(QProcess& process, const QString& bundle)
    {
        const QString executable =
            bundle + QStringLiteral("/Contents/MacOS/") + QFileInfo(bundle).completeBaseName();
        QFile::remove(executable);
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), executable));
        process.start(executable, {QStringLiteral("60")});
        ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
        const std::optional<QString> id = Bundle::identifierOfBundle(bundle);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return id && RunningApplications::bundleIdentifiers().contains(*id); }));
    }

    // Where the Trash keeps what was at `original`, found by its record (items of one name get other
    // names there); empty when nothing from there is in the Trash.
    static QString trashed(const QString& original)
    {
        const QString trash = Paths::trashFolder();
        // Qt writes the path as it is, the freedesktop way percent-encodes it: either may be there.
        const QByteArray raw = QFile::encodeName(original);
        const QList<QByteArray> wanted{"Path=" + raw, "Path=" + raw.toPercentEncoding("/")};
        const QDir info(trash + QStringLiteral("/info"));
        for (const QString& record : info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
            QFile file(info.filePath(record));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.contains(wanted[0]) || lines.contains(wanted[1]))
                return trash + QStringLiteral("/files/") + record.chopped(int(qstrlen(".trashinfo")));
        }
        return {};
    }

    QString m_system;
    QString m_user;
    RecordingCleaner m_cleaner;
};

} // namespace kelvora::test
