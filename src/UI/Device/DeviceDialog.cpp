/*
 * Builds a warning box that reports only the choice to go ahead: clicking the destructive button
 * runs the callback, while Cancel or Escape closes the box without running it.
 */
#include "UI/Device/DeviceDialog.h"

#include "UI/Theme/Theme.h"

#include <QPushButton>

namespace kelvora::DeviceDialog {

QMessageBox* make(QWidget* parent, const QString& title, const QString& message, const QString& action,
                  std::function<void()> confirmed)
{
    auto* dialog = new QMessageBox(parent);
    // The returned pointer dangles once the box has closed, so a caller that keeps it must track
    // its deletion.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Kelvora"));
    dialog->setIcon(QMessageBox::Warning);
    dialog->setStyleSheet(QStringLiteral("QMessageBox { background: #F4F4F4; }"
                                         "QLabel#qt_msgbox_label { font-weight: 600; min-width: 280px; }"
                                         "QLabel#qt_msgbox_informativelabel { color: rgba(0,0,0,0.6); }"));
    // The title can contain a device name; as plain text, markup in that name is shown as typed.
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(title);
    dialog->setInformativeText(message);
    QPushButton* destructive = dialog->addButton(action, QMessageBox::DestructiveRole);
    destructive->setObjectName(QStringLiteral("destructive"));
    Theme::styleBorderedButton(destructive, Theme::ControlSize::Regular, Theme::red());
    QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
    Theme::styleBorderedButton(cancel);
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(QMessageBox::Cancel);
    QObject::connect(dialog, &QMessageBox::buttonClicked, dialog,
                     [destructive, confirmed = std::move(confirmed)](QAbstractButton* button) {
                         // Calling an empty std::function throws, so a box made without a callback
                         // just closes.
                         if (button == destructive && confirmed)
                             confirmed();
                     });
    return dialog;
}

} // namespace kelvora::DeviceDialog
