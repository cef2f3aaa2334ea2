/*
 * Connects the view model to the three pages and keeps the list's selection and the view model's
 * selection equal. User input goes to the view model first; the widgets then follow its change
 * signals, reading the new state from it rather than from the signal. refillList() and
 * selectListRow() write to the list under m_syncing, and takeListSelection() carries the user's
 * choice the other way when that flag is clear. An uninstall runs from the detail pane's signal
 * through requestUninstall() and its dialog to the view model, whose phase changes then switch the
 * pages.
 */
#include "UI/Uninstaller/UninstallerView.h"

#include "Core/Modules.h"
#include "Platform/Translations.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/Spinner.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Uninstaller/AppIcons.h"
#include "UI/Uninstaller/LeftoverRow.h"
#include "UI/Uninstaller/UninstallerAppDelegate.h"
#include "UI/Uninstaller/UninstallerAppListModel.h"
#include "UI/Uninstaller/UninstallerDetail.h"
#include "UI/Uninstaller/UninstallerViewModel.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelvora {

namespace {

constexpr CleanerModule module = CleanerModule::uninstaller;

} // namespace

UninstallerView::UninstallerView(QWidget* parent)
    : UninstallerView(std::make_unique<UninstallerViewModel>(), parent)
{
}

// The icon cache is created in the initialiser list because makeLoadedView() hands references to
// it to the list's delegate and to the detail pane. The pages are built before the connections,
// since the slots use their widgets without null checks.
UninstallerView::UninstallerView(std::unique_ptr<UninstallerViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_icons(std::make_unique<AppIcons>())
{
    m_stack = new QStackedWidget;
    m_idleView = makeIdleView();
    m_scanningView = makeScanningView();
    m_loadedView = makeLoadedView();
    m_stack->addWidget(m_idleView);
    m_stack->addWidget(m_scanningView);
    m_stack->addWidget(m_loadedView);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    UninstallerViewModel* vm = m_viewModel.get();
    connect(vm, &UninstallerViewModel::phaseChanged, this, &UninstallerView::showPhase);
    connect(vm, &UninstallerViewModel::progressChanged, this,
            [this] { m_pathLabel->setText(m_viewModel->progress().currentPath); });
    // The detail pane is filled again too: the selected id may now stand for changed data or for
    // no application at all.
    connect(vm, &UninstallerViewModel::appsChanged, this, [this] {
        refillList();
        showDetail();
    });
    // Text typed into the field comes back here already equal, and skipping setText() then keeps
    // the cursor where it is, as setText() would move it to the end. Text set from elsewhere is
    // copied in; the textChanged it causes stops in setSearchText(), which ignores an equal value.
    connect(vm, &UninstallerViewModel::searchTextChanged, this, [this] {
        if (m_searchField->text() != m_viewModel->searchText())
            m_searchField->setText(m_viewModel->searchText());
        refillList();
        showDetail();
    });
    connect(vm, &UninstallerViewModel::selectedAppIDChanged, this, [this] {
        selectListRow();
        showDetail();
    });
    // The view model sends no signal for the phase it is already in, so the first page is chosen
    // by hand.
    showPhase();
}

// Defaulted here and not in the header, where the types held by the unique_ptr members are still
// incomplete.
UninstallerView::~UninstallerView() = default;

QWidget* UninstallerView::makeIdleView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 20);
    column->addWidget(new SymbolLabel(systemImage(module), 72, Theme::color(accent(module))), 0,
                      Qt::AlignHCenter);
    column->addWidget(
        Theme::makeLabel(title(module), Theme::systemFont(28, QFont::Bold, true), Theme::primary(palette())),
        0, Qt::AlignHCenter);
    column->addWidget(
        Theme::makeLabel(subtitle(module), Theme::font(Theme::TextStyle::Body), Theme::secondary(palette())),
        0, Qt::AlignHCenter);
    m_scanButton = new QPushButton(QStringLiteral("Scan Applications"));
    m_scanButton->setAutoDefault(true); // Return presses it when it has the focus
    QFont label = Theme::font(Theme::TextStyle::Title3);
    label.setWeight(QFont::DemiBold);
    Theme::styleProminentButton(m_scanButton, Theme::color(accent(module)), Theme::ControlSize::Large, label,
                                24, 6);
    Theme::setButtonSymbol(m_scanButton, u"magnifyingglass", Qt::white, label.pixelSize());
    connect(m_scanButton, &QPushButton::clicked, this, [this] { m_viewModel->scan(); });
    column->addWidget(m_scanButton, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* UninstallerView::makeScanningView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 18);
    column->addWidget(new Spinner(32), 0, Qt::AlignHCenter);
    QFont heading = Theme::font(Theme::TextStyle::Title2);
    heading.setWeight(QFont::DemiBold);
    column->addWidget(
        Theme::makeLabel(QStringLiteral("Scanning applications…"), heading, Theme::primary(palette())), 0,
        Qt::AlignHCenter);
    // Paths differ in length from one report to the next; the width limit and the elision in the
    // middle keep long ones from stretching the page.
    m_pathLabel = new ElidedLabel(Qt::ElideMiddle);
    m_pathLabel->setFont(Theme::font(Theme::TextStyle::Caption));
    m_pathLabel->setColor(Theme::tertiary(palette()));
    m_pathLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pathLabel->setMaximumWidth(420);
    column->addWidget(m_pathLabel, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QSplitter* UninstallerView::makeLoadedView()
{
    m_appList = new QWidget;
    m_appList->setMinimumWidth(listMinimumWidth);
    auto* column = new QVBoxLayout(m_appList);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(QStringLiteral("Search apps"));
    m_searchField->setFont(Theme::font(Theme::TextStyle::Body));
    // The thicker focus border is balanced by smaller padding, so the text does not move when the
    // field gains focus: 1 + 3 and 2 + 2 pixels vertically, 1 + 6 and 2 + 5 horizontally.
    m_searchField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid rgba(0,0,0,0.16); border-radius: 6px;"
        " padding: 3px 6px; }"
        "QLineEdit:focus { border: 2px solid rgba(0,122,255,0.5); padding: 2px 5px; }"));
    auto* field = new QWidget;
    auto* fieldLayout = new QVBoxLayout(field);
    fieldLayout->setContentsMargins(8, 8, 8, 8);
    fieldLayout->addWidget(m_searchField);
    column->addWidget(field);
    connect(m_searchField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_viewModel->setSearchText(text); });

    m_listModel = new UninstallerAppListModel(this);
    m_list = new QListView;
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new UninstallerAppDelegate(*m_icons, m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view measures one row and uses that size for the rest, so the delegate must give all
    // rows the same height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; outline: 0; }"));
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);
    // Connected after setModel(), which gives the view a new selection model; a connection to an
    // earlier one would stay silent.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UninstallerView::takeListSelection);

    m_detail = new UninstallerDetail(*m_icons);
    connect(m_detail, &UninstallerDetail::uninstallRequested, this, &UninstallerView::requestUninstall);

    auto* split = new QSplitter(Qt::Horizontal);
    // Dragging the handle stops at the panes' minimum widths, 280 and 380, instead of folding a
    // pane away.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgba(0,0,0,0.1); }"));
    split->addWidget(m_appList);
    split->addWidget(m_detail);
    // With factor 0 the list keeps its width when the window grows, and the detail pane with
    // factor 1 takes the difference. The second size below, 3200, is just a large share for the
    // detail pane.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({listIdealWidth, 10 * listIdealWidth});
    // Tab goes from the search field to the list to the Uninstall button. The calls follow the
    // splitter's set-up because Qt orders only widgets of the same window, and the second call
    // continues the chain of the first.
    setTabOrder(m_searchField, m_list);
    setTabOrder(m_list, m_detail->uninstallButton());
    return split;
}

QWidget* UninstallerView::shownPage() const
{
    return m_stack->currentWidget();
}

// The row is created without a parent; the caller must put it into a layout, which then gives it
// one.
LeftoverRow* UninstallerView::leftoverRow(const QString& name, const QString& path, qint64 size)
{
    return new LeftoverRow(name, path, size);
}

void UninstallerView::showPhase()
{
    switch (m_viewModel->phase()) {
    case UninstallerViewModel::Phase::idle:
        m_stack->setCurrentWidget(m_idleView);
        break;
    case UninstallerViewModel::Phase::scanning:
        // scan() announces the phase before it resets the progress, so this can briefly be the
        // previous scan's path until progressChanged arrives.
        m_pathLabel->setText(m_viewModel->progress().currentPath);
        m_stack->setCurrentWidget(m_scanningView);
        break;
    case UninstallerViewModel::Phase::loaded:
        // After a scan appsChanged has already done this. It is needed when the screen is built
        // over a view model that is loaded from the start, where no such signal comes.
        refillList();
        showDetail();
        m_stack->setCurrentWidget(m_loadedView);
        break;
    }
}

// Replacing the rows can disturb the selection, and m_syncing keeps that from reaching the view
// model as a user's choice. The flag is a plain bool which selectListRow() clears on its way out,
// so that call stands after the guarded part, not within it.
void UninstallerView::refillList()
{
    m_syncing = true;
    m_listModel->setApps(m_viewModel->filteredApps());
    m_syncing = false;
    selectListRow();
}

void UninstallerView::selectListRow()
{
    m_syncing = true;
    const std::optional<QUuid> id = m_viewModel->selectedAppID();
    // The row is -1 both when nothing is selected and when the search hides the selected
    // application. In the second case just the highlight goes: the view model keeps the id, the
    // detail pane still shows the application, and the row is highlighted again once the search
    // lets it through.
    const int row = id ? m_listModel->rowOf(*id) : -1;
    QItemSelectionModel* selection = m_list->selectionModel();
    if (row >= 0)
        selection->setCurrentIndex(m_listModel->index(row), QItemSelectionModel::ClearAndSelect);
    else
        selection->clear();
    m_syncing = false;
}

// The view model answers a new id with selectedAppIDChanged, which runs selectListRow() and
// showDetail(). The selection set there falls under m_syncing, so the round trip ends here.
void UninstallerView::takeListSelection()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedIndexes();
    m_viewModel->setSelectedAppID(
        rows.isEmpty() ? std::nullopt
                       : std::optional<QUuid>(rows.first().data(UninstallerAppListModel::IdRole).toUuid()));
}

void UninstallerView::showDetail()
{
    // Read afresh each time the pane is filled: whether the application runs is not watched.
    const std::optional<InstalledApp> app = m_viewModel->selectedApp();
    // The leading test of app guards the dereference; with nothing selected both flags are false.
    m_detail->present(app, app && m_viewModel->isRunning(*app), app && m_viewModel->sharesLeftovers(*app));
}

void UninstallerView::requestUninstall()
{
    const std::optional<InstalledApp> app = m_detail->shownApp();
    // Whether the application runs is asked again, because it may have been started since the pane
    // was filled. An open dialog blocks a second one.
    if (!app || m_dialog || m_viewModel->isRunning(*app))
        return;
    const Theme::ConfirmationDialog made = Theme::makeConfirmationDialog(
        this, m_icons->pixmap(app->url, 48, devicePixelRatioF()), QStringLiteral("Move to Trash"));
    m_dialog = made.dialog;
    m_moveToTrash = made.destructive;
    m_dialog->setText(QStringLiteral("Uninstall %1?").arg(app->name));
    // The number is what will really go: for an application with 3 leftovers and a second
    // installed copy, leftoversToRemove() is empty and the text counts 0.
    m_dialog->setInformativeText(tr("The app and %n leftover items will be moved to Trash.", nullptr,
                                    Translations::count(m_viewModel->leftoversToRemove(*app).size())));
    // Application and button are captured by value. The answer comes later, when the pane may show
    // something else, and this way it does not matter whether the finished handler has already
    // reset m_moveToTrash.
    connect(m_dialog, &QMessageBox::buttonClicked, this,
            [this, app = *app, moveToTrash = m_moveToTrash](QAbstractButton* button) {
                if (button == moveToTrash)
                    m_viewModel->uninstall(app);
            });
    // Closed is done with, though it is deleted only later: the next Uninstall opens a fresh one.
    connect(m_dialog, &QMessageBox::finished, this, [this] {
        m_dialog.clear();
        m_moveToTrash = nullptr;
    });
    // Returns at once; the outcome arrives through the two connections above, which therefore have
    // to be made first.
    m_dialog->open();
}

bool UninstallerView::confirmUninstall() const
{
    return m_dialog && m_dialog->isVisible();
}

void UninstallerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

} // namespace kelvora
