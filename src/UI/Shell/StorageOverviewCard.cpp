/*
 * Shows how full the startup disk is, beside a button that requests a system junk scan. Each time
 * the card is shown by the application, refresh runs the volume query, stores total and free
 * bytes, and from those sets the bar's value, its tint and the caption. The bar and caption start
 * hidden and appear only once a total is known. An unset free figure is kept apart from a real
 * zero by m_freeKnown, which the tint and the fraction both check.
 */
#include "UI/Shell/StorageOverviewCard.h"

#include "App/AppState.h"
#include "Core/Scanning/ScanModel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStorageInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvora {

namespace {

// QProgressBar counts in int, too small for the byte counts of a disk, so the bar shows a fraction
// in millionths: half full is 500,000.
constexpr int barResolution = 1'000'000;

// The colour goes in as #rrggbb, which drops any alpha the tint has.
QString barStyle(const QColor& tint)
{
    return QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: rgba(0,0,0,0.09); }"
                          "QProgressBar::chunk { border-radius: 3px; background: %1; }")
        .arg(tint.name());
}

} // namespace

StorageOverviewCard::StorageOverviewCard(AppState& appState, VolumeQuery query, QWidget* parent)
    : CardFrame(20, parent), m_appState(appState), m_query(std::move(query))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(16);

    row->addWidget(new SymbolTile(SymbolTileStyle::rounded(
                       QStringLiteral("internaldrive.fill"), 56, 14, Theme::heroGradient(), 26,
                       Theme::Shadow{Theme::withOpacity(Theme::blue(), 0.35), 10, QPointF(0, 4)})),
                   0, Qt::AlignVCenter);

    auto* info = new QVBoxLayout;
    info->setSpacing(6);
    info->addWidget(Theme::makeLabel(QStringLiteral("Startup Disk"), Theme::font(Theme::TextStyle::Headline),
                                     Theme::primary(palette())));
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_bar->setRange(0, barResolution);
    m_bar->setFixedHeight(6);
    // Stays hidden until refresh has a total to show, so no empty bar appears before the first
    // query.
    m_bar->hide();
    info->addWidget(m_bar);
    m_caption =
        Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette()));
    m_caption->hide();
    info->addWidget(m_caption);
    auto* infoBox = new QWidget;
    infoBox->setLayout(info);
    infoBox->setMinimumWidth(220);
    // The column takes the free width, which pushes the button to the trailing edge.
    row->addWidget(infoBox, 1, Qt::AlignVCenter);

    m_smartScan = new QPushButton(QStringLiteral("Smart Scan"));
    Theme::styleProminentButton(m_smartScan, Theme::blue(), Theme::ControlSize::Large,
                                Theme::font(Theme::TextStyle::Headline), 14, 5);
    Theme::setButtonSymbol(m_smartScan, u"sparkles", Qt::white, m_smartScan->font().pixelSize());
    connect(m_smartScan, &QPushButton::clicked, this,
            [this] { m_appState.requestScan(CleanerModule::systemJunk); });
    row->addWidget(m_smartScan, 0, Qt::AlignVCenter);
}

VolumeCapacity StorageOverviewCard::queryStartupVolume()
{
    // One request for both values of the root volume. The system's "available for important usage" is
    // macOS's; elsewhere the space available to the user is the nearest figure.
    QStorageInfo volume(QStringLiteral("/"));
    // Both fields stay unset here, which refresh treats as an unknown disk and hides the bar and
    // caption.
    if (!volume.isValid() || !volume.isReady())
        return {};
    VolumeCapacity capacity;
    // QStorageInfo reports a negative size when it has none; such a value leaves the field unset
    // rather than storing it.
    if (volume.bytesTotal() >= 0)
        capacity.totalBytes = volume.bytesTotal();
    if (volume.bytesAvailable() >= 0)
        capacity.availableBytes = volume.bytesAvailable();
    return capacity;
}

// True only above nine tenths. For a total of 105 the threshold is 90 + 4 = 94, so 94 used is not
// nearly full and 95 is.
bool StorageOverviewCard::isNearlyFull(qint64 usedBytes, qint64 totalBytes)
{
    // total / 10 × 9 + (total % 10) × 9 / 10 is exactly total × 9 / 10 truncated, without overflowing.
    const qint64 threshold = totalBytes / 10 * 9 + (totalBytes % 10) * 9 / 10;
    return usedBytes > threshold;
}

qint64 StorageOverviewCard::usedBytes() const
{
    // Never negative, even if the volume reports more free than total. With free space unknown
    // m_freeBytes is 0 and this returns the whole total, so check m_freeKnown before relying on
    // it.
    return std::max<qint64>(m_totalBytes - m_freeBytes, 0);
}

QColor StorageOverviewCard::barTint() const
{
    return m_freeKnown && isNearlyFull(usedBytes(), m_totalBytes) ? Theme::orange() : Theme::blue();
}

void StorageOverviewCard::showEvent(QShowEvent* event)
{
    CardFrame::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; those do not query the disk again.
    if (!event->spontaneous())
        refresh();
}

void StorageOverviewCard::refresh()
{
    // An empty query counts as one that found nothing.
    const VolumeCapacity capacity = m_query ? m_query() : VolumeCapacity{};
    // These three fields must be set before the bar is updated, since usedBytes and barTint read
    // them.
    m_totalBytes = capacity.totalBytes.value_or(0);
    m_freeBytes = capacity.availableBytes.value_or(0);
    m_freeKnown = capacity.availableBytes.has_value();
    const bool known = m_totalBytes > 0;
    if (known) {
        // Free space the system could not tell is unknown, not zero: an empty bar and the total alone,
        // never a full orange bar reading "Zero KB free".
        const double fraction =
            m_freeKnown ? static_cast<double>(usedBytes()) / static_cast<double>(m_totalBytes) : 0.0;
        m_bar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * barResolution));
        m_bar->setStyleSheet(barStyle(barTint()));
        m_caption->setText(
            m_freeKnown ? QStringLiteral("%1 free of %2")
                              .arg(formattedBytes(m_freeBytes), formattedBytes(m_totalBytes))
                        : QStringLiteral("%1 total — free space unknown").arg(formattedBytes(m_totalBytes)));
    }
    m_bar->setVisible(known);
    m_caption->setVisible(known);
}

} // namespace kelvora
