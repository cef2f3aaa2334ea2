#pragma once

// The catalogue of the six cleaning modules: identity, texts, symbol, accent colour and, for the three
// modules that share the scan screen, a factory for the module's scanner. Plain values, usable on any thread.

#include "Core/Scanning/ScanModel.h"

#include <QAnyStringView>
#include <QString>

#include <array>
#include <memory>
#include <optional>

namespace kelvora {

// The platform's standard named colours; Theme maps each onto a QColor.
enum class NamedColor { red, orange, green, teal, cyan, blue, purple };

// Declaration order is the order of every list of modules (dashboard grid, sidebar sections).
enum class CleanerModule { systemJunk, largeFiles, uninstaller, maintenance, duplicates, iosDevice };

inline constexpr std::array<CleanerModule, 6> allCleanerModules{
    CleanerModule::systemJunk,  CleanerModule::largeFiles, CleanerModule::uninstaller,
    CleanerModule::maintenance, CleanerModule::duplicates, CleanerModule::iosDevice,
};

// The case name; also the module's identity.
QString rawValue(CleanerModule module);
inline QString id(CleanerModule module)
{
    return rawValue(module);
}
// The case whose raw value is exactly `raw` (case-sensitive), or none.
std::optional<CleanerModule> cleanerModuleFromRawValue(QAnyStringView raw);

// Localisation keys (the English text).
QString title(CleanerModule module);
QString subtitle(CleanerModule module);
// Name of the symbol image drawn as the module's icon.
QString systemImage(CleanerModule module);
inline QString symbolName(CleanerModule module)
{
    return systemImage(module);
}
NamedColor accent(CleanerModule module);
// Every module is available; none is ever disabled or hidden.
constexpr bool isAvailable(CleanerModule)
{
    return true;
}
constexpr bool available(CleanerModule module)
{
    return isAvailable(module);
}

// A fresh scanner with its default tuning for systemJunk, largeFiles and duplicates; empty for the
// others. Nothing is cached: every call constructs a new one, owned by the caller.
std::unique_ptr<JunkScanner> scanner(CleanerModule module);

inline size_t qHash(CleanerModule module, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(module), seed);
}

} // namespace kelvora
