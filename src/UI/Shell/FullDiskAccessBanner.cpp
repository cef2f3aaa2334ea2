/*
 * Shows an orange card asking for Full Disk Access and hides it once the access is there. The
 * constructor probes once and stores the result directly; later probes run when the application
 * becomes active and pass through setGranted(), which alone changes the visibility afterwards and
 * emits grantedChanged.
 */
#include "UI/Shell/FullDiskAccessBanner.h"

#include "Core/FullDiskAccess.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvora {
namespace {

// Orange wash with an orange hairline inside its rounded edge.
class BannerCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());
        painter.fillPath(Theme::roundedRect(bounds, 12), Theme::withOpacity(Theme::orange(), 0.12));
        painter.setPen(QPen(Theme::withOpacity(Theme::orange(), 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so moving the path in by 0.5 keeps the whole line
        // inside the card. The radius shrinks by the same amount, 12 - 0.5 = 11.5, to stay
        // parallel to the filled edge.
        painter.drawPath(Theme::roundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    }
};

} // namespace

FullDiskAccessBanner::FullDiskAccessBanner(QWidget* parent) : QWidget(parent)
{
    auto* card = new BannerCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolLabel(QStringLiteral("lock.shield.fill"),
                                   Theme::font(Theme::TextStyle::Title2).pixelSize(), Theme::orange()),
                   0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    QFont titleFont = Theme::font(Theme::TextStyle::Callout);
    titleFont.setWeight(QFont::DemiBold);
    text->addWidget(Theme::makeLabel(tr("Grant Full Disk Access"), titleFont, Theme::primary(palette())));
    text->addWidget(
        Theme::makeLabel(tr("Kelvora can only see part of your junk until you allow it in System Settings."),
                         Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette())));
    row->addLayout(text);
    row->addStretch(1);

    m_openSettings = new QPushButton(tr("Open Settings"));
    Theme::styleProminentButton(m_openSettings, Theme::orange(), Theme::ControlSize::Regular);
    connect(m_openSettings, &QPushButton::clicked, this, [] { FullDiskAccess::openSettings(); });
    row->addWidget(m_openSettings, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(this);
    // The margins belong to the banner itself, not to its surroundings, so the gap around the card
    // vanishes with it when it is hidden.
    outer->setContentsMargins(16, 12, 16, 0);
    outer->addWidget(card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Only a change of state counts, and only a change to active: not the banner's first appearance.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            setGranted(FullDiskAccess::isGranted());
    });
    // Set without setGranted(), so making the banner emits no grantedChanged; an owner reads
    // granted() for the first state. When access is missing nothing is shown here: the banner has
    // no parent yet in some uses, and an explicit show() would open it as a window of its own.
    m_granted = FullDiskAccess::isGranted();
    if (m_granted)
        hide();
}

// Does nothing when the probe repeats the known result, so returning to the application without a
// change emits no signal. On a change the value and the visibility are set first, and a receiver
// of the signal finds both up to date.
void FullDiskAccessBanner::setGranted(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    setVisible(!granted);
    Q_EMIT grantedChanged(granted);
}

} // namespace kelvora
