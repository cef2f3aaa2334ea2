#include "UI/Shell/DashboardView.h"

#include "App/AppState.h"
#include "UI/Shell/ModuleCard.h"
#include "UI/Theme/AdaptiveGridLayout.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvora {

DashboardView::DashboardView(AppState& appState, VolumeQuery volumeQuery, QWidget* parent)
    : QWidget(parent), m_appState(appState)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = Theme::makeScrollArea();
    outer->addWidget(m_scrollArea);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(24);
    // Header and grid are layouts, not widgets, so that the shadows of their tiles and cards reach into
    // the column's insets instead of being cut at a container's edge.
    column->addLayout(makeHeader());

    m_storageCard = new StorageOverviewCard(appState, std::move(volumeQuery));
    column->addWidget(m_storageCard);

    m_gridLayout = new AdaptiveGridLayout(minimumColumnWidth, gridSpacing);
    for (CleanerModule module : allCleanerModules) {
        auto* card = new ModuleCard(module, [this, module] { m_appState.setSelectedModule(module); });
        m_gridLayout->addWidget(card);
        m_cards.append(card);
    }
    column->addLayout(m_gridLayout);
    column->addStretch();
    Theme::setScrollContent(m_scrollArea, content);

    // The platform's scroll bar floats over the content; here it takes room, so while it shows it stands
    // in the trailing inset and the grid keeps the width of the detail area less the two insets.
    m_scrollArea->verticalScrollBar()->installEventFilter(this);
    m_column = column;
}

bool DashboardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollArea->verticalScrollBar() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        const int bar =
            event->type() == QEvent::Show ? m_scrollArea->verticalScrollBar()->sizeHint().width() : 0;
        m_column->setContentsMargins(inset, inset, std::max(0, inset - bar), inset);
    }
    return QWidget::eventFilter(watched, event);
}

QLayout* DashboardView::makeHeader()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(16);

    row->addWidget(new SymbolTile(SymbolTileStyle::rounded(
                       QStringLiteral("sparkles"), 64, 18, Theme::heroGradient(), 30,
                       Theme::Shadow{Theme::withOpacity(Theme::blue(), 0.4), 16, QPointF(0, 6)})),
                   0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(Theme::makeLabel(QStringLiteral("Welcome to Kelvora"),
                                      Theme::systemFont(30, QFont::Bold, true), Theme::primary(palette())));
    texts->addWidget(
        Theme::makeLabel(QStringLiteral("Keep your Mac — and soon your iPhone — clean and fast."),
                         Theme::font(Theme::TextStyle::Title3), Theme::secondary(palette())));
    row->addLayout(texts);
    row->addStretch();
    return row;
}

int DashboardView::gridColumnCount() const
{
    return m_gridLayout->columnCount(m_gridLayout->geometry().width());
}

void DashboardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

} // namespace kelvora
