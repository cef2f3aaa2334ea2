#pragma once

// The application: owns the one AppState for the whole run and provides its scenes: main windows (the
// window group "main", each showing a ContentView over the shared AppState), the menu-bar extra (a
// MenuBarView over the same AppState) and the settings window, and the application menu with the standard
// Settings and Quit commands.
// Nothing is loaded, scanned or probed at start. GUI thread only.

#include "App/AppState.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMainWindow;
class QSystemTrayIcon;
class QWidget;

namespace kelvora {

class MenuBarView;

class KelvoraApp final : public QObject {
    Q_OBJECT

public:
    static inline const QString mainWindowIdentifier = QStringLiteral("main");

    explicit KelvoraApp(QObject* parent = nullptr);
    ~KelvoraApp() override;

    AppState& appState() { return m_appState; }

    // Opens one more window of the group "main"; every one shares the application's AppState.
    QMainWindow* openMainWindow();
    // Brings a main window, and the application, to the front, opening one when none is open.
    QMainWindow* showMainWindow();
    QList<QMainWindow*> mainWindows() const;

    // The menu-bar extra: its item, shown where the desktop has a tray (a status area), and its menu, which
    // exists for the whole run either way. Where the item shows, closing the last window leaves the
    // application running in it; elsewhere closing the last window quits.
    QSystemTrayIcon* menuBarExtra() const { return m_menuBarExtra.get(); }
    MenuBarView* menuBarView() const { return m_menuBarView.get(); }

    // The standard Settings command: shows the settings window, made by `settingsScene` on first use.
    void showSettings();
    // The settings window's content, built without the application state. Empty until that window exists.
    void setSettingsScene(std::function<QWidget*()> makeSettingsWindow);

    // Runs the event loop until the application quits, then ends the process without waiting for
    // background work (see `terminate`).
    int run();
    // Discards the windows, then ends the process at once: QCoreApplication's destructor would wait for the
    // global thread pool, and a scan of a large home folder must not hold up quitting. Work still running
    // ends with the process; settings are stored as they change, so nothing is lost.
    [[noreturn]] void terminate(int exitCode);

private:
    void addApplicationMenu(QMainWindow* window);
    void addMenuBarExtra();

    AppState m_appState;
    QList<QPointer<QMainWindow>> m_mainWindows;
    std::unique_ptr<MenuBarView> m_menuBarView;
    // Destroyed before the menu it shows.
    std::unique_ptr<QSystemTrayIcon> m_menuBarExtra;
    std::function<QWidget*()> m_settingsScene;
    QPointer<QWidget> m_settingsWindow;
};

} // namespace kelvora
