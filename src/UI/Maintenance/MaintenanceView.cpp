/*
 * Builds the screen once, in the constructor, and afterwards only passes things along: the view
 * model's signals refresh the cards and the heading, and the signals of the cards and the list
 * lead back to its run() and remove(). Each showing starts a new listing, whose result reaches the
 * heading and the list model through the same agentsChanged signal. A removal goes through
 * requestRemove(), which keeps a copy of the agent while the dialog is open and hands it on only
 * when the confirming button is clicked.
 */
#include "UI/Maintenance/MaintenanceView.h"

#include "UI/Maintenance/LaunchAgentsList.h"
#include "UI/Maintenance/LaunchAgentsModel.h"
#include "UI/Maintenance/MaintenanceViewModel.h"
#include "UI/Maintenance/TaskCard.h"
#include "UI/Theme/AdaptiveGridLayout.h"
#include "UI/Theme/Theme.h"

#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kelvora {

namespace {
constexpr int inset = 28;
}

MaintenanceView::MaintenanceView(QWidget* parent)
    : MaintenanceView(std::make_unique<MaintenanceViewModel>(), parent)
{
}

MaintenanceView::MaintenanceView(std::unique_ptr<MaintenanceViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scrollArea = Theme::makeScrollArea();
    outer->addWidget(m_scrollArea);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(24);
    column->addLayout(makeHeader());

    m_grid = new AdaptiveGridLayout(minimumColumnWidth, gridSpacing);
    for (MaintenanceTask task : allMaintenanceTasks) {
        auto* card = new TaskCard(task);
        connect(card, &TaskCard::runRequested, m_viewModel.get(), &MaintenanceViewModel::run);
        m_grid->addWidget(card);
        m_cards.append(card);
    }
    column->addLayout(m_grid);
    column->addLayout(makeAgentsSection());
    // Takes up the spare height, so the sections stay at the top of a tall window.
    column->addStretch();
    Theme::setScrollContent(m_scrollArea, content);

    connect(m_viewModel.get(), &MaintenanceViewModel::taskStatesChanged, this,
            &MaintenanceView::showTaskStates);
    connect(m_viewModel.get(), &MaintenanceViewModel::agentsChanged, this, &MaintenanceView::showAgentCount);
    // The signals tell only of later changes, so the first state is drawn by hand. Both calls need
    // the cards and the heading made above.
    showTaskStates();
    showAgentCount();
}

// Defined here because the header only declares MaintenanceViewModel, and the unique_ptr needs the
// complete type to delete it.
MaintenanceView::~MaintenanceView() = default;

QLayout* MaintenanceView::makeHeader()
{
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(Theme::makeLabel(title(CleanerModule::maintenance),
                                       Theme::systemFont(28, QFont::Bold, true), Theme::primary(palette())));
    header->addWidget(Theme::makeLabel(subtitle(CleanerModule::maintenance),
                                       Theme::font(Theme::TextStyle::Title3), Theme::secondary(palette())));
    return header;
}

QLayout* MaintenanceView::makeAgentsSection()
{
    auto* section = new QVBoxLayout;
    section->setSpacing(10);
    QFont heading = Theme::font(Theme::TextStyle::Title3);
    heading.setWeight(QFont::DemiBold);
    m_heading = Theme::makeLabel(QString(), heading, Theme::primary(palette()));
    section->addWidget(m_heading);
    QLabel* description =
        Theme::makeLabel(QStringLiteral("Launch agents and daemons that start automatically. "
                                        "Removing a user agent moves its file to Trash."),
                         Theme::font(Theme::TextStyle::Subheadline), Theme::secondary(palette()));
    description->setWordWrap(true);
    section->addWidget(description);

    // The model comes first: the list takes it by reference and sizes itself to its rows at once.
    m_model = new LaunchAgentsModel(*m_viewModel, this);
    m_list = new LaunchAgentsList(*m_model);
    // agent(row) refers into the model's own list and holds only until the next reset, so
    // requestRemove() takes a copy.
    connect(m_list, &LaunchAgentsList::removeRequested, this,
            [this](int row) { requestRemove(m_model->agent(row)); });
    // The selection model comes with setModel(), which the list's constructor has already called;
    // a later setModel() would replace it and lose this connection.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MaintenanceView::revealCurrentRow);
    section->addWidget(m_list);
    return section;
}

void MaintenanceView::showTaskStates()
{
    const MaintenanceViewModel::TaskStates& states = m_viewModel->taskStates();
    for (TaskCard* card : std::as_const(m_cards)) {
        const auto it = states.find(card->task());
        // A task with no entry in the map reaches its card as nullopt; run() is what adds the
        // entry.
        card->setState(it == states.end() ? std::nullopt : std::optional(*it));
    }
}

void MaintenanceView::showAgentCount()
{
    // A heading with its number in brackets: the same words for one item and for many.
    m_heading->setText(QStringLiteral("Background Items (%1)").arg(m_viewModel->agents().size()));
}

// The list never scrolls itself, so the screen follows the keyboard's row.
void MaintenanceView::revealCurrentRow()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    const QRect row = m_list->visualRect(current);
    // visualRect() is in the list viewport's coordinates, while ensureVisible() expects those of
    // the scrolled content. The margin counts from the row's centre: for a row 52 high it is 26 +
    // 8 = 34, which shows the whole row and 8 more above and below.
    const QPoint centre = m_list->viewport()->mapTo(m_scrollArea->widget(), row.center());
    m_scrollArea->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 8);
}

TaskCard* MaintenanceView::taskCard(MaintenanceTask task) const
{
    for (TaskCard* card : m_cards)
        if (card->task() == task)
            return card;
    return nullptr;
}

int MaintenanceView::taskGridColumnCount() const
{
    // Worked out from the grid's present width, so it means something only once the layout has
    // run.
    return m_grid->columnCount(m_grid->geometry().width());
}

void MaintenanceView::requestRemove(const LaunchAgent& agent)
{
    // One question at a time: a further request is dropped and the pending agent stays. The
    // QPointer turns null by itself once the closed dialog is deleted, which opens the way for the
    // next request.
    if (m_dialog)
        return;
    // Copied because a new listing may replace the model's agents while the dialog is open.
    m_agentToRemove = agent;
    m_dialog = new QMessageBox(this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowTitle(QStringLiteral("Kelvora"));
    m_dialog->setText(QStringLiteral("Remove %1?").arg(agent.label));
    m_dialog->setInformativeText(QStringLiteral(
        "The launch agent file will be moved to Trash. It stops running after the next login."));
    m_dialog->setStyleSheet(QStringLiteral("QMessageBox { background: #F4F4F4; }"
                                           "QLabel#qt_msgbox_label { font-weight: 600; min-width: 280px; }"
                                           "QLabel#qt_msgbox_informativelabel { color: rgba(0,0,0,0.6); }"));
    m_moveToTrash = m_dialog->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
    Theme::styleBorderedButton(m_moveToTrash, Theme::ControlSize::Regular, Theme::red());
    QPushButton* cancel = m_dialog->addButton(QMessageBox::Cancel);
    Theme::styleBorderedButton(cancel);
    // Return and Escape both lead to Cancel, so moving the file takes a deliberate choice of the
    // other button.
    m_dialog->setDefaultButton(cancel);
    m_dialog->setEscapeButton(QMessageBox::Cancel);
    // Has to run before the finished handler below, which clears the pending agent; QMessageBox
    // reports the click first and then closes.
    connect(m_dialog, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        // Not awaited: the rescan that follows takes the row away (or brings it back anew).
        if (button == m_moveToTrash && m_agentToRemove)
            m_viewModel->remove(*m_agentToRemove);
    });
    // However the dialog goes, nothing is pending any more.
    connect(m_dialog, &QDialog::finished, this, [this] {
        m_agentToRemove.reset();
        // The button belongs to the dialog and is deleted with it, so the pointer must not outlive
        // the closing.
        m_moveToTrash = nullptr;
    });
    // Returns at once, without waiting for an answer; the outcome arrives through the two handlers
    // above.
    m_dialog->open();
}

void MaintenanceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the screen comes into view; a window coming back from the Dock is not a new showing.
    if (!event->spontaneous())
        m_viewModel->loadAgents();
}

void MaintenanceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

} // namespace kelvora
