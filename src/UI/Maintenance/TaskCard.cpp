/*
 * Stacks a heading, a subtitle and a footer, and switches the footer between four status pages
 * that are built once. After construction, setState carries a task's state to the page index, the
 * failure text and the button. A click merely emits runRequested with the card's task, so the
 * button stays enabled and no spinner shows until the owner answers with setState.
 */
#include "UI/Maintenance/TaskCard.h"

#include "UI/Theme/ElidedLabel.h"
#include "UI/Theme/Spinner.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelvora {

namespace {

constexpr qreal cornerRadius = 16;
// The platform's default spacing between the items of a row.
constexpr int rowSpacing = 8;

QColor accentColor()
{
    return Theme::color(accent(CleanerModule::maintenance));
}

// A symbol sized to a text style, as a label beside text draws it.
QLabel* symbolLabel(QStringView symbol, const QFont& font, const QColor& color)
{
    auto* label = new QLabel;
    // The font must be one set in pixels, since QFont gives -1 as the pixel size of a font set in
    // points.
    const qreal extent = Symbols::glyphExtent(font.pixelSize());
    label->setPixmap(Symbols::pixmap(symbol, extent, color, label->devicePixelRatioF()));
    label->setFixedSize(qRound(extent), qRound(extent));
    return label;
}

// With an owner the row becomes that widget's layout at once. Without one it has no parent until
// it is passed to addLayout, as the heading and footer are.
QHBoxLayout* plainRow(QWidget* owner = nullptr)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(rowSpacing);
    return row;
}

// A label's row: its symbol first, at the text's size and in its colour, the text to follow.
QHBoxLayout* labelRow(QWidget* page, QStringView symbol, const QFont& font, const QColor& color)
{
    QHBoxLayout* row = plainRow(page);
    row->setSpacing(4);
    row->addWidget(symbolLabel(symbol, font, color));
    return row;
}

} // namespace

TaskCard::TaskCard(MaintenanceTask task, QWidget* parent) : QWidget(parent), m_task(task)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    QHBoxLayout* heading = plainRow();
    heading->addWidget(symbolLabel(systemImage(task), Theme::font(Theme::TextStyle::Title2), accentColor()));
    heading->addWidget(
        Theme::makeLabel(title(task), Theme::font(Theme::TextStyle::Headline), Theme::primary(palette())));
    heading->addStretch();
    column->addLayout(heading);

    QLabel* subtitleLabel = Theme::makeLabel(subtitle(task), Theme::font(Theme::TextStyle::Subheadline),
                                             Theme::secondary(palette()));
    subtitleLabel->setWordWrap(true);
    column->addWidget(subtitleLabel);

    QHBoxLayout* footer = plainRow();
    m_status = new QStackedWidget;
    // The pages go in by the order of the Status enum: None 0, Running 1, Done 2, Failed 3.
    // setState and shownStatus cast between enum and page index, so a change to one order needs
    // the same change to the other.
    m_status->addWidget(new QWidget);
    m_spinner = new Spinner(16);
    auto* spinnerPage = new QWidget;
    QHBoxLayout* spinnerRow = plainRow(spinnerPage);
    spinnerRow->addWidget(m_spinner);
    spinnerRow->addStretch();
    m_status->addWidget(spinnerPage);
    m_status->addWidget(makeDoneStatus());
    m_status->addWidget(makeFailedStatus());
    // The stack takes the width the button leaves. Its size hint covers its largest page, so
    // turning a page does not by itself resize the footer.
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    footer->addWidget(m_status, 1);

    m_runButton = new QPushButton(QStringLiteral("Run"));
    Theme::styleProminentButton(m_runButton, accentColor(), Theme::ControlSize::Regular,
                                Theme::font(Theme::TextStyle::Body), 8, 2);
    connect(m_runButton, &QPushButton::clicked, this, [this] { Q_EMIT runRequested(m_task); });
    footer->addWidget(m_runButton);
    column->addLayout(footer);
}

QWidget* TaskCard::makeDoneStatus()
{
    auto* page = new QWidget;
    const QFont font = Theme::font(Theme::TextStyle::Callout);
    QHBoxLayout* row = labelRow(page, u"checkmark.circle.fill", font, Theme::green());
    row->addWidget(Theme::makeLabel(QStringLiteral("Done"), font, Theme::green()));
    row->addStretch();
    return page;
}

// Also creates m_failureText, which setState uses without a null check, so the constructor has to
// call this.
QWidget* TaskCard::makeFailedStatus()
{
    auto* page = new QWidget;
    const QFont font = Theme::font(Theme::TextStyle::Caption);
    QHBoxLayout* row = labelRow(page, u"exclamationmark.triangle.fill", font, Theme::orange());
    // The command's own text, on one line however long it is.
    m_failureText = new ElidedLabel(Qt::ElideRight);
    m_failureText->setFont(font);
    m_failureText->setColor(Theme::orange());
    m_failureText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_failureText, 1);
    return page;
}

// No state selects the blank page 0. Whatever is neither Running nor Done counts as Failed, so an
// alternative added to TaskState needs its own branch here.
void TaskCard::setState(const std::optional<MaintenanceViewModel::TaskState>& state)
{
    Status status = Status::None;
    if (state) {
        if (std::holds_alternative<MaintenanceViewModel::Running>(*state))
            status = Status::Running;
        else if (std::holds_alternative<MaintenanceViewModel::Done>(*state))
            status = Status::Done;
        else
            status = Status::Failed;
    }
    // Null unless the task failed, so a new run also clears the previous message. An empty message
    // hides the label and leaves the triangle alone.
    const auto* failed = state ? std::get_if<MaintenanceViewModel::Failed>(&*state) : nullptr;
    m_failureText->setText(failed ? failed->message : QString());
    m_failureText->setVisible(failed && !failed->message.isEmpty());
    m_status->setCurrentIndex(static_cast<int>(status));
    m_runButton->setEnabled(status != Status::Running);
}

TaskCard::Status TaskCard::shownStatus() const
{
    return static_cast<Status>(m_status->currentIndex());
}

void TaskCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Theme::roundedRect(rect(), cornerRadius), Theme::cardBackground(palette()));
}

} // namespace kelvora
