/*
 * Builds the General settings form: two switches bound to stored settings and a row showing
 * whether Full Disk Access is granted. A click writes to Settings, and the change notice from
 * Settings leads back to readSettings(), which also brings in changes made elsewhere. The
 * permission takes another path: it is probed during construction and at every showing, and
 * setFullDiskAccess() turns the result into symbol, colour and button. The switches must exist
 * before readSettings() runs, and the permission widgets before setFullDiskAccess().
 */
#include "UI/Shell/GeneralSettingsView.h"

#include "Core/FullDiskAccess.h"
#include "Platform/Settings.h"
#include "UI/Theme/FocusRing.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvora {
namespace {

constexpr int rowHeight = 36;
constexpr int rowInset = 12;

// A grouped form's section: a light rounded panel whose rows are parted by hairlines.
class FormSection final : public QWidget {
public:
    FormSection()
    {
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
    }

    // Puts a hairline before every row but the first, so three rows get two lines and none stands
    // at the panel's edge. The lines count as entries of m_rows too, which does no harm, as only
    // empty or not empty matters here.
    void addRow(QWidget* row)
    {
        if (m_rows->count() > 0) {
            auto* hairline = new QWidget;
            hairline->setFixedHeight(1);
            hairline->setAutoFillBackground(true);
            QPalette palette = hairline->palette();
            palette.setColor(QPalette::Window, QColor(0, 0, 0, 22));
            // The palette above is a copy; the colour takes effect only once it is set back. The
            // window role is the one that the automatic background fill uses.
            hairline->setPalette(palette);
            auto* inset = new QHBoxLayout;
            inset->setContentsMargins(rowInset, 0, rowInset, 0);
            inset->addWidget(hairline);
            m_rows->addLayout(inset);
        }
        m_rows->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half the pen's width so that the 1 wide outline falls within the widget
        // instead of being cut at its edge.
        const QPainterPath shape = Theme::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        painter.fillPath(shape, QColor(255, 255, 255, 200));
        painter.setPen(QPen(QColor(0, 0, 0, 24), 1));
        painter.drawPath(shape);
    }

private:
    QVBoxLayout* m_rows;
};

// The platform's switch. Its text is not drawn (the row's label shows it) but names it for assistive
// technology; the application's focus ring follows its capsule.
class ToggleSwitch final : public QAbstractButton {
public:
    explicit ToggleSwitch(const QString& text)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        // Reached with the Tab key only: a mouse click flips the switch without moving the focus
        // to it.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(32, 18);
        // Half the height of 18, which makes the ring's ends as round as the track's.
        setProperty(FocusRing::cornerRadiusProperty, 9);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? Theme::blue() : QColor(0, 0, 0, 38));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = track.height() - 4;
        // The knob keeps a gap of 2 on all sides. With a track of 32 by 18 it is 14 across and
        // starts at x = 2 when off and at 32 - 2 - 14 = 16 when on.
        const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

// A form row: the label on the leading side, the control on the trailing one.
QWidget* formRow(QWidget* leading, QWidget* trailing)
{
    auto* row = new QWidget;
    // A fixed height keeps the permission row from shrinking when its button is hidden.
    row->setFixedHeight(rowHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowInset, 0, rowInset, 0);
    layout->setSpacing(6);
    layout->addWidget(leading, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// Indented by rowInset so that the heading lines up with the labels inside the panel below it.
QWidget* sectionHeader(const QString& text, const QPalette& palette)
{
    QLabel* label =
        Theme::makeLabel(text, Theme::font(Theme::TextStyle::Headline), Theme::secondary(palette));
    label->setContentsMargins(rowInset, 0, 0, 0);
    return label;
}

} // namespace

GeneralSettingsView::GeneralSettingsView(QWidget* parent) : QWidget(parent)
{
    const QFont body = Theme::font(Theme::TextStyle::Body);
    auto* moveToTrash = new ToggleSwitch(tr("Move files to Trash instead of deleting"));
    auto* confirm = new ToggleSwitch(tr("Ask for confirmation before cleaning"));
    m_moveToTrash = moveToTrash;
    m_confirmBeforeCleaning = confirm;
    // Uses clicked, not toggled: setChecked() in readSettings() emits only toggled, so showing a
    // stored value never writes it back to Settings.
    connect(moveToTrash, &QAbstractButton::clicked, this,
            [](bool on) { Settings::setMoveToTrashInsteadOfDelete(on); });
    connect(confirm, &QAbstractButton::clicked, this,
            [](bool on) { Settings::setConfirmBeforeCleaning(on); });
    // One notice serves all keys, so others are filtered out. Both switches are read again
    // whichever of the two keys changed.
    connect(&Settings::notifier(), &Settings::changed, this, [this](const QString& key) {
        if (key == Settings::moveToTrashInsteadOfDeleteKey || key == Settings::confirmBeforeCleaningKey)
            readSettings();
    });
    readSettings();

    auto* cleaning = new FormSection;
    for (QAbstractButton* toggle : {m_moveToTrash, m_confirmBeforeCleaning}) {
        QLabel* label = Theme::makeLabel(toggle->text(), body, Theme::primary(palette()));
        // Ties the visible label to its switch, which does not draw its own text.
        label->setBuddy(toggle);
        cleaning->addRow(formRow(label, toggle));
    }

    // Symbol and title start in the look for missing access; setFullDiskAccess() at the end of the
    // constructor replaces it with the probed state.
    m_permissionSymbol =
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), body.pixelSize(), Theme::orange());
    m_permissionTitle = Theme::makeLabel(tr("Full Disk Access"), body, Theme::orange());
    auto* permissionLabel = new QWidget;
    auto* permissionLayout = new QHBoxLayout(permissionLabel);
    permissionLayout->setContentsMargins(0, 0, 0, 0);
    permissionLayout->setSpacing(6);
    permissionLayout->addWidget(m_permissionSymbol, 0, Qt::AlignVCenter);
    permissionLayout->addWidget(m_permissionTitle, 0, Qt::AlignVCenter);
    m_grant = new QPushButton(tr("Grant…"));
    Theme::styleBorderedButton(m_grant);
    connect(m_grant, &QPushButton::clicked, this, [] { FullDiskAccess::openSettings(); });
    auto* permissions = new FormSection;
    permissions->addRow(formRow(permissionLabel, m_grant));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(cleaning);
    layout->addSpacing(18);
    layout->addWidget(sectionHeader(tr("Permissions"), palette()));
    layout->addSpacing(6);
    layout->addWidget(permissions);
    layout->addStretch(1);

    // Comes last because it touches the symbol, the title and the button, which must all exist by
    // now.
    setFullDiskAccess(FullDiskAccess::isGranted());
}

void GeneralSettingsView::readSettings()
{
    m_moveToTrash->setChecked(Settings::moveToTrashInsteadOfDelete());
    m_confirmBeforeCleaning->setChecked(Settings::confirmBeforeCleaning());
}

void GeneralSettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing of the tab, the first included: switching tabs or reopening the window shows the
    // permission as it stands now.
    setFullDiskAccess(FullDiskAccess::isGranted());
}

// The one place where the permission row changes, so that symbol, colour and button cannot
// disagree. Granted gives a green check mark and no button; missing gives an orange triangle and
// the button that opens the system settings.
void GeneralSettingsView::setFullDiskAccess(bool granted)
{
    m_fullDiskAccess = granted;
    const QColor color = granted ? Theme::green() : Theme::orange();
    m_permissionSymbol->setSymbol(granted ? QStringLiteral("checkmark.circle.fill")
                                          : QStringLiteral("exclamationmark.triangle.fill"),
                                  color);
    Theme::setLabelColor(m_permissionTitle, color);
    m_grant->setHidden(granted);
}

} // namespace kelvora
