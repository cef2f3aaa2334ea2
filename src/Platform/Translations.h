#pragma once

// The program's texts in English, with the singular and plural of every counted text. The keys are the
// English texts themselves; a counted one is written with "%n" and asked for with its count
// (`tr("Clean %n items?", nullptr, count)`), and the English translation compiled into the program holds
// both of its forms. A counted text missing from the translation shows its key with the number filled in.

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace kelvora::Translations {

// Installs the English translation on the running application. Called once, right after the application
// object is made and before any window or view model exists. False when the translation could not be
// loaded (the keys are shown as they are). GUI thread only.
bool install();

// A count as `tr()` takes it (an int), for counts kept as 64-bit or qsizetype values.
inline int count(qint64 n)
{
    return static_cast<int>(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max()));
}

} // namespace kelvora::Translations
