// libFuzzer target for the property-list reader: whatever the bytes, reading must neither crash, hang nor
// leak, and a result may hold only the value kinds the reader promises. Built and run by run.sh.

#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>

namespace {

void check(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        for (const QVariant& child : value.toMap())
            check(child);
        return;
    case QMetaType::QVariantList:
        for (const QVariant& child : value.toList())
            check(child);
        return;
    case QMetaType::QDateTime:
        if (value.toDateTime().timeSpec() != Qt::UTC)
            __builtin_trap();
        return;
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
        return;
    default:
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A deep copy, as the reader's callers hand it bytes read from a file.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto value = kelvora::PropertyList::fromBytes(bytes))
        check(*value);
    return 0;
}
