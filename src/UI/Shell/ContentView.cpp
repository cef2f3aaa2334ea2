/*
 * Builds the sidebar and the detail area, and keeps the selected row, AppState and the shown
 * screen in step. A click on a row goes through takeSidebarSelection() to AppState, and the screen
 * changes only when AppState answers with selectedModuleChanged. A selection made elsewhere, such
 * as on a dashboard card, arrives by the same signal, so both paths end in selectRow() and
 * showScreen(). m_syncing keeps the row change made by selectRow() from being taken for a user's
 * choice.
 */
#include "UI/Shell/ContentView.h"

#include "App/AppState.h"
#include "UI/Device/IOSDeviceView.h"
#include "UI/Maintenance/MaintenanceView.h"
#include "UI/Scan/ScanView.h"
#include "UI/Shell/DashboardView.h"
#include "UI/Shell/FullDiskAccessBanner.h"
#include "UI/Uninstaller/UninstallerView.h"
#include "UI/Shell/SidebarDelegate.h"
#include "UI/Theme/SectionedListView.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// The sidebar's own surface: a light grey column with a hairline on its trailing edge.
class SidebarPane final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::sidebarBackground());
        painter.fillRect(QRect(width() - 1, 0, 1, height()), Theme::sidebarSeparator());
    }
};

} // namespace

// The list is built on the first call and lives as long as the program, so the returned reference
// stays valid. Its order is the order of the sidebar's rows.
const QList<std::pair<QString, QList<CleanerModule>>>& ContentView::sections()
{
    static const QList<std::pair<QString, QList<CleanerModule>>> list{
        {QStringLiteral("Cleanup"),
         {CleanerModule::systemJunk, CleanerModule::largeFiles, CleanerModule::duplicates,
          CleanerModule::uninstaller}},
        {QStringLiteral("Speed"), {CleanerModule::maintenance}},
        {QStringLiteral("Devices"), {CleanerModule::iosDevice}},
    };
    return list;
}

ContentView::ContentView(AppState& appState, QWidget* parent) : QWidget(parent), m_appState(appState)
{
    setWindowTitle(QStringLiteral("Kelvora"));
    setMinimumSize(minimumContentWidth, minimumContentHeight);

    m_model = new QStandardItemModel(this);
    for (const auto& [heading, modules] : sections()) {
        auto* section = new QStandardItem(heading);
        section->setData(true, SidebarDelegate::IsSectionRole);
        // Enabled but not selectable: a heading can never become the selection, so
        // takeSidebarSelection() finds only module rows there.
        section->setFlags(Qt::ItemIsEnabled);
        m_model->appendRow(section);
        for (CleanerModule module : modules) {
            auto* row = new QStandardItem(title(module));
            // Stored as an int, which selectRow() compares and takeSidebarSelection() casts back
            // to the module.
            row->setData(static_cast<int>(module), SidebarDelegate::ModuleRole);
            row->setData(rawValue(module), Qt::AccessibleDescriptionRole);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_model->appendRow(row);
        }
    }

    auto* pane = new SidebarPane;
    pane->setMinimumWidth(200);
    auto* paneLayout = new QVBoxLayout(pane);
    // The right margin of 1 keeps the list off the last pixel column, where SidebarPane paints its
    // hairline.
    paneLayout->setContentsMargins(0, 8, 1, 8);
    m_sidebar = new SectionedListView(SidebarDelegate::IsSectionRole);
    m_sidebar->setModel(m_model);
    m_sidebar->setItemDelegate(new SidebarDelegate(m_sidebar));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setMouseTracking(true);
    m_sidebar->setFocusPolicy(Qt::StrongFocus);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sidebar->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    m_sidebar->viewport()->setAutoFillBackground(false);
    paneLayout->addWidget(m_sidebar);

    auto* detail = new QWidget;
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    m_bannerArea = new QWidget;
    auto* bannerLayout = new QVBoxLayout(m_bannerArea);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    m_banner = new FullDiskAccessBanner;
    bannerLayout->addWidget(m_banner);
    // Maximum stops the banner's area from growing past its size hint, so the spare height goes to
    // the screen below, which showScreen() adds with stretch 1.
    m_bannerArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_detailLayout->addWidget(m_bannerArea);

    auto* splitter = new QSplitter(Qt::Horizontal);
    // Together with the pane's minimum width this keeps the sidebar from being dragged shut.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    splitter->addWidget(pane);
    splitter->addWidget(detail);
    // With stretch 0 against 1, a wider window gives its extra width to the detail area and the
    // sidebar keeps its own.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // At the minimum width this gives 220 for the sidebar and 960 - 220 = 740 for the detail area.
    splitter->setSizes({220, minimumContentWidth - 220});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_sidebar->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeSidebarSelection(); });
    connect(&m_appState, &AppState::selectedModuleChanged, this, [this](std::optional<CleanerModule> module) {
        selectRow(module);
        showScreen(module);
    });

    // The connections above report changes only, so the state that AppState already holds is
    // applied by hand once.
    selectRow(m_appState.selectedModule());
    showScreen(m_appState.selectedModule());
}

// Makes a new screen on every call and hands it over without a parent; showScreen() puts it into
// the detail layout, which gives it one. The tool folders are read at this moment, so a later
// change of them does not reach a device screen already built.
QWidget* ContentView::makeScreen(std::optional<CleanerModule> module)
{
    if (!module)
        return new DashboardView(m_appState);
    switch (*module) {
    case CleanerModule::systemJunk:
    case CleanerModule::largeFiles:
    case CleanerModule::duplicates:
        return new ScanView(*module, m_appState);
    case CleanerModule::iosDevice:
        return new IOSDeviceView(m_deviceToolDirectories);
    case CleanerModule::uninstaller:
        return new UninstallerView;
    case CleanerModule::maintenance:
        return new MaintenanceView;
    }
    Q_UNREACHABLE();
    return nullptr;
}

void ContentView::showScreen(std::optional<CleanerModule> module)
{
    if (m_screen) {
        // Deferred: the old screen may be inside its own signal (a dashboard card's click).
        m_detailLayout->removeWidget(m_screen);
        // Hidden at once, because the old screen lives on until the event loop runs its deletion
        // and would otherwise stay visible beside the new one.
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = makeScreen(module);
    m_detailLayout->addWidget(m_screen, 1);
    m_screen->show();
}

// Moves the sidebar's selection to the module's row, or clears it when there is no module. The
// selection model emits selectionChanged during these calls, so m_syncing must be set before them
// and reset only after them.
void ContentView::selectRow(std::optional<CleanerModule> module)
{
    m_syncing = true;
    QItemSelectionModel* selection = m_sidebar->selectionModel();
    QModelIndex target;
    for (int row = 0; module && row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        // The heading test is needed because a heading has no ModuleRole: its toInt() gives 0,
        // which would match a module whose value is 0.
        if (!index.data(SidebarDelegate::IsSectionRole).toBool() &&
            index.data(SidebarDelegate::ModuleRole).toInt() == static_cast<int>(*module))
            target = index;
    }
    if (target.isValid())
        selection->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    else
        selection->clear();
    m_syncing = false;
}

void ContentView::takeSidebarSelection()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = m_sidebar->selectionModel()->selectedIndexes();
    if (rows.isEmpty()) {
        // An empty selection means the dashboard, the counterpart of selectRow() clearing the rows
        // for no module.
        m_appState.setSelectedModule(std::nullopt);
        return;
    }
    m_appState.setSelectedModule(
        static_cast<CleanerModule>(rows.first().data(SidebarDelegate::ModuleRole).toInt()));
}

} // namespace kelvora
