/*
 * Builds the ground the maintenance tests stand on: agent folders in a temporary home and scratch
 * area, and fake command-line tools whose paths are handed to the view models. SetUp has to run
 * first, because makeViewModel reads the paths it stores and the tests pass them to addAgent.
 */
#include "MaintenanceFixture.h"

#include "fixtures/PlistFixtures.h"
#include "Platform/FileSystem.h"
#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace kelvora::test {

void MaintenanceFixture::SetUp()
{
    TempHome::SetUp();
    m_userFolder = makeDir(QStringLiteral("Library/LaunchAgents"));
    m_systemAgents = makeScratchDir(QStringLiteral("SystemAgents"));
    m_systemDaemons = makeScratchDir(QStringLiteral("SystemDaemons"));
    m_runner = m_tools.addTool(QStringLiteral("osascript"));
    m_launchctl = m_tools.addTool(QStringLiteral("launchctl"));
}

void MaintenanceFixture::TearDown()
{
    // Workers come first: a job that ends may post its result to this thread, and processEvents
    // can then deliver it while the fixture's members still exist.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

std::unique_ptr<MaintenanceViewModel>
MaintenanceFixture::makeViewModel(std::chrono::milliseconds launchctlTimeLimit) const
{
    return std::make_unique<MaintenanceViewModel>(
        m_runner, m_launchctl, LaunchAgentsScanner(m_systemAgents, m_systemDaemons), launchctlTimeLimit);
}

QString MaintenanceFixture::addAgent(const QString& folder, const QString& fileName, const QString& label,
                                     const std::optional<QString>& program) const
{
    QByteArray body = stringEntry(QStringLiteral("Label"), label);
    // Without a program the key is left out altogether, not written with an empty value.
    if (program)
        body += stringEntry(QStringLiteral("Program"), *program);
    const QString file = folder + QLatin1Char('/') + fileName;
    writeBytes(file, xmlPlist("<dict>" + body + "</dict>"));
    return file;
}

int MaintenanceFixture::launchctlRuns() const
{
    return int(m_tools.invocations(QStringLiteral("launchctl")).size());
}

bool MaintenanceFixture::inTrash(const QString& fileName)
{
    return FileSystem::exists(Paths::trashFolder() + QStringLiteral("/files/") + fileName,
                              FileSystem::Links::DoNotFollow);
}

} // namespace kelvora::test
