/*
 * Shows the iOS backups on this Mac as one of three pages: a spinner row while they are measured,
 * a note when there are none, or a card with one row per backup. Both view model signals lead to
 * showBackups(), which reads the current state afresh and rebuilds the rows whenever the list is
 * the page to show. A row's trash button goes to requestDelete(), which keeps a copy of the backup
 * while a dialog asks; confirming passes that copy to the view model's deleteBackup().
 */
#include "UI/Device/IOSBackupsList.h"

#include "Core/Modules.h"
#include "Core/Scanning/ScanModel.h"
#include "UI/Device/DeviceDialog.h"
#include "UI/Device/DeviceWidgets.h"
#include "UI/Device/IOSDeviceViewModel.h"
#include "UI/Device/PlainCard.h"
#include "UI/Theme/SymbolLabel.h"
#include "UI/Theme/Symbols.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QtMath>
#include <QVBoxLayout>

namespace kelvora {

namespace {

// The size in monospaced digits, as the platform shows a figure in a column.
class SizeLabel final : public QWidget {
public:
    explicit SizeLabel(QString text) : m_text(std::move(text))
    {
        setObjectName(QStringLiteral("size"));
        setFont(Theme::font(Theme::TextStyle::Body));
        // Fixed in both directions, so the stretching name column takes the spare width and the
        // figure stays beside the trash button.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Rounded up so that fractions are not cut off: a text 40.3 wide gets 41 + 2 = 43 pixels.
        // The measuring has to use the font and digit spacing that paintEvent() draws with.
        return QSize(qCeil(Theme::monospacedDigitsWidth(metrics, m_text)) + 2, qCeil(metrics.height()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Theme::secondary(palette()));
        Theme::drawMonospacedDigits(painter, rect(), Qt::AlignRight, m_text);
    }

private:
    QString m_text;
};

// Day, abbreviated month name and year, in the locale's order ("Dec 19, 2026", "19 Dec 2026").
QString backupDate(const QDateTime& date)
{
    const QLocale locale;
    // In US English "dddd, MMMM d, yyyy" first loses "dddd, " and then becomes "MMM d, yyyy". The
    // pattern takes the weekday together with the separators after it, up to the next day, month
    // or year letter.
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Drop the weekday and shorten the month name.
    format.remove(QRegularExpression(QStringLiteral("d{4}[^dMy]*")));
    format.replace(QRegularExpression(QStringLiteral("M{4}")), QStringLiteral("MMM"));
    // Converted to local time before the day is taken: 23:30 UTC on Dec 18 is shown as Dec 19 in a
    // zone two hours ahead.
    return locale.toString(date.toLocalTime().date(), format.trimmed());
}

} // namespace

// The view model is held by reference and must outlive this widget.
IOSBackupsList::IOSBackupsList(IOSDeviceViewModel& viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(
        Theme::makeLabel(QStringLiteral("iOS Backups on This Mac"),
                         DeviceWidgets::weighted(Theme::font(Theme::TextStyle::Title3), QFont::DemiBold),
                         Theme::primary(palette())));
    column->addWidget(
        Theme::makeLabel(QStringLiteral("Old iTunes/Finder backups can take tens of gigabytes."),
                         Theme::font(Theme::TextStyle::Subheadline), Theme::secondary(palette())));
    m_stack = new QStackedWidget;
    m_measuring = DeviceWidgets::progressRow(QString::fromUtf8("Measuring backups\u2026"));
    m_empty = DeviceWidgets::paddedNote(QStringLiteral("No backups found."));
    m_listCard = new PlainCard;
    m_listLayout = new QVBoxLayout(m_listCard);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    for (QWidget* page : {m_measuring, m_empty, m_listCard})
        m_stack->addWidget(page);
    column->addWidget(m_stack);

    // Either signal may come first, because showBackups() relies on the view model's state and not
    // on which signal called it.
    connect(&m_viewModel, &IOSDeviceViewModel::backupsChanged, this, &IOSBackupsList::showBackups);
    connect(&m_viewModel, &IOSDeviceViewModel::scanningBackupsChanged, this, &IOSBackupsList::showBackups);
    // Picks the first page at once, as the view model may already hold backups or be measuring
    // when this widget is made.
    showBackups();
}

IOSBackupsList::View IOSBackupsList::shownView() const
{
    // Measuring wins over the list, so backups already known are hidden while a new scan runs.
    if (m_viewModel.scanningBackups())
        return View::Measuring;
    return m_viewModel.backups().isEmpty() ? View::Empty : View::List;
}

void IOSBackupsList::showBackups()
{
    const View view = shownView();
    if (view == View::List) {
        // Rows are rebuilt from scratch. clear() deletes the old widgets, so both member lists are
        // emptied with it and must not be used in between.
        DeviceWidgets::clear(m_listLayout);
        m_rows.clear();
        m_trashButtons.clear();
        const QList<IOSBackup>& backups = m_viewModel.backups();
        for (const IOSBackup& backup : backups) {
            QWidget* row = makeRow(backup);
            m_rows.append(row);
            m_listLayout->addWidget(row);
            // Dividers go between rows only: three backups with distinct ids get two. The last row
            // is recognised by its id, not by its position.
            if (backup.id != backups.last().id)
                m_listLayout->addWidget(DeviceWidgets::divider());
        }
    }
    // The view's numeric value is the index here, so this order must match the order of the View
    // enumerators.
    QWidget* pages[] = {m_measuring, m_empty, m_listCard};
    QWidget* page = pages[static_cast<int>(view)];
    m_stack->setCurrentWidget(page);
    // The stack takes the height of the page shown, not of its tallest page.
    for (QWidget* each : pages)
        each->setSizePolicy(QSizePolicy::Preferred,
                            each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // A page with an Ignored height adds nothing to the stack's size hint. The new height then has
    // to be passed on to the layout around this widget, which updateGeometry() does.
    m_stack->adjustSize();
    updateGeometry();
}

// Builds one row without a parent; the caller's layout adopts it. The trash button is added to
// m_trashButtons here, while m_rows is filled by showBackups().
QWidget* IOSBackupsList::makeRow(const IOSBackup& backup)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("backupRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    const QFont title3 = Theme::font(Theme::TextStyle::Title3);
    layout->addWidget(new SymbolLabel(QStringLiteral("externaldrive.badge.timemachine"), title3.pixelSize(),
                                      Theme::color(accent(CleanerModule::iosDevice))),
                      0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* name = Theme::makeLabel(backup.deviceName, Theme::font(Theme::TextStyle::Callout),
                                    Theme::primary(palette()));
    name->setObjectName(QStringLiteral("name"));
    column->addWidget(name);
    // Version and date are both optional. With both present the line reads like "iOS 17.2  · last
    // backup Dec 19, 2026".
    QStringList caption;
    if (backup.productVersion)
        caption.append(QStringLiteral("iOS %1").arg(*backup.productVersion));
    if (backup.lastBackupDate)
        caption.append(QString::fromUtf8("\u00b7 last backup %1").arg(backupDate(*backup.lastBackupDate)));
    // One label with the two texts 6 apart: an empty caption line keeps its height.
    QLabel* details = Theme::makeLabel(caption.join(QStringLiteral("  ")),
                                       Theme::font(Theme::TextStyle::Caption), Theme::tertiary(palette()));
    details->setObjectName(QStringLiteral("caption"));
    details->setMinimumHeight(QFontMetrics(details->font()).height());
    column->addWidget(details);
    layout->addLayout(column, 1);
    layout->addWidget(new SizeLabel(formattedBytes(backup.sizeInBytes)), 0, Qt::AlignVCenter);

    auto* trash = new QPushButton;
    trash->setObjectName(QStringLiteral("trash"));
    // The button shows only an icon, so this text is what a screen reader announces, and the
    // tooltip repeats it.
    trash->setAccessibleName(QStringLiteral("Delete backup of %1").arg(backup.deviceName));
    trash->setToolTip(trash->accessibleName());
    trash->setIcon(Symbols::icon(u"trash", Theme::red()));
    trash->setIconSize(QSize(15, 15));
    trash->setFocusPolicy(Qt::StrongFocus);
    // The transparent border reserves the room of the focus ring, so the icon does not shift when
    // the button gains focus.
    trash->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 5px;"
                                        " background: transparent; padding: 2px; }"
                                        "QPushButton:focus { border-color: rgba(0,122,255,0.6); }"
                                        "QPushButton:pressed { background: rgba(0,0,0,0.08); }"));
    // The backup is captured by value: the view model's list may change while this row is still on
    // screen.
    connect(trash, &QPushButton::clicked, this, [this, backup] { requestDelete(backup); });
    layout->addWidget(trash, 0, Qt::AlignVCenter);
    m_trashButtons.append(trash);
    return row;
}

void IOSBackupsList::requestDelete(const IOSBackup& backup)
{
    // A second request is dropped while a dialog is up, so the pending backup cannot change under
    // the question being asked.
    if (m_dialog)
        return;
    // Set before the dialog exists, since the confirmation reads it. QMessageBox emits
    // buttonClicked before finished, so a confirmed deletion still finds the backup and the reset
    // follows it.
    m_backupToDelete = backup;
    m_dialog = DeviceDialog::make(
        this, QStringLiteral("Delete backup of %1?").arg(backup.deviceName),
        QStringLiteral("You won't be able to restore this device from this backup afterwards."),
        QStringLiteral("Move to Trash"), [this] {
            if (m_backupToDelete)
                m_viewModel.deleteBackup(*m_backupToDelete);
        });
    // However the dialog closes, nothing is pending afterwards.
    connect(m_dialog, &QDialog::finished, this, [this] { m_backupToDelete.reset(); });
    // open() returns immediately; the answer arrives later through the two handlers above.
    m_dialog->open();
}

} // namespace kelvora
