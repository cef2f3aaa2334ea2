/*
 * Builds a failure from strerror's text, decoded in the locale's encoding.
 */
#include "Platform/Outcome.h"

#include <cstring>

namespace kelvora {

Outcome Outcome::failure(int error)
{
    return failure(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace kelvora
