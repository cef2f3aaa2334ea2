#include "UI/Shell/GeneralSettingsView.h"

#include "Core/FullDiskAccess.h"
#include "Platform/Settings.h"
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

    void addRow(QWidget* row)
    {
        if (m_rows->count() > 0) {
            auto* hairline = new QWidget;
            hairline->setFixedHeight(1);
            hairline->setAutoFillBackground(true);
            QPalette palette = hairline->palette();
            palette.setColor(QPalette::Window, QColor(0, 0, 0, 22));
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
        const QPainterPath shape = Theme::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        painter.fillPath(shape, QColor(255, 255, 255, 200));
        painter.setPen(QPen(QColor(0, 0, 0, 24), 1));
        painter.drawPath(shape);
    }

private:
    QVBoxLayout* m_rows;
};

// A form row with its label on the leading side and a switch on the trailing one. The whole row is the
// button: a click anywhere or Space with the focus on it flips the switch.
class ToggleRow final : public QAbstractButton {
public:
    explicit ToggleRow(const QString& text)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(Theme::font(Theme::TextStyle::Body));
        setFixedHeight(rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text);
    }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(text()) + 2 * rowInset + 40, rowHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect content = rect().adjusted(rowInset, 0, -rowInset, 0);
        painter.setPen(Theme::primary(palette()));
        painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, text());

        const QRectF track(content.right() - 31, (height() - 18) / 2.0, 32, 18);
        if (hasFocus()) {
            painter.setPen(QPen(Theme::withOpacity(Theme::blue(), 0.5), 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), 11, 11);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? Theme::blue() : QColor(0, 0, 0, 38));
        painter.drawRoundedRect(track, 9, 9);
        const qreal knob = track.height() - 4;
        const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    }
};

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
    auto* moveToTrash = new ToggleRow(tr("Move files to Trash instead of deleting"));
    auto* confirm = new ToggleRow(tr("Ask for confirmation before cleaning"));
    m_moveToTrash = moveToTrash;
    m_confirmBeforeCleaning = confirm;
    connect(moveToTrash, &QAbstractButton::clicked, this,
            [](bool on) { Settings::setMoveToTrashInsteadOfDelete(on); });
    connect(confirm, &QAbstractButton::clicked, this,
            [](bool on) { Settings::setConfirmBeforeCleaning(on); });
    connect(&Settings::notifier(), &Settings::changed, this, [this](const QString& key) {
        if (key == Settings::moveToTrashInsteadOfDeleteKey || key == Settings::confirmBeforeCleaningKey)
            readSettings();
    });
    readSettings();

    auto* cleaning = new FormSection;
    cleaning->addRow(moveToTrash);
    cleaning->addRow(confirm);

    auto* permission = new QWidget;
    permission->setFixedHeight(rowHeight);
    auto* permissionRow = new QHBoxLayout(permission);
    permissionRow->setContentsMargins(rowInset, 0, rowInset - 4, 0);
    permissionRow->setSpacing(6);
    const QFont body = Theme::font(Theme::TextStyle::Body);
    m_permissionSymbol =
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), body.pixelSize(), Theme::orange());
    m_permissionTitle = Theme::makeLabel(tr("Full Disk Access"), body, Theme::orange());
    permissionRow->addWidget(m_permissionSymbol, 0, Qt::AlignVCenter);
    permissionRow->addWidget(m_permissionTitle, 0, Qt::AlignVCenter);
    permissionRow->addStretch(1);
    m_grant = new QPushButton(tr("Grant…"));
    Theme::styleBorderedButton(m_grant);
    connect(m_grant, &QPushButton::clicked, this, [] { FullDiskAccess::openSettings(); });
    permissionRow->addWidget(m_grant, 0, Qt::AlignVCenter);
    auto* permissions = new FormSection;
    permissions->addRow(permission);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addWidget(cleaning);
    layout->addSpacing(18);
    layout->addWidget(sectionHeader(tr("Permissions"), palette()));
    layout->addSpacing(6);
    layout->addWidget(permissions);
    layout->addStretch(1);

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
