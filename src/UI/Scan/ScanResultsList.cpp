/*
 * Puts the list of findings above a footer with totals and buttons, both fed by one view model,
 * which is held by reference and must outlive this widget. The list reads it through
 * ScanResultsModel; the footer is read afresh by refreshFooter whenever the selection or the items
 * change. Select All acts on the view model directly, while Rescan and Clean are passed on as
 * signals for the owner to carry out.
 */
#include "UI/Scan/ScanResultsList.h"

#include "UI/Scan/ScanResultDelegate.h"
#include "UI/Scan/ScanResultsModel.h"
#include "UI/Scan/ScanViewModel.h"
#include "UI/Theme/NumericTextLabel.h"
#include "UI/Theme/SectionedListView.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/SymbolTile.h"
#include "UI/Theme/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// The footer's bar of regular material.
class MaterialBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A direct QWidget subclass has to paint its own background.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::cardBackground(palette()));
    }
};

} // namespace

ScanResultsList::ScanResultsList(CleanerModule module, ScanViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_model = new ScanResultsModel(viewModel, this);
    m_list = new SectionedListView(ScanResultsModel::IsSectionRole);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // freed.
    m_list->setItemDelegate(new ScanResultDelegate(m_list));
    // Ticks are check states in the model, not Qt's selection, so selecting is off; the current
    // row still moves. Switching off the edit triggers stops text editors from opening, yet the
    // delegate's editorEvent still receives clicks and keys.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Focus by click or Tab: the arrows then move between findings and Space ticks the current one.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out 500 at a time with events handled in between, so a long list does not hold
    // up the window: 1200 rows take three rounds.
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(500);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    column->addWidget(m_list, 1);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.1);"));
    column->addWidget(divider);
    column->addWidget(makeFooter(module));

    // Each new list of findings opens at its top, whatever the last one was scrolled to.
    // The keyboard starts on its first finding, so a focused list always shows where Space acts.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_list->scrollToTop();
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (m_model->itemAt(row)) {
                m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
                break;
            }
        }
    });
    connect(&m_viewModel, &ScanViewModel::selectionChanged, this, &ScanResultsList::refreshFooter);
    connect(&m_viewModel, &ScanViewModel::itemsChanged, this, &ScanResultsList::refreshFooter);
    // Fills the labels that makeFooter left without text, so it has to follow that call.
    refreshFooter();
}

QWidget* ScanResultsList::makeFooter(CleanerModule module)
{
    const QColor accentColor = Theme::color(accent(module));
    auto* footer = new MaterialBar;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(16);

    row->addWidget(new SymbolTile(SymbolTileStyle::rounded(systemImage(module), 44, 12,
                                                           Theme::accentGradient(accentColor), 22)),
                   0, Qt::AlignVCenter);

    auto* totals = new QVBoxLayout;
    totals->setSpacing(1);
    m_selectedTotal = new NumericTextLabel;
    m_selectedTotal->setFont(Theme::systemFont(24, QFont::Bold, true));
    m_selectedTotal->setColor(Theme::primary(palette()));
    m_foundTotal =
        Theme::makeLabel(QString(), Theme::font(Theme::TextStyle::Caption), Theme::secondary(palette()));
    totals->addWidget(m_selectedTotal);
    totals->addWidget(m_foundTotal);
    row->addLayout(totals);
    row->addStretch();

    m_selectionButton = new QPushButton;
    Theme::styleBorderedButton(m_selectionButton);
    // Nothing in the footer is changed here; the caption and totals follow when the view model
    // signals the change.
    connect(m_selectionButton, &QPushButton::clicked, this, [this] { m_viewModel.toggleSelectAll(); });
    row->addWidget(m_selectionButton);

    m_rescanButton = new QPushButton(QStringLiteral("Rescan"));
    Theme::styleBorderedButton(m_rescanButton);
    connect(m_rescanButton, &QPushButton::clicked, this, &ScanResultsList::rescanRequested);
    row->addWidget(m_rescanButton);

    m_cleanButton = new QPushButton(QStringLiteral("Clean"));
    Theme::styleProminentButton(m_cleanButton, accentColor, Theme::ControlSize::Large,
                                Theme::font(Theme::TextStyle::Headline), 12, 4);
    // Takes the symbol's size from the button's font, so it comes after the styling call that is
    // given that font.
    Theme::setButtonSymbol(m_cleanButton, u"sparkles", Qt::white, m_cleanButton->font().pixelSize());
    connect(m_cleanButton, &QPushButton::clicked, this, &ScanResultsList::cleanRequested);
    row->addWidget(m_cleanButton);
    return footer;
}

void ScanResultsList::refreshFooter()
{
    const qint64 selected = m_viewModel.selectedBytes();
    // The second argument says whether the total went down: 500 to 300 gives true, 300 to 500 or
    // an unchanged total gives false. The remembered value may be replaced only after this
    // comparison.
    m_selectedTotal->setText(formattedBytes(selected), selected < m_shownSelectedBytes);
    m_shownSelectedBytes = selected;
    m_foundTotal->setText(
        QStringLiteral("selected of %1 found").arg(formattedBytes(m_viewModel.totalBytes())));
    m_selectionButton->setText(m_viewModel.allSelectableSelected() ? QStringLiteral("Deselect All")
                                                                   : QStringLiteral("Select All"));
    // Tests for ticked findings, not for bytes, so a selection that adds up to zero can still be
    // cleaned.
    m_cleanButton->setEnabled(!m_viewModel.selection().isEmpty());
}

} // namespace kelvora
