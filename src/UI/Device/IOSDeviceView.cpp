/*
 * Builds the device screen as one scrolling column and keeps its device part in step with the view
 * model. The constructor lays out the header, the device section and the backups list once. After
 * that each deviceResultChanged signal runs showDetection, which replaces the outcome cards and
 * then has placeMediaSection create, update or remove the camera-roll section. Showing the screen
 * starts the loading, so data comes back through signals and not through return values. m_column
 * and m_outcomeLayout must exist before showDetection first runs, because it writes into both.
 */
#include "UI/Device/IOSDeviceView.h"

#include "Core/Modules.h"
#include "Core/Scanning/ScanModel.h"
#include "UI/Device/DeviceWidgets.h"
#include "UI/Device/IOSBackupsList.h"
#include "UI/Device/IOSDeviceViewModel.h"
#include "UI/Device/IOSMediaSection.h"
#include "UI/Device/PlainCard.h"
#include "UI/Device/UsageBar.h"
#include "UI/Theme/Spinner.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kelvora {

namespace {

using DeviceWidgets::weighted;

QColor moduleAccent()
{
    return Theme::color(accent(CleanerModule::iosDevice));
}

// The platform's content-unavailable notice: a large symbol, a title and a description, centred.
QWidget* notice(QStringView symbol, const QString& title, const QString& description)
{
    // Created without a parent: the layout the caller adds the card to gives it one, and with it
    // an owner.
    auto* card = new PlainCard;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(new SymbolLabel(symbol.toString(), 34, Theme::secondary(card->palette())), 0,
                      Qt::AlignHCenter);
    QLabel* heading = Theme::makeLabel(title, weighted(Theme::font(Theme::TextStyle::Title3), QFont::Bold),
                                       Theme::primary(card->palette()));
    heading->setObjectName(QStringLiteral("title"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel* text =
        Theme::makeLabel(description, Theme::font(Theme::TextStyle::Body), Theme::secondary(card->palette()));
    text->setObjectName(QStringLiteral("description"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    // Added without an alignment, unlike the symbol and the heading, so the label gets the card's
    // full width to wrap in; its own alignment centres the lines.
    column->addWidget(text);
    return card;
}

QWidget* deviceCard(const IOSDevice& device)
{
    auto* card = new PlainCard;
    card->setObjectName(QStringLiteral("deviceCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new SymbolLabel(QStringLiteral("iphone.gen3"), 40, moduleAccent()), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    QLabel* name = Theme::makeLabel(device.name, Theme::font(Theme::TextStyle::Headline),
                                    Theme::primary(card->palette()));
    name->setObjectName(QStringLiteral("name"));
    column->addWidget(name);
    QLabel* version =
        Theme::makeLabel(QStringLiteral("iOS %1").arg(device.productVersion),
                         Theme::font(Theme::TextStyle::Caption), Theme::secondary(card->palette()));
    version->setObjectName(QStringLiteral("version"));
    column->addWidget(version);
    // The fraction divides by the total, so a device without a positive total gets a card with
    // neither bar nor usage line. With 32 GB used of 128 GB the bar receives 0.25.
    if (device.totalBytes > 0) {
        auto* bar = new UsageBar(
            static_cast<double>(device.usedBytes()) / static_cast<double>(device.totalBytes), moduleAccent());
        bar->setObjectName(QStringLiteral("usageBar"));
        column->addWidget(bar);
        QLabel* usage =
            Theme::makeLabel(QString::fromUtf8("%1 used of %2 \u2014 %3 free")
                                 .arg(formattedBytes(device.usedBytes()), formattedBytes(device.totalBytes),
                                      formattedBytes(device.freeBytes)),
                             Theme::font(Theme::TextStyle::Caption), Theme::secondary(card->palette()));
        usage->setObjectName(QStringLiteral("usage"));
        column->addWidget(usage);
    }
    row->addLayout(column, 1);
    return card;
}

} // namespace

// Members initialise in declaration order, m_toolDirectories before m_viewModel, so the list is
// copied before it is moved into the view model. Swapping the two declarations would copy from a
// moved-from list.
IOSDeviceView::IOSDeviceView(QStringList toolDirectories, QWidget* parent)
    : QWidget(parent), m_toolDirectories(toolDirectories),
      m_viewModel(std::make_unique<IOSDeviceViewModel>(std::move(toolDirectories)))
{
    m_scroll = Theme::makeScrollArea();
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(24);
    m_column->addWidget(makeHeader());
    m_column->addWidget(makeDeviceSection());
    m_backups = new IOSBackupsList(*m_viewModel);
    m_column->addWidget(m_backups);
    m_column->addStretch();
    Theme::setScrollContent(m_scroll, content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(m_viewModel.get(), &IOSDeviceViewModel::deviceResultChanged, this, &IOSDeviceView::showDetection);
    // The signal carries no value, so the slot asks the view model. The button is off exactly
    // while a detection runs, when a click would only get the running one's future.
    connect(m_viewModel.get(), &IOSDeviceViewModel::detectingChanged, this,
            [this] { m_refreshButton->setEnabled(!m_viewModel->detecting()); });
    // No result exists yet, so this call puts up the spinner card; without it the section would
    // stay blank until the first detection ends.
    showDetection();
}

// Defined here because unique_ptr needs the complete IOSDeviceViewModel to delete it, and the
// header only declares that class.
IOSDeviceView::~IOSDeviceView() = default;

// Out of the header for a similar reason: QPointer casts its QObject pointer to IOSMediaSection,
// which takes the full class.
IOSMediaSection* IOSDeviceView::mediaSection() const
{
    return m_mediaSection;
}

QWidget* IOSDeviceView::makeHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(Theme::makeLabel(title(CleanerModule::iosDevice),
                                       Theme::systemFont(28, QFont::Bold, true), Theme::primary(palette())));
    column->addWidget(Theme::makeLabel(subtitle(CleanerModule::iosDevice),
                                       Theme::font(Theme::TextStyle::Title3), Theme::secondary(palette())));
    return header;
}

QWidget* IOSDeviceView::makeDeviceSection()
{
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* row = new QHBoxLayout;
    row->addWidget(Theme::makeLabel(QStringLiteral("Connected Device"),
                                    weighted(Theme::font(Theme::TextStyle::Title3), QFont::DemiBold),
                                    Theme::primary(palette())));
    row->addStretch();
    m_refreshButton = DeviceWidgets::button(QStringLiteral("Refresh"), u"arrow.clockwise");
    // The returned future is ignored, since the outcome arrives through deviceResultChanged.
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_viewModel->refreshDevices(); });
    row->addWidget(m_refreshButton);
    column->addLayout(row);
    // The cards get a layout of their own, so showDetection can clear it without touching the
    // title row and the button.
    m_outcomeLayout = new QVBoxLayout;
    m_outcomeLayout->setSpacing(10);
    column->addLayout(m_outcomeLayout);
    return section;
}

void IOSDeviceView::showDetection()
{
    DeviceWidgets::clear(m_outcomeLayout);
    // The listed cards come from the layout just cleared, so both are emptied together and
    // deviceCards() matches the current result.
    m_deviceCards.clear();
    const auto& result = m_viewModel->deviceResult();
    // Taken only until the first detection ends: a later refresh keeps the old result while it
    // runs, so the cards stay up and no spinner replaces them.
    if (!result) {
        m_outcome = Outcome::Detecting;
        auto* card = new PlainCard;
        auto* layout = new QHBoxLayout(card);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addWidget(new Spinner(24), 0, Qt::AlignCenter);
        m_outcomeLayout->addWidget(card);
    } else if (std::holds_alternative<IOSDeviceManager::ToolsMissing>(*result)) {
        m_outcome = Outcome::ToolsMissing;
        m_outcomeLayout->addWidget(
            notice(u"cable.connector", QStringLiteral("Device tools not installed"),
                   QStringLiteral("Install libimobiledevice to talk to iPhones and iPads:\n"
                                  "brew install libimobiledevice")));
    } else if (const auto* found = std::get_if<IOSDeviceManager::Devices>(&*result);
               found && !found->devices.isEmpty()) {
        m_outcome = Outcome::Devices;
        for (const IOSDevice& device : found->devices) {
            QWidget* card = deviceCard(device);
            m_deviceCards.append(card);
            m_outcomeLayout->addWidget(card);
        }
    } else {
        // An empty device list lands here, as does any result that is neither ToolsMissing nor
        // Devices.
        m_outcome = Outcome::NoDevice;
        m_outcomeLayout->addWidget(
            notice(u"iphone.slash", QStringLiteral("No device connected"),
                   QStringLiteral("Connect an iPhone or iPad with a cable and tap Trust on the device.")));
    }
    // Runs for every outcome, so a result without a device also removes the section left from the
    // one before.
    placeMediaSection();
}

void IOSDeviceView::placeMediaSection()
{
    const std::optional<IOSDevice> first = m_viewModel->firstDevice();
    if (!first) {
        // Deletion resets the QPointer to null, so the next detected device gets a fresh section.
        // If there was none, deleting null does nothing.
        delete m_mediaSection;
        return;
    }
    if (m_mediaSection) {
        // The same first device keeps the section's state; another one starts it over.
        m_mediaSection->setDevice(*first);
        return;
    }
    m_mediaSection = new IOSMediaSection(*first, m_toolDirectories);
    // The header is item 0, the device section 1 and the backups list 2, so inserting at 2 puts
    // the section between devices and backups. A new item above the backups list would shift this
    // index.
    m_column->insertWidget(2, m_mediaSection);
    // A child that joins an already visible parent starts out hidden, so it is shown here; on a
    // hidden screen it appears together with its parent.
    if (isVisible())
        m_mediaSection->show();
}

void IOSDeviceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

void IOSDeviceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and do not load again.
    if (!event->spontaneous())
        m_viewModel->load();
}

} // namespace kelvora
