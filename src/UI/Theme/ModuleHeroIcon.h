#pragma once

// The large round badge of a cleaning module: a 116-point circle in the module's accent gradient with its
// symbol in white and a coloured glow below. The same size for every module.

#include "Core/Modules.h"
#include "UI/Theme/SymbolTile.h"

namespace kelvora {

class ModuleHeroIcon final : public SymbolTile {
    Q_OBJECT

public:
    explicit ModuleHeroIcon(CleanerModule module, QWidget* parent = nullptr);

    CleanerModule module() const { return m_module; }
    static SymbolTileStyle styleFor(CleanerModule module);

private:
    CleanerModule m_module;
};

} // namespace kelvora
