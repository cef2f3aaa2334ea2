#pragma once

#include <QAnyStringView>

#include <array>
#include <optional>

namespace kelvora {

// The case of an enumeration with text raw values whose raw value is exactly `raw` (case-sensitive), or
// none. `rawValue(Enum)` is found beside the enumeration.
template <typename Enum, size_t N>
std::optional<Enum> caseWithRawValue(const std::array<Enum, N>& allCases, QAnyStringView raw)
{
    for (const Enum value : allCases)
        if (QAnyStringView::compare(raw, rawValue(value)) == 0)
            return value;
    return std::nullopt;
}

} // namespace kelvora
