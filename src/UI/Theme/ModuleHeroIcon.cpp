/*
 * Derives gradient and glow from the one accent colour of the module, so the two match.
 */
#include "UI/Theme/ModuleHeroIcon.h"

namespace kelvora {

// Has to be static: the constructor calls it before the SymbolTile base exists.
SymbolTileStyle ModuleHeroIcon::styleFor(CleanerModule module)
{
    const QColor accentColor = Theme::color(accent(module));
    return SymbolTileStyle::round(systemImage(module), 116, Theme::accentGradient(accentColor), 52,
                                  Theme::Shadow{Theme::withOpacity(accentColor, 0.45), 26, QPointF(0, 10)});
}

ModuleHeroIcon::ModuleHeroIcon(CleanerModule module, QWidget* parent)
    : SymbolTile(styleFor(module), parent), m_module(module)
{
}

} // namespace kelvora
