/*
 * Builds the camera-roll section as four stacked pages and keeps them in step with the view model.
 * Clicks and show events call the view model, which changes its state and emits signals; the
 * show... slots then copy that state into the widgets. The device held here supplies the udid for
 * those calls, read at the moment of the call. The tree gets its rows from an item model on the
 * same view model, and its height is computed from them.
 */
#include "UI/Device/IOSMediaSection.h"

#include "Platform/Translations.h"
#include "UI/Device/DeviceDialog.h"
#include "UI/Device/DeviceWidgets.h"
#include "UI/Device/IOSMediaDelegate.h"
#include "UI/Device/IOSMediaTreeModel.h"
#include "UI/Device/IOSMediaViewModel.h"
#include "UI/Device/PlainCard.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// The browser grows with its open folders up to this height, then scrolls inside.
constexpr int maximumBrowserHeight = 440;

} // namespace

// No listing is asked for here; the first one waits until the section is visible, so a section
// that is never shown does not run the device tools.
IOSMediaSection::IOSMediaSection(IOSDevice device, QStringList toolDirectories, QWidget* parent)
    : QWidget(parent), m_device(std::move(device)),
      m_viewModel(std::make_unique<IOSMediaViewModel>(std::move(toolDirectories)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    m_title = Theme::makeLabel(
        QString(), DeviceWidgets::weighted(Theme::font(Theme::TextStyle::Title3), QFont::DemiBold),
        Theme::primary(palette()));
    header->addWidget(m_title);
    header->addStretch();
    m_refreshButton = DeviceWidgets::button(QStringLiteral("Refresh"), u"arrow.clockwise");
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_viewModel->load(m_device.udid); });
    header->addWidget(m_refreshButton);
    column->addLayout(header);
    QLabel* note = Theme::makeLabel(
        QString::fromUtf8(
            "Files in the camera roll, via USB. Deleting here is permanent \u2014 the device has no trash."),
        Theme::font(Theme::TextStyle::Subheadline), Theme::secondary(palette()));
    note->setWordWrap(true);
    column->addWidget(note);

    m_stack = new QStackedWidget;
    // The array is indexed by View, so each page must sit at the number of its enumerator;
    // showPhase picks the page by the same cast.
    m_pages[int(View::Loading)] = DeviceWidgets::progressRow(QString::fromUtf8("Reading camera roll\u2026"));
    m_pages[int(View::Failed)] = makeFailureView();
    m_pages[int(View::Empty)] =
        DeviceWidgets::paddedNote(QStringLiteral("No media found in the camera roll."));
    // This also creates the item model, which connects to foldersChanged in its constructor. Qt
    // calls slots in the order they were connected, so the rows are reset before showPhase hears
    // the same signal.
    m_pages[int(View::Browser)] = makeBrowser();
    for (QWidget* page : m_pages)
        m_stack->addWidget(page);
    column->addWidget(m_stack);

    connect(m_viewModel.get(), &IOSMediaViewModel::phaseChanged, this, &IOSMediaSection::showPhase);
    // The view model replaces its folders while the phase is still Loading, so this call keeps the
    // loading row; the phaseChanged that follows switches to the browser or the empty text.
    connect(m_viewModel.get(), &IOSMediaViewModel::foldersChanged, this, &IOSMediaSection::showPhase);
    connect(m_viewModel.get(), &IOSMediaViewModel::selectionChanged, this, &IOSMediaSection::showSelection);
    connect(m_viewModel.get(), &IOSMediaViewModel::workingChanged, this, &IOSMediaSection::showSelection);
    connect(m_viewModel.get(), &IOSMediaViewModel::statusMessageChanged, this, &IOSMediaSection::showStatus);
    setDevice(m_device);
    // Signals report later changes only, so the starting state has to be put into the widgets by
    // hand: the loading row, no selected files with both buttons disabled, and a hidden status
    // line.
    showPhase();
    showSelection();
    showStatus();
}

// Defined here because the header only forward-declares IOSMediaViewModel, and the unique_ptr
// needs the complete type to delete it.
IOSMediaSection::~IOSMediaSection() = default;

QWidget* IOSMediaSection::makeFailureView()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 13, Theme::orange()),
                      0, Qt::AlignVCenter);
    m_failureText = Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Body), Theme::orange());
    m_failureText->setWordWrap(true);
    layout->addWidget(m_failureText, 1);
    return row;
}

QWidget* IOSMediaSection::makeBrowser()
{
    auto* card = new PlainCard;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // A view does not take ownership of its model or delegate, so both get a parent: the section
    // for the model, the tree for the delegate.
    m_model = new IOSMediaTreeModel(*m_viewModel, this);
    m_tree = new QTreeView;
    m_tree->setModel(m_model);
    m_tree->setItemDelegate(new IOSMediaDelegate(m_tree));
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setIndentation(22);
    // The ticks are the selection, kept in the view model by device path; the view's own row
    // selection stays off although the model flags its rows as selectable.
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setFocusPolicy(Qt::StrongFocus);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setAccessibleName(QStringLiteral("Camera roll"));
    m_tree->setStyleSheet(
        QStringLiteral("QTreeView { background: transparent; outline: 0; padding: 0 16px 0 12px; }"));
    m_tree->viewport()->setAutoFillBackground(false);
    // A new listing (after a delete, a "Refresh") keeps open the folders that were open.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_openFolders.clear();
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (const QModelIndex folder = m_model->index(row, 0); m_tree->isExpanded(folder))
                m_openFolders.append(folder.data(IOSMediaTreeModel::PathRole).toString());
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        for (const QString& path : std::as_const(m_openFolders))
            if (const QModelIndex folder = m_model->folderIndex(path); folder.isValid())
                m_tree->expand(folder);
    });
    // The tree has a fixed height, so opening or closing a folder must recompute it.
    connect(m_tree, &QTreeView::expanded, this, &IOSMediaSection::fitBrowserHeight);
    connect(m_tree, &QTreeView::collapsed, this, &IOSMediaSection::fitBrowserHeight);
    column->addWidget(m_tree);
    column->addWidget(DeviceWidgets::divider());

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->setSpacing(8);
    m_selectedLabel =
        Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Callout), Theme::secondary(palette()));
    bar->addWidget(m_selectedLabel);
    bar->addStretch();
    m_exportButton = DeviceWidgets::button(QStringLiteral("Export Selected to Downloads"));
    connect(m_exportButton, &QPushButton::clicked, this,
            [this] { m_viewModel->exportSelected(m_device.udid); });
    bar->addWidget(m_exportButton);
    m_deleteButton = DeviceWidgets::button(QStringLiteral("Delete from Device"), u"trash", Theme::red());
    connect(m_deleteButton, &QPushButton::clicked, this, &IOSMediaSection::requestDelete);
    bar->addWidget(m_deleteButton);
    column->addLayout(bar);

    m_statusLabel =
        Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette()));
    m_statusLabel->setContentsMargins(12, 0, 12, 8);
    m_statusLabel->setWordWrap(true);
    column->addWidget(m_statusLabel);
    return card;
}

void IOSMediaSection::setDevice(const IOSDevice& device)
{
    // Compared before the assignment below, which would make the two udids equal and hide a change
    // of device. The title is set in both cases, since the same device can arrive with a new name.
    const bool another = device.udid != m_device.udid;
    m_device = device;
    m_title->setText(QStringLiteral("Photos & Videos on %1").arg(m_device.name));
    if (!another)
        return;
    // The dialog asked about the files of the previous device.
    if (m_dialog)
        m_dialog->reject();
    // A hidden section does not list now; showEvent loads the stored device when it next appears.
    if (isVisible())
        m_viewModel->load(m_device.udid);
}

// The folders count only once the phase is Loaded: the view model keeps the previous listing while
// a new one loads and after a failure, so the list alone would not tell which page to show.
IOSMediaSection::View IOSMediaSection::shownView() const
{
    const IOSMediaViewModel::Phase& phase = m_viewModel->phase();
    if (std::holds_alternative<IOSMediaViewModel::Loading>(phase))
        return View::Loading;
    if (std::holds_alternative<IOSMediaViewModel::Failed>(phase))
        return View::Failed;
    return m_viewModel->folders().isEmpty() ? View::Empty : View::Browser;
}

void IOSMediaSection::showPhase()
{
    if (const auto* failed = std::get_if<IOSMediaViewModel::Failed>(&m_viewModel->phase()))
        m_failureText->setText(failed->message);
    const View view = shownView();
    m_refreshButton->setVisible(std::holds_alternative<IOSMediaViewModel::Loaded>(m_viewModel->phase()));
    QWidget* page = m_pages[int(view)];
    // The stack takes the height of the page shown, not of its tallest page.
    for (QWidget* each : m_pages)
        each->setSizePolicy(QSizePolicy::Preferred,
                            each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_stack->setCurrentWidget(page);
    if (view == View::Browser)
        fitBrowserHeight();
    // The page's height may have changed, so the layout around the section must ask for its size
    // again.
    updateGeometry();
}

void IOSMediaSection::showSelection()
{
    const auto count = Translations::count(m_viewModel->selection().size());
    m_selectedLabel->setText(tr("%n files selected", nullptr, count));
    const bool enabled = count > 0 && !m_viewModel->working();
    // A disabled button gives its focus to the next widget in the chain, far down the screen; the keyboard
    // stays with the files instead.
    if (!enabled && (m_exportButton->hasFocus() || m_deleteButton->hasFocus()))
        m_tree->setFocus(Qt::OtherFocusReason);
    // Disabled only after the focus check above; a button that is already disabled has lost its
    // focus, and hasFocus would miss it.
    m_exportButton->setEnabled(enabled);
    m_deleteButton->setEnabled(enabled);
}

void IOSMediaSection::showStatus()
{
    const std::optional<QString>& status = m_viewModel->statusMessage();
    m_statusLabel->setText(status.value_or(QString()));
    m_statusLabel->setVisible(status.has_value());
}

// Adds 34 for a folder row and 26 for each file of an open folder, then caps the sum. Three
// folders, one of them open with 10 files, give 3 × 34 + 10 × 26 = 362, so the tree gets 366. A
// single folder open with 20 files gives 34 + 520 = 554, over the limit of 440, so the tree gets
// 444 and scrolls.
void IOSMediaSection::fitBrowserHeight()
{
    int height = 0;
    for (int folder = 0; folder < m_model->rowCount(); ++folder) {
        height += IOSMediaDelegate::folderRowHeight;
        const QModelIndex index = m_model->index(folder, 0);
        if (m_tree->isExpanded(index)) {
            height += m_model->rowCount(index) * IOSMediaDelegate::fileRowHeight;
        }
        // The sum can only grow, so past the limit the remaining folders cannot change the result.
        if (height > maximumBrowserHeight)
            break;
    }
    m_tree->setFixedHeight(std::min(height, maximumBrowserHeight) + 4);
}

void IOSMediaSection::requestDelete()
{
    if (m_dialog || m_viewModel->selection().isEmpty() || m_viewModel->working())
        return;
    const int count = Translations::count(m_viewModel->selection().size());
    // The callback carries no file list: deleteSelected works from the ticks at the moment of
    // confirmation, not from the count in the title.
    m_dialog = DeviceDialog::make(
        this, tr("Delete %n files from %1?", nullptr, count).arg(m_device.name),
        QStringLiteral(
            "This permanently deletes the files from the device. It cannot be undone. Export anything "
            "you want to keep first."),
        QStringLiteral("Delete Permanently"), [this] { m_viewModel->deleteSelected(m_device.udid); });
    m_dialog->open();
}

// A spontaneous show comes from the window system, such as a restored window, and keeps the
// listing and the ticks. Any other show starts a new listing, which clears the ticks.
void IOSMediaSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_viewModel->load(m_device.udid);
}

} // namespace kelvora
