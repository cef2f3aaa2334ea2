/*
 * Describes a module's round tile, 116 across, from its symbol and accent colour. The constructor
 * calls styleFor before the base exists, so styleFor must work from its argument alone, not from
 * m_module.
 */
#include "UI/ModuleHeroIcon.h"

namespace kelvora {

SymbolTileStyle ModuleHeroIcon::styleFor(CleanerModule module)
{
    const QColor accentColor = Theme::color(accent(module));
    SymbolTileStyle style;
    style.symbol = systemImage(module);
    style.edge = 116;
    style.circle = true;
    style.fill = Theme::accentGradient(accentColor);
    style.symbolPixelSize = 52;
    style.shadow = Theme::Shadow{Theme::withOpacity(accentColor, 0.45), 26, QPointF(0, 10)};
    return style;
}

ModuleHeroIcon::ModuleHeroIcon(CleanerModule module, QWidget* parent)
    : SymbolTile(styleFor(module), parent), m_module(module)
{
}

} // namespace kelvora
