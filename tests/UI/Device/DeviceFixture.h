#pragma once

// A fake home with device backups and a tools folder with fake idevice_id, ideviceinfo and afcclient, for
// the device screen's tests and pictures.

#include "fixtures/FakeAfcClient.h"
#include "fixtures/FakeTools.h"
#include "fixtures/PlistFixtures.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

namespace kelvora::test {

class DeviceFixture : public TempHome {
protected:
    struct Device {
        QString udid;
        QByteArray name;
        QByteArray version;
        QByteArray total;
        QByteArray free;
    };

    // idevice_id lists the devices (after `delay` milliseconds); ideviceinfo answers their keys.
    void connect(const QList<Device>& devices, int delay = 0)
    {
        QByteArray list;
        for (const Device& device : devices)
            list += device.udid.toUtf8() + '\n';
        FakeAnswer answer{list, {}};
        answer.delayMilliseconds = delay;
        m_tools.addTool("idevice_id", answer);
        m_tools.addTool("ideviceinfo");
        for (const Device& device : devices) {
            const auto key = [&](const QString& name, const QByteArray& value, const QString& domain = {}) {
                QStringList arguments{"-u", device.udid, "-k", name};
                if (!domain.isEmpty())
                    arguments << "-q" << domain;
                m_tools.addAnswer("ideviceinfo", arguments, {value + '\n', {}});
            };
            key("DeviceName", device.name);
            key("ProductVersion", device.version);
            key("TotalDiskCapacity", device.total, "com.apple.disk_usage");
            key("TotalDataAvailable", device.free, "com.apple.disk_usage");
        }
    }

    // A backup folder with `bytes` of data and, when given, an Info.plist of these entries.
    QString makeBackup(const QString& folder, qint64 bytes,
                       const std::optional<QByteArray>& info = std::nullopt)
    {
        const QString root = QStringLiteral("Library/Application Support/MobileSync/Backup/") + folder;
        writeFile(root + "/Manifest.db", bytes, 'm');
        if (info)
            writeFile(root + "/Info.plist", xmlPlist("<dict>" + *info + "</dict>"));
        return path(root);
    }

    static QByteArray dateEntry(const char* key, const char* isoDate)
    {
        return QByteArray("<key>") + key + "</key><date>" + isoDate + "</date>";
    }

    static void settle(const QFuture<void>& task)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return task.isFinished(); }, 30'000));
        QCoreApplication::sendPostedEvents();
    }

    FakeTools m_tools;
    FakeAfcClient m_afc{m_tools};
};

} // namespace kelvora::test
