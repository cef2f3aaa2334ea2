/*
 * Exercises the settings through their static getters and setters: first the values read with
 * nothing written, then a write of each, its value read back and the change signal it sent.
 * Neither test clears the store itself, so the defaults hold only while no earlier write is left
 * in it.
 */
#include "Platform/Settings.h"

#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kelvora;

TEST(Settings, DefaultsWhenNeverWritten)
{
    EXPECT_TRUE(Settings::moveToTrashInsteadOfDelete());
    EXPECT_TRUE(Settings::confirmBeforeCleaning());
    EXPECT_EQ(Settings::lastCleanedBytes(), 0);
    EXPECT_EQ(Settings::lastCleanedDate(), 0.0);
}

TEST(Settings, WritesKeepTheirTypesAndAnnounceTheirKey)
{
    // The spy records only what is emitted after it is made, so it has to come before the first
    // setter.
    QSignalSpy changes(&Settings::notifier(), &Settings::changed);
    Settings::setMoveToTrashInsteadOfDelete(false);
    Settings::setConfirmBeforeCleaning(false);
    // Too large for 32 bits, which end at 4,294,967,295, so a narrowed value would not come back
    // equal.
    Settings::setLastCleanedBytes(5'000'000'000'123);
    // A quarter is exact in binary, so plain equality works below and a date cut to whole seconds
    // would fail.
    Settings::setLastCleanedDate(1'766'000'000.25);

    EXPECT_FALSE(Settings::moveToTrashInsteadOfDelete());
    EXPECT_FALSE(Settings::confirmBeforeCleaning());
    EXPECT_EQ(Settings::lastCleanedBytes(), 5'000'000'000'123);
    EXPECT_EQ(Settings::lastCleanedDate(), 1'766'000'000.25);
    // Stops the test on a wrong count, because the lines below index all four entries.
    ASSERT_EQ(changes.size(), 4);
    EXPECT_EQ(changes[0][0].toString(), "moveToTrashInsteadOfDelete");
    EXPECT_EQ(changes[1][0].toString(), "confirmBeforeCleaning");
    EXPECT_EQ(changes[2][0].toString(), "lastCleanedBytes");
    EXPECT_EQ(changes[3][0].toString(), "lastCleanedDate");

    // The store is the test's own, under its configuration folder.
    QDirIterator files(test::testRoot() + QStringLiteral("/config"), QDir::Files,
                       QDirIterator::Subdirectories);
    ASSERT_TRUE(files.hasNext());
    EXPECT_TRUE(files.next().startsWith(test::testRoot()));
}
