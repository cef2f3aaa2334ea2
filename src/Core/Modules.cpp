/*
 * Describes the cleaning modules through one constant table indexed by the enumeration, and makes
 * the scanner for those that have one. The text accessors and the accent read the same row, so a
 * module's details change in one place. Scanner creation is a separate switch and has to be
 * extended on its own when a module is added.
 */
#include "Core/Modules.h"

#include "Core/RawValue.h"
#include "Core/Scanning/DuplicatesScanner.h"
#include "Core/Scanning/LargeFilesScanner.h"
#include "Core/Scanning/SystemJunkScanner.h"

namespace kelvora {
namespace {

// The texts are UTF-16 literals because fromUtf16() reads them up to their terminating zero; a row
// left out would hold null pointers and the accent numbered 0, red.
struct ModuleInfo {
    const char16_t* rawValue;
    const char16_t* title;
    const char16_t* subtitle;
    const char16_t* systemImage;
    NamedColor accent;
};

// Indexed by the enumeration's value, so the rows follow its declaration order.
constexpr std::array<ModuleInfo, allCleanerModules.size()> moduleInfos{{
    {u"systemJunk", u"System Junk", u"Caches, logs and leftover development junk", u"trash.circle.fill",
     NamedColor::cyan},
    {u"largeFiles", u"Large & Old Files", u"Find the files eating your disk",
     u"externaldrive.fill.badge.exclamationmark", NamedColor::orange},
    {u"uninstaller", u"Uninstaller", u"Remove apps with all their leftovers", u"xmark.bin.fill",
     NamedColor::red},
    {u"maintenance", u"Maintenance", u"Speed up and maintain your Mac", u"speedometer", NamedColor::green},
    {u"duplicates", u"Duplicates", u"Find duplicate files and photos", u"doc.on.doc.fill",
     NamedColor::purple},
    {u"iosDevice", u"iPhone & iPad", u"Clean a connected iPhone or iPad", u"iphone.gen3", NamedColor::blue},
}};

const ModuleInfo& info(CleanerModule module)
{
    // The array takes its size from allCleanerModules, so an extra row does not compile, while a
    // missing one is zero-filled without an error. at() throws for a value outside the table
    // rather than reading past its end.
    return moduleInfos.at(static_cast<size_t>(module));
}

} // namespace

QString rawValue(CleanerModule module)
{
    return QString::fromUtf16(info(module).rawValue);
}

std::optional<CleanerModule> cleanerModuleFromRawValue(QAnyStringView raw)
{
    // Compares with each module's rawValue() in turn, so "systemjunk" finds nothing while
    // "systemJunk" finds its module.
    return caseWithRawValue(allCleanerModules, raw);
}

QString title(CleanerModule module)
{
    return QString::fromUtf16(info(module).title);
}

QString subtitle(CleanerModule module)
{
    return QString::fromUtf16(info(module).subtitle);
}

QString systemImage(CleanerModule module)
{
    return QString::fromUtf16(info(module).systemImage);
}

NamedColor accent(CleanerModule module)
{
    return info(module).accent;
}

std::unique_ptr<JunkScanner> scanner(CleanerModule module)
{
    // Each scanner's own defaults are the module's tuning: nothing is set here.
    switch (module) {
    case CleanerModule::systemJunk:
        return std::make_unique<SystemJunkScanner>();
    case CleanerModule::largeFiles:
        return std::make_unique<LargeFilesScanner>();
    case CleanerModule::duplicates:
        return std::make_unique<DuplicatesScanner>();
    // These modules are listed without a default label, so that a compiler with switch warnings
    // can point out a newly added module that is not handled.
    case CleanerModule::uninstaller:
    case CleanerModule::maintenance:
    case CleanerModule::iosDevice:
        break;
    }
    // Callers must test for null before scanning, as half of the modules end here.
    return nullptr;
}

} // namespace kelvora
