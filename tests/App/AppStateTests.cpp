/*
 * Checks how a scan request travels through the application state. requestScan selects the module
 * and then posts it as the pending request; consumeScanRequest hands it to the one module it names
 * and clears it. The signal handlers record each change, so the order is pinned along with the
 * values.
 */
#include "App/AppState.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace kelvora;

TEST(AppState, RequestScanSelectsThenPostsTheRequest)
{
    AppState state;
    QStringList changes;
    QObject::connect(&state, &AppState::selectedModuleChanged, [&](auto module) {
        // The module is dereferenced unchecked: here the signal fires upon a selection, not when
        // one is cleared.
        changes << QStringLiteral("selected=") + rawValue(*module);
        EXPECT_EQ(state.pendingScan(), std::nullopt); // the screen is built before the request arrives
    });
    QObject::connect(&state, &AppState::pendingScanChanged, [&](auto module) {
        changes << QStringLiteral("pending=") + (module ? rawValue(*module) : QStringLiteral("none"));
    });
    EXPECT_EQ(state.selectedModule(), std::nullopt);
    EXPECT_EQ(state.pendingScan(), std::nullopt);

    state.requestScan(CleanerModule::systemJunk);
    EXPECT_EQ(changes, (QStringList{"selected=systemJunk", "pending=systemJunk"}));
    EXPECT_EQ(state.selectedModule(), CleanerModule::systemJunk);

    // Already selected and even already pending: the shown screen still hears of the new request.
    changes.clear();
    state.requestScan(CleanerModule::systemJunk);
    EXPECT_EQ(changes, QStringList{"pending=systemJunk"});
}

TEST(AppState, ARequestIsConsumedOnceAndOnlyByItsModule)
{
    AppState state;
    EXPECT_FALSE(state.consumeScanRequest(CleanerModule::systemJunk));

    state.requestScan(CleanerModule::systemJunk);
    // Asking for another module must leave the request in place, or the screen it is meant for
    // would not start its scan.
    EXPECT_FALSE(state.consumeScanRequest(CleanerModule::largeFiles));
    EXPECT_EQ(state.pendingScan(), CleanerModule::systemJunk);

    EXPECT_TRUE(state.consumeScanRequest(CleanerModule::systemJunk));
    EXPECT_EQ(state.pendingScan(), std::nullopt);
    EXPECT_FALSE(state.consumeScanRequest(CleanerModule::systemJunk));
    EXPECT_EQ(state.selectedModule(), CleanerModule::systemJunk); // consuming never navigates
}
