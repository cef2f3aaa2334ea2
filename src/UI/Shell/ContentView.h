#pragma once

// The content of a main window: a sidebar listing the six modules in the sections "Cleanup", "Speed" and
// "Devices", bound both ways to AppState::selectedModule, and a detail area with the Full Disk Access
// banner on top and below it the selected module's screen, or the dashboard when none is selected.
// Every change of the selection discards the shown screen (with its view model) and builds a new one.

#include "Core/iOS/IOSTools.h"
#include "Core/Modules.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QListView;
class QStandardItemModel;
class QVBoxLayout;

namespace kelvora {

class AppState;
class FullDiskAccessBanner;

class ContentView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumContentWidth = 960;
    static constexpr int minimumContentHeight = 620;

    explicit ContentView(AppState& appState, QWidget* parent = nullptr);

    AppState& appState() const { return m_appState; }
    QListView* sidebar() const { return m_sidebar; }
    // The screen shown below the banner.
    QWidget* detailScreen() const { return m_screen; }
    // The place at the top of the detail area that the Full Disk Access banner takes.
    QWidget* bannerArea() const { return m_bannerArea; }
    FullDiskAccessBanner* banner() const { return m_banner; }

    // Where the device screen looks for the libimobiledevice tools; for screens built from then on.
    void setDeviceToolDirectories(QStringList folders) { m_deviceToolDirectories = std::move(folders); }

    // The modules of each sidebar section, in order.
    static const QList<std::pair<QString, QList<CleanerModule>>>& sections();

private:
    QWidget* makeScreen(std::optional<CleanerModule> module);
    void showScreen(std::optional<CleanerModule> module);
    void selectRow(std::optional<CleanerModule> module);
    void takeSidebarSelection();

    AppState& m_appState;
    QListView* m_sidebar = nullptr;
    QStandardItemModel* m_model = nullptr;
    QWidget* m_bannerArea = nullptr;
    FullDiskAccessBanner* m_banner = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QPointer<QWidget> m_screen;
    bool m_syncing = false;
    QStringList m_deviceToolDirectories = IOSTools::defaultToolDirectories();
};

} // namespace kelvora
