#include "App/KelvoraApp.h"
#include "Core/FullDiskAccess.h"
#include "Platform/Translations.h"
#include "UI/Shell/SettingsView.h"

#include <QApplication>
#include <QDesktopServices>

int main(int argc, char* argv[])
{
    // The application takes no command-line arguments: Qt is given the program's name alone, so nothing
    // typed after it can change the style, platform or layout direction.
    static char fallbackName[] = "kelvora";
    char* arguments[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    kelvora::Translations::install();
    // Lives until the process ends: run() never returns.
    auto* app = new kelvora::KelvoraApp;
    // Only the running application opens links through the desktop; tests install openers of their own.
    kelvora::FullDiskAccess::setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    app->setSettingsScene([] { return new kelvora::SettingsView; });
    return app->run();
}
