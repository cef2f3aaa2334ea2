#include "UI/Shell/MenuBarView.h"

#include "App/AppState.h"
#include "Core/RelativeDate.h"
#include "Core/Scanning/ScanModel.h"
#include "Platform/Settings.h"

#include <QTimeZone>

#include <cmath>

namespace kelvora {

MenuBarView::MenuBarView(AppState& appState, OpenMainWindow openMainWindow, Quit quit, TaskRunner runTask,
                         Clock now, QWidget* parent)
    : QMenu(parent), m_appState(appState), m_openMainWindow(std::move(openMainWindow)),
      m_quit(std::move(quit)), m_runTask(std::move(runTask)), m_now(std::move(now))
{
    setTitle(QStringLiteral("Kelvora"));
    connect(this, &QMenu::aboutToShow, this, &MenuBarView::rebuild);
    // Some menu-bar hosts read the entries before the first showing.
    rebuild();
}

void MenuBarView::rebuild()
{
    clear();
    const qint64 bytes = Settings::lastCleanedBytes();
    const double timestamp = Settings::lastCleanedDate();
    if (bytes > 0) {
        addAction(tr("Last cleanup: %1").arg(formattedBytes(bytes)))->setEnabled(false);
        // A stored value too large for a date shows no date line rather than a wrong one.
        constexpr double latestSeconds = 1e14;
        if (timestamp > 0 && timestamp < latestSeconds) {
            const QDateTime date =
                QDateTime::fromMSecsSinceEpoch(std::llround(timestamp * 1000), QTimeZone::utc());
            if (date.isValid())
                addAction(relativeDateText(date, m_now()))->setEnabled(false);
        }
        addSeparator();
    }
    connect(addAction(tr("Open Kelvora")), &QAction::triggered, this, [this] { m_openMainWindow(); });
    connect(addAction(tr("Scan System Junk")), &QAction::triggered, this, &MenuBarView::scanSystemJunk);
    connect(addAction(tr("Free Up RAM")), &QAction::triggered, this, &MenuBarView::freeUpRam);
    addSeparator();
    connect(addAction(tr("Quit Kelvora")), &QAction::triggered, this, [this] { m_quit(); });
}

void MenuBarView::scanSystemJunk()
{
    m_openMainWindow();
    m_appState.requestScan(CleanerModule::systemJunk);
}

void MenuBarView::freeUpRam()
{
    // The system's approval prompt is all the user sees; success and failure alike show nothing.
    m_runTask(MaintenanceTask::freeRAM);
}

} // namespace kelvora
