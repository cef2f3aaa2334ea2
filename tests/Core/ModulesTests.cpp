/*
 * Pins the catalogue of cleaner modules, the parsing of their raw values and the scanners built
 * for them. The catalogue is compared row by row with a table, so a changed text, icon, colour or
 * position fails here. The factory tests check which modules have a scanner, which type it is and
 * which limits it starts with.
 */
#include "Core/Modules.h"

#include "Core/Scanning/DuplicatesScanner.h"
#include "Core/Scanning/LargeFilesScanner.h"
#include "Core/Scanning/SystemJunkScanner.h"
#include "Platform/Paths.h"

#include <gtest/gtest.h>

using namespace kelvora;

TEST(CleanerModule, CatalogueInDeclarationOrder)
{
    struct Row {
        CleanerModule module;
        const char* raw;
        const char* title;
        const char* subtitle;
        const char* image;
        NamedColor accent;
    };
    // The rows follow the declaration order, since row i is compared with entry i of
    // allCleanerModules. A new module needs its row at the same position.
    const Row rows[] = {
        {CleanerModule::systemJunk, "systemJunk", "System Junk", "Caches, logs and leftover development junk",
         "trash.circle.fill", NamedColor::cyan},
        {CleanerModule::largeFiles, "largeFiles", "Large & Old Files", "Find the files eating your disk",
         "externaldrive.fill.badge.exclamationmark", NamedColor::orange},
        {CleanerModule::uninstaller, "uninstaller", "Uninstaller", "Remove apps with all their leftovers",
         "xmark.bin.fill", NamedColor::red},
        {CleanerModule::maintenance, "maintenance", "Maintenance", "Speed up and maintain your Mac",
         "speedometer", NamedColor::green},
        {CleanerModule::duplicates, "duplicates", "Duplicates", "Find duplicate files and photos",
         "doc.on.doc.fill", NamedColor::purple},
        {CleanerModule::iosDevice, "iosDevice", "iPhone & iPad", "Clean a connected iPhone or iPad",
         "iphone.gen3", NamedColor::blue},
    };
    ASSERT_EQ(std::size(rows), allCleanerModules.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allCleanerModules[i], row.module);
        EXPECT_EQ(rawValue(row.module), QLatin1String(row.raw));
        // The id is the same text as the raw value, and the last check of the loop parses that
        // text back to the module.
        EXPECT_EQ(id(row.module), QLatin1String(row.raw));
        EXPECT_EQ(title(row.module), QString::fromUtf8(row.title));
        EXPECT_EQ(subtitle(row.module), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(systemImage(row.module), QLatin1String(row.image));
        EXPECT_EQ(accent(row.module), row.accent);
        EXPECT_TRUE(isAvailable(row.module));
        EXPECT_EQ(cleanerModuleFromRawValue(QLatin1String(row.raw)), row.module);
    }
}

TEST(CleanerModule, RawValuesAreCaseSensitiveAndExact)
{
    // Only the exact raw value parses. The title "System Junk" is refused like the variants with
    // another case or a trailing blank.
    for (const char* text : {"SystemJunk", "systemjunk", "systemJunk ", "", "System Junk"})
        EXPECT_EQ(cleanerModuleFromRawValue(QLatin1String(text)), std::nullopt) << text;
}

TEST(CleanerModule, ScannerFactoryBuildsFreshScannersWithTheirDefaults)
{
    // These modules have no scanner, so a caller must be ready for a null pointer.
    for (const CleanerModule module :
         {CleanerModule::uninstaller, CleanerModule::maintenance, CleanerModule::iosDevice})
        EXPECT_EQ(scanner(module), nullptr) << rawValue(module).toStdString();

    // The temporary owner lives to the end of this statement, which is enough for a look at the
    // type. The scanners below are kept in variables because their fields are read later.
    EXPECT_NE(dynamic_cast<SystemJunkScanner*>(scanner(CleanerModule::systemJunk).get()), nullptr);

    const auto large = scanner(CleanerModule::largeFiles);
    const auto* largeFiles = dynamic_cast<const LargeFilesScanner*>(large.get());
    ASSERT_NE(largeFiles, nullptr);
    // 100 * 1024 * 1024 bytes.
    EXPECT_EQ(largeFiles->thresholdBytes, 104857600);
    EXPECT_EQ(largeFiles->maxResults, 300);

    const auto first = scanner(CleanerModule::duplicates);
    const auto second = scanner(CleanerModule::duplicates);
    const auto* a = dynamic_cast<const DuplicatesScanner*>(first.get());
    const auto* b = dynamic_cast<const DuplicatesScanner*>(second.get());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Both scanners are alive at this point, so different addresses prove that the factory does
    // not hand out a shared one.
    EXPECT_NE(a, b);
    for (const auto* duplicates : {a, b}) {
        EXPECT_EQ(duplicates->root, Paths::home());
        // 1024 * 1024 bytes; the prefix below is four times that.
        EXPECT_EQ(duplicates->minimumFileSize, 1048576);
        EXPECT_EQ(duplicates->hashPrefixBytes, 4194304);
    }
}
