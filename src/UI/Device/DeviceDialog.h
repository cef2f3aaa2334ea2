#pragma once

// The platform's confirmation dialog as the device screen asks it: a title, a message, one destructive
// action and Cancel, which is the default and the Escape button. Opened window-modal by the caller.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace kelvora::DeviceDialog {

// A dialog that deletes itself when closed and calls `confirmed` only when the destructive action is
// chosen. The destructive button is named "destructive" so that tests and keyboard users can find it.
QMessageBox* make(QWidget* parent, const QString& title, const QString& message, const QString& action,
                  std::function<void()> confirmed);

} // namespace kelvora::DeviceDialog
