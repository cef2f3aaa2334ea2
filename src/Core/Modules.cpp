#include "Core/Modules.h"

namespace kelvora {
namespace {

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
    return moduleInfos.at(static_cast<size_t>(module));
}

} // namespace

QString rawValue(CleanerModule module)
{
    return QString::fromUtf16(info(module).rawValue);
}

std::optional<CleanerModule> cleanerModuleFromRawValue(QStringView raw)
{
    for (const CleanerModule module : allCleanerModules) {
        if (raw == QStringView(info(module).rawValue))
            return module;
    }
    return std::nullopt;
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

std::unique_ptr<JunkScanner> scanner(CleanerModule)
{
    // The three scanners are being written; until they land no module has one.
    return nullptr;
}

} // namespace kelvora
