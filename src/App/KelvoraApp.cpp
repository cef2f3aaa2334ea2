#include "App/KelvoraApp.h"

#include "UI/Shell/ContentView.h"
#include "UI/Shell/MenuBarView.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstdlib>

namespace kelvora {

KelvoraApp::KelvoraApp(QObject* parent) : QObject(parent)
{
    Theme::applyApplicationLook();
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvora"));
    addMenuBarExtra();
}

void KelvoraApp::addMenuBarExtra()
{
    m_menuBarView = std::make_unique<MenuBarView>(
        m_appState, [this] { showMainWindow(); }, [] { QCoreApplication::quit(); });
#ifdef Q_OS_MACOS
    // A template image: the menu bar colours it for its appearance.
    QIcon icon = Symbols::icon(u"sparkles", Qt::black);
    icon.setIsMask(true);
#else
    // Trays draw icons as they are, on light and dark panels alike.
    const QIcon icon = Symbols::icon(u"sparkles", Theme::blue());
#endif
    m_menuBarExtra = std::make_unique<QSystemTrayIcon>(icon);
    m_menuBarExtra->setToolTip(QStringLiteral("Kelvora"));
    m_menuBarExtra->setContextMenu(m_menuBarView.get());
#ifndef Q_OS_MACOS
    // A menu-bar extra opens its menu on a plain click; a tray opens it only on the secondary button unless
    // told to.
    connect(m_menuBarExtra.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    m_menuBarView->popup(QCursor::pos());
            });
#endif
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menuBarExtra->show();
    QApplication::setQuitOnLastWindowClosed(false);
}

KelvoraApp::~KelvoraApp()
{
    for (const QPointer<QMainWindow>& window : std::as_const(m_mainWindows))
        delete window.data();
    delete m_settingsWindow.data();
}

QMainWindow* KelvoraApp::openMainWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(mainWindowIdentifier);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* content = new ContentView(m_appState);
    window->setCentralWidget(content);
    window->setWindowTitle(content->windowTitle());
    addApplicationMenu(window);
    // No default size is prescribed; this one shows the dashboard's three columns.
    window->resize(1100, 720);
    m_mainWindows.append(window);
    window->show();
    return window;
}

QMainWindow* KelvoraApp::showMainWindow()
{
    const QList<QMainWindow*> open = mainWindows();
    QMainWindow* window = open.isEmpty() ? openMainWindow() : open.first();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QList<QMainWindow*> KelvoraApp::mainWindows() const
{
    QList<QMainWindow*> open;
    for (const QPointer<QMainWindow>& window : m_mainWindows) {
        if (window)
            open.append(window);
    }
    return open;
}

void KelvoraApp::addApplicationMenu(QMainWindow* window)
{
    // On macOS the two roles move the commands into the application menu; elsewhere they form its menu.
    QMenu* menu = window->menuBar()->addMenu(QStringLiteral("Kelvora"));
    QAction* settings = menu->addAction(QStringLiteral("Settings…"));
    settings->setMenuRole(QAction::PreferencesRole);
    settings->setShortcut(QKeySequence(QKeySequence::Preferences).isEmpty()
                              ? QKeySequence(QStringLiteral("Ctrl+,"))
                              : QKeySequence::Preferences);
    connect(settings, &QAction::triggered, this, &KelvoraApp::showSettings);
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Kelvora"));
    quit->setMenuRole(QAction::QuitRole);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void KelvoraApp::setSettingsScene(std::function<QWidget*()> makeSettingsWindow)
{
    m_settingsScene = std::move(makeSettingsWindow);
}

void KelvoraApp::showSettings()
{
    if (!m_settingsWindow && m_settingsScene)
        m_settingsWindow = m_settingsScene();
    if (!m_settingsWindow)
        return;
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

int KelvoraApp::run()
{
    showMainWindow();
    const int exitCode = QApplication::exec();
    terminate(exitCode);
}

void KelvoraApp::terminate(int exitCode)
{
    // The windows go first, and their screens and view models with them; no update reaches them after.
    for (const QPointer<QMainWindow>& window : std::as_const(m_mainWindows))
        delete window.data();
    delete m_settingsWindow.data();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

} // namespace kelvora
