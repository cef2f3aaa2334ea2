/*
 * Stacks a module's icon, title and subtitle in a centred column over the painted window
 * background. The constructor builds the column once from the module it is given, and paintEvent
 * only fills in what lies behind it.
 */
#include "UI/Shell/PlaceholderView.h"

#include "UI/Theme/ModuleHeroIcon.h"
#include "UI/Theme/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kelvora {

PlaceholderView::PlaceholderView(CleanerModule module, QWidget* parent) : QWidget(parent), m_module(module)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(22);
    // This stretch and the equal one at the end share the spare height, which keeps the column
    // vertically centred.
    column->addStretch();
    column->addWidget(new ModuleHeroIcon(module), 0, Qt::AlignHCenter);
    column->addWidget(
        Theme::makeLabel(title(module), Theme::systemFont(30, QFont::Bold, true), Theme::primary(palette())),
        0, Qt::AlignHCenter);
    column->addWidget(Theme::makeLabel(subtitle(module), Theme::font(Theme::TextStyle::Title3),
                                       Theme::secondary(palette())),
                      0, Qt::AlignHCenter);
    column->addStretch();
}

void PlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

} // namespace kelvora
