#include "App/KelvoraApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Lives until the process ends: run() never returns.
    auto* app = new kelvora::KelvoraApp;
    return app->run();
}
