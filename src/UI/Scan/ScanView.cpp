/*
 * Builds the six pages of the screen once, puts them in a stack and lets the view model's signals
 * decide which one is in front. Buttons only call the view model; the page changes when its
 * phaseChanged or itemsChanged reaches showPhase, which asks shownView and fills the summary first
 * if a clean has ended. Cleaning passes through requestClean, which either starts at once or opens
 * a dialog whose text is rewritten while it is open. The pages refer to the view model, so they
 * are built after it and destroyed before it.
 */
#include "UI/Scan/ScanView.h"

#include "App/AppState.h"
#include "Platform/Settings.h"
#include "Platform/Translations.h"
#include "UI/Scan/ScanResultsList.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/ModuleHeroIcon.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/ScanningPulse.h"
#include "UI/Theme/Spinner.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// Centring also keeps a widget at its own preferred width instead of stretching it across the
// column.
void add(QVBoxLayout* column, QWidget* widget)
{
    column->addWidget(widget, 0, Qt::AlignHCenter);
}

// The module's badge, for the confirmation dialog.
QPixmap dialogBadge(CleanerModule module, qreal dpr)
{
    const SymbolTileStyle style = SymbolTileStyle::rounded(
        systemImage(module), 48, 12, Theme::accentGradient(Theme::color(accent(module))), 24);
    // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 it holds
    // 72 by 72 pixels while the badge is still drawn as 48 by 48. The ratio must be set before the
    // painter is opened, and the fill is needed because a new pixmap's contents are undefined.
    QPixmap pixmap(QSizeF(48 * dpr, 48 * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    SymbolTile::paint(painter, QRectF(0, 0, 48, 48), style, false);
    return pixmap;
}

// Rows of the failure list as wide as the list, never wider: a long path is shortened in its middle, so
// the reason at the end of the row stays in sight.
class FailureRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A width of 1 keeps long text from asking for a wider list; the height is still the one
        // the text needs, plus two pixels.
        return QSize(1, QStyledItemDelegate::sizeHint(option, index).height() + 2);
    }
};

QPushButton* borderedButton(const QString& text)
{
    auto* button = new QPushButton(text);
    Theme::styleBorderedButton(button);
    return button;
}

} // namespace

ScanView::ScannerFactory ScanView::catalogueScanners()
{
    // Shared ownership lets the scan's worker keep its scanner alive even when this screen is
    // destroyed before the scan has stopped.
    return [](CleanerModule module) { return std::shared_ptr<const JunkScanner>(scanner(module)); };
}

ScanView::ScanView(CleanerModule module, AppState& appState, ScannerFactory scanners, QWidget* parent)
    : QWidget(parent), m_module(module), m_appState(appState), m_scanners(std::move(scanners)),
      m_viewModel(std::make_unique<ScanViewModel>())
{
    // Each page sits at the index of its View value, so a new View needs a larger m_pages array
    // and a page of its own here.
    m_stack = new QStackedWidget;
    m_pages[static_cast<int>(View::Idle)] = makeIdleView();
    m_pages[static_cast<int>(View::Scanning)] = makeScanningView();
    m_pages[static_cast<int>(View::Cleaning)] = makeCleaningView();
    m_pages[static_cast<int>(View::AllClean)] = makeAllCleanView();
    m_results = new ScanResultsList(module, *m_viewModel);
    m_pages[static_cast<int>(View::Results)] = m_results;
    m_pages[static_cast<int>(View::Cleaned)] = makeCleanedView();
    for (QWidget* page : m_pages)
        m_stack->addWidget(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(m_results, &ScanResultsList::rescanRequested, this, &ScanView::start);
    connect(m_results, &ScanResultsList::cleanRequested, this, &ScanView::requestClean);
    connect(m_viewModel.get(), &ScanViewModel::phaseChanged, this, &ScanView::showPhase);
    // Items matter to the choice of page too: an empty list turns Results into AllClean.
    connect(m_viewModel.get(), &ScanViewModel::itemsChanged, this, &ScanView::showPhase);
    connect(m_viewModel.get(), &ScanViewModel::progressChanged, this, &ScanView::showProgress);
    connect(m_viewModel.get(), &ScanViewModel::selectionChanged, this, [this] {
        if (m_dialog)
            fillDialog();
    });
    // A request that arrives while the screen is hidden is left unconsumed, and showEvent takes it
    // up later.
    connect(&m_appState, &AppState::pendingScanChanged, this, [this] {
        if (isVisible())
            startIfRequested();
    });
    // Whether items go to the Trash can change under an open dialog, which must then promise
    // something else.
    connect(&Settings::notifier(), &Settings::changed, this, [this] {
        if (m_dialog)
            fillDialog();
    });
    // The view model sends no signal for its starting state, so the first page and figures are set
    // by hand.
    showPhase();
    showProgress();
}

// Members are destroyed before QWidget deletes its children, so without this body the view model
// would be gone while the pages still stood.
ScanView::~ScanView()
{
    // The screen's widgets hold references to the view model: they go first, while it still exists.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Like the other page builders, returns a page without a parent; the stack takes ownership when
// the constructor adds it.
QWidget* ScanView::makeIdleView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 22);
    add(column, new ModuleHeroIcon(m_module));
    add(column, Theme::makeLabel(title(m_module), Theme::systemFont(30, QFont::Bold, true),
                                 Theme::primary(palette())));
    add(column, Theme::makeLabel(subtitle(m_module), Theme::font(Theme::TextStyle::Title3),
                                 Theme::secondary(palette())));
    m_startButton = new QPushButton(QStringLiteral("Start Scan"));
    QFont label = Theme::font(Theme::TextStyle::Title3);
    label.setWeight(QFont::DemiBold);
    Theme::styleProminentButton(m_startButton, Theme::color(accent(m_module)), Theme::ControlSize::Large,
                                label, 24, 6);
    Theme::setButtonSymbol(m_startButton, u"magnifyingglass", Theme::onProminentFill(), label.pixelSize());
    connect(m_startButton, &QPushButton::clicked, this, &ScanView::start);
    add(column, m_startButton);
    column->addStretch();
    return page;
}

QWidget* ScanView::makeScanningView()
{
    const QColor accentColor = Theme::color(accent(m_module));
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 18);
    add(column, new ScanningPulse(accentColor));
    QFont heading = Theme::font(Theme::TextStyle::Title2);
    heading.setWeight(QFont::DemiBold);
    add(column, Theme::makeLabel(QStringLiteral("Scanning…"), heading, Theme::primary(palette())));
    m_foundLabel = new NumericTextLabel;
    m_foundLabel->setFont(Theme::font(Theme::TextStyle::Title3));
    m_foundLabel->setColor(accentColor);
    m_foundLabel->setAlignment(Qt::AlignHCenter);
    add(column, m_foundLabel);
    m_pathLabel = new ElidedLabel(Qt::ElideMiddle);
    m_pathLabel->setFont(Theme::font(Theme::TextStyle::Caption));
    m_pathLabel->setColor(Theme::tertiary(palette()));
    m_pathLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The fixed width keeps the label's size steady while paths of every length pass through it.
    m_pathLabel->setFixedWidth(420);
    add(column, m_pathLabel);
    m_cancelButton = borderedButton(QStringLiteral("Cancel"));
    // The shortcut works only while this page is showing, since Qt does not trigger the shortcut
    // of a hidden button.
    m_cancelButton->setShortcut(QKeySequence::Cancel);
    // Takes effect at once: cancelScan returns to Idle without waiting for the worker and raises
    // the generation, so whatever the worker still posts is ignored.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_viewModel->cancelScan(); });
    add(column, m_cancelButton);
    column->addStretch();
    return page;
}

// Keeps no pointers to its widgets, as nothing on this page changes, and offers no Cancel: the
// clean is started without a stop token.
QWidget* ScanView::makeCleaningView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 18);
    add(column, new Spinner(32));
    QFont heading = Theme::font(Theme::TextStyle::Title2);
    heading.setWeight(QFont::DemiBold);
    add(column, Theme::makeLabel(QStringLiteral("Cleaning…"), heading, Theme::primary(palette())));
    column->addStretch();
    return page;
}

QWidget* ScanView::makeAllCleanView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 16);
    add(column, new SymbolLabel(QStringLiteral("checkmark.seal.fill"), 64, Theme::green()));
    add(column, Theme::makeLabel(QStringLiteral("All Clean!"), Theme::systemFont(26, QFont::Bold, true),
                                 Theme::primary(palette())));
    add(column, Theme::makeLabel(QStringLiteral("Nothing found to clean in this module."),
                                 Theme::font(Theme::TextStyle::Body), Theme::secondary(palette())));
    m_allCleanScanAgain = borderedButton(QStringLiteral("Scan Again"));
    connect(m_allCleanScanAgain, &QPushButton::clicked, this, &ScanView::start);
    add(column, m_allCleanScanAgain);
    column->addStretch();
    return page;
}

// The labels and the failure list start empty; showPhase and showFailures fill them each time a
// clean ends.
QWidget* ScanView::makeCleanedView()
{
    auto* page = new QWidget;
    QVBoxLayout* column = Theme::makeCentredColumn(page, 16);
    m_cleanedSymbol = new SymbolLabel(QStringLiteral("checkmark.circle.fill"), 72, Theme::green());
    add(column, m_cleanedSymbol);
    m_freedLabel =
        Theme::makeLabel(QString(), Theme::systemFont(26, QFont::Bold, true), Theme::primary(palette()));
    add(column, m_freedLabel);
    m_doneLabel =
        Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Body), Theme::secondary(palette()));
    add(column, m_doneLabel);
    m_failedLabel = Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Callout), Theme::orange());
    add(column, m_failedLabel);
    // Which items stayed, and why: the path, then the system's reason.
    m_failureList = new QListWidget;
    m_failureList->setFont(Theme::font(Theme::TextStyle::Caption));
    m_failureList->setTextElideMode(Qt::ElideMiddle);
    // The view does not take ownership of a delegate, so the list is also made its parent.
    m_failureList->setItemDelegate(new FailureRowDelegate(m_failureList));
    m_failureList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_failureList->setSelectionMode(QAbstractItemView::NoSelection);
    m_failureList->setFixedWidth(560);
    // Reachable by Tab, so a long list can be scrolled from the keyboard, but a click does not
    // take the focus.
    m_failureList->setFocusPolicy(Qt::TabFocus);
    // The focus border must not shift the text, so the padding shrinks by the border's width: 2 +
    // 2 makes the usual 4 above and below, 2 + 6 the usual 8 at the sides. HexArgb keeps the
    // colours' alpha, which the default name format drops.
    m_failureList->setStyleSheet(
        QStringLiteral("QListWidget { background: %1; border: none; border-radius: 8px;"
                       " padding: 4px 8px; }"
                       "QListWidget:focus { border: 2px solid %2; padding: 2px 6px; }")
            .arg(Theme::cardBackground(palette()).color().name(QColor::HexArgb),
                 Theme::focusRing().name(QColor::HexArgb)));
    add(column, m_failureList);
    m_cleanedScanAgain = borderedButton(QStringLiteral("Scan Again"));
    connect(m_cleanedScanAgain, &QPushButton::clicked, this, &ScanView::start);
    add(column, m_cleanedScanAgain);
    column->addStretch();
    return page;
}

ScanView::View ScanView::shownView() const
{
    const ScanViewModel::Phase& phase = m_viewModel->phase();
    if (std::holds_alternative<ScanViewModel::Scanning>(phase))
        return View::Scanning;
    if (std::holds_alternative<ScanViewModel::Cleaning>(phase))
        return View::Cleaning;
    // The order of steps in the view model keeps All Clean from flashing up. startScan enters
    // Scanning before it clears the items, and finishScan stores the items before it enters
    // Results.
    if (std::holds_alternative<ScanViewModel::Results>(phase))
        return m_viewModel->items().isEmpty() ? View::AllClean : View::Results;
    if (std::holds_alternative<ScanViewModel::Cleaned>(phase))
        return View::Cleaned;
    return View::Idle;
}

void ScanView::showPhase()
{
    // The summary is written before the switch below, so the page never comes up with the last
    // clean's figures.
    if (const auto* cleaned = std::get_if<ScanViewModel::Cleaned>(&m_viewModel->phase())) {
        const Cleaner::Result& result = cleaned->result;
        m_freedLabel->setText(QStringLiteral("%1 cleaned").arg(formattedBytes(result.cleanedBytes)));
        m_doneLabel->setText(
            tr("%n items moved to Trash or removed", nullptr, Translations::count(result.cleanedCount)));
        m_failedLabel->setText(
            tr("%n items could not be removed", nullptr, Translations::count(result.failures.size())));
        m_failedLabel->setVisible(!result.failures.isEmpty());
        showFailures(result.failures);
    }
    QWidget* page = m_pages[static_cast<int>(shownView())];
    // Only on arrival at the page. startScan resets the progress and then clears the items, which
    // calls showPhase a second time; without the check on the current page, that call would wipe
    // the figure showProgress has just written.
    if (page == m_pages[static_cast<int>(View::Scanning)] && m_stack->currentWidget() != page) {
        // A new scan's figure starts afresh; it does not roll away from the last scan's.
        m_foundLabel->clear();
        m_foundBytes = 0;
    }
    m_stack->setCurrentWidget(page);
}

void ScanView::showFailures(const QList<Cleaner::Failure>& failures)
{
    // A clean that left items behind is no plain success: a warning in place of the check, and the list.
    if (failures.isEmpty())
        m_cleanedSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"), Theme::green());
    else
        m_cleanedSymbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Theme::orange());
    // The list outlives a single clean, so the rows of the previous one are removed first.
    m_failureList->clear();
    for (const Cleaner::Failure& failure : failures) {
        // Both values go into one arg call. Chained calls would treat a "%2" inside a path as the
        // place for the message.
        auto* row = new QListWidgetItem(QStringLiteral("%1 — %2").arg(failure.url, failure.message));
        // The row may be shortened, so the tooltip carries the path and reason in full.
        row->setToolTip(failure.url + QLatin1Char('\n') + failure.message);
        row->setForeground(Theme::secondary(palette()));
        m_failureList->addItem(row);
    }
    // Up to six rows are shown and the rest scroll. Ten failures with rows 20 pixels high give 6 *
    // 20 + 12 = 132.
    const int rows = static_cast<int>(std::min<qsizetype>(failures.size(), 6));
    // An empty list has no row to measure and would return -1. The first row's height stands for
    // the others.
    const int rowHeight = failures.isEmpty() ? 0 : m_failureList->sizeHintForRow(0);
    m_failureList->setFixedHeight(rows * rowHeight + 12);
    m_failureList->setVisible(!failures.isEmpty());
}

QString ScanView::cleanedSymbol() const
{
    return m_cleanedSymbol->symbol();
}

void ScanView::showProgress()
{
    const ScanProgress& progress = m_viewModel->progress();
    // The second argument is true when the figure falls, say from 5 MB to 3 MB. It compares with
    // the figure last shown, so m_foundBytes may be updated only after this call.
    m_foundLabel->setText(QStringLiteral("%1 found").arg(formattedBytes(progress.bytesFound)),
                          progress.bytesFound < m_foundBytes);
    m_foundBytes = progress.bytesFound;
    m_pathLabel->setText(progress.currentPath);
}

void ScanView::startIfRequested()
{
    // Consumed before the phase is looked at, so a dropped request cannot stay pending and start a
    // scan the next time the screen is shown.
    if (!m_appState.consumeScanRequest(m_module))
        return;
    // A request that finds the screen busy is consumed and dropped.
    if (!std::holds_alternative<ScanViewModel::Idle>(m_viewModel->phase()))
        return;
    // When the factory gives no scanner, nothing starts and the phase stays Idle.
    if (std::shared_ptr<const JunkScanner> scanner = m_scanners(m_module))
        m_viewModel->startScan(std::move(scanner));
}

void ScanView::start()
{
    // No check of the phase is needed: startScan first stops a running scan and raises the
    // generation, so late reports from the old one cannot mix with the new.
    if (std::shared_ptr<const JunkScanner> scanner = m_scanners(m_module))
        m_viewModel->startScan(std::move(scanner));
}

void ScanView::requestClean()
{
    if (!Settings::confirmBeforeCleaning()) {
        m_viewModel->clean(Settings::moveToTrashInsteadOfDelete());
        return;
    }
    // The guarded pointer turns null when the dialog is destroyed; until then a second press of
    // Clean opens nothing.
    if (m_dialog)
        return;
    const Theme::ConfirmationDialog made =
        Theme::makeConfirmationDialog(this, dialogBadge(m_module, devicePixelRatioF()));
    // Both pointers must be set before fillDialog, which writes through them. m_destructiveButton
    // is a plain pointer that belongs with this dialog, so use it only while m_dialog is not null.
    m_dialog = made.dialog;
    m_destructiveButton = made.destructive;
    fillDialog();
    // Any button other than the destructive one leaves the findings and the selection as they are.
    connect(m_dialog, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
        if (button == m_destructiveButton)
            confirmAndClean();
    });
    // Returns at once rather than waiting for an answer, which arrives through buttonClicked.
    // Signals keep being handled meanwhile, so selection and settings can still change and refill
    // the dialog.
    m_dialog->open();
}

// Callers must make sure that m_dialog is not null. Everything is read afresh, so it can be called
// as often as something changes.
void ScanView::fillDialog()
{
    const bool moveToTrash = Settings::moveToTrashInsteadOfDelete();
    const qsizetype selected = m_viewModel->selection().size();
    const qint64 bytes = m_viewModel->selectedBytes();
    // What is already in the Trash (or is the Trash) is deleted for good whatever the setting says, so the
    // dialog names that part apart and promises a restore only for the rest.
    const ScanViewModel::Share inTrash = m_viewModel->selectedInTrash();
    // With the setting on, three selected items that are all in the Trash count as deleted for
    // good, but one of three does not. Without the test for a selection, nothing selected would
    // match too, since 0 equals 0.
    const bool allForGood = !moveToTrash || (selected > 0 && inTrash.count == selected);
    m_dialog->setText(tr("Clean %n items?", nullptr, Translations::count(selected)));
    if (allForGood) {
        m_dialog->setInformativeText(
            QStringLiteral("%1 will be permanently deleted.").arg(formattedBytes(bytes)));
    } else if (inTrash.count > 0) {
        // The two figures add up to the whole selection: 500 MB selected with 120 MB of it in the
        // Trash reads as 380 MB moved and 120 MB deleted.
        m_dialog->setInformativeText(
            QStringLiteral("%1 will be moved to Trash. You can restore it from there. "
                           "%2 already in the Trash will be permanently deleted.")
                .arg(formattedBytes(bytes - inTrash.bytes), formattedBytes(inTrash.bytes)));
    } else {
        m_dialog->setInformativeText(
            QStringLiteral("%1 will be moved to Trash. You can restore it from there.")
                .arg(formattedBytes(bytes)));
    }
    // A mixed selection keeps "Move to Trash"; the text above names the part that is deleted.
    m_destructiveButton->setText(allForGood ? QStringLiteral("Delete Permanently")
                                            : QStringLiteral("Move to Trash"));
}

// Which items are cleaned is also settled at the press: clean copies the selected ones before its
// worker starts.
void ScanView::confirmAndClean()
{
    // The kind of clean is the setting's value at the moment of the press.
    m_viewModel->clean(Settings::moveToTrashInsteadOfDelete());
}

bool ScanView::confirmClean() const
{
    // The dialog object can exist without being on screen, so both are checked.
    return m_dialog && m_dialog->isVisible();
}

void ScanView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Theme::paintWindowBackground(painter, rect(), palette());
}

void ScanView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Only a show made by the application counts as coming into view.
    if (!event->spontaneous())
        startIfRequested();
}

} // namespace kelvora
