#pragma once

// What every part of the device subsystem shares about the libimobiledevice tools: where a tool is found
// and how a run of one is bounded.

#include "Platform/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvora::IOSTools {

// The folders searched, in this order, unless a caller names others.
QStringList defaultToolDirectories();

// The first "folder/name" of `toolDirectories`, in order, that is an existing file the user may execute
// (links followed), or nothing. No search path and no setting is consulted; nothing is cached.
std::optional<QString> toolPath(const QString& name, const QStringList& toolDirectories);

// Runs a tool (blocking). A run that outlasts options.timeLimit is killed and thrown like a tool that could
// not be started: ProcessStartError whose description says that the tool did not answer in time.
ChildProcess::Result run(const ChildProcess::Options& options);

} // namespace kelvora::IOSTools
