/*
 * Checks three entries of the program's own information dictionary, then how a location is
 * derived, first for the running test executable and then for a table of literal executable paths.
 */
#include "Platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace kelvora;

TEST(Bundle, InformationDictionaryIsTheProgramsOwn)
{
    const QVariantMap info = Bundle::infoDictionary();
    const std::pair<const char*, const char*> expected[] = {
        {"CFBundleIdentifier", "com.kelvora.Kelvora"},
        {"CFBundleShortVersionString", "1.0"},
        {"CFBundleVersion", "1"},
    };
    for (const auto& [key, value] : expected) {
        const QVariant entry = info.value(QLatin1String(key));
        // toString() would also accept a number: a version stored as the integer 1 reads back as
        // "1", so the type is checked on its own.
        EXPECT_EQ(entry.typeId(), QMetaType::QString) << key;
        EXPECT_EQ(entry.toString(), QLatin1String(value)) << key;
    }
}

TEST(Bundle, LocationIsTheAppFolderOrTheExecutablesFolder)
{
    // The test executable lies in no bundle.
    EXPECT_EQ(Bundle::location(), QDir::cleanPath(QCoreApplication::applicationDirPath()));

    // The second row is the first one's path before cleaning and must give the same answer. In the
    // Helpers row ".app" and Contents are not enough: without MacOS the plain folder is expected.
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Kelvora.app/Contents/MacOS/Kelvora", "/Applications/Kelvora.app"},
        {"/Applications//Kelvora.app/Contents/MacOS/../MacOS/Kelvora", "/Applications/Kelvora.app"},
        {"/opt/tools/Contents/MacOS/tool", "/opt/tools/Contents/MacOS"}, // no ".app" above Contents
        {"/Applications/Kelvora.app/Contents/Helpers/helper", "/Applications/Kelvora.app/Contents/Helpers"},
        {"/usr/bin/kelvora", "/usr/bin"},
        {"/kelvora", "/"},
    };
    for (const auto& [executable, location] : cases)
        EXPECT_EQ(Bundle::locationOfExecutable(QLatin1String(executable)), QLatin1String(location))
            << executable;
}
