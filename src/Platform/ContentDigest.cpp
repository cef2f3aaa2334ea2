/*
 * Computes SHA-256 through OpenSSL's EVP interface, hiding the OpenSSL context behind a private
 * struct. A failure in setting up, copying or adding clears one flag that the other methods test
 * before touching the context, so callers may add many pieces and check only the end result.
 */
#include "Platform/ContentDigest.h"

#include <QByteArray>

#include <openssl/evp.h>

namespace kelvora {
namespace {

// Shared by all digests and never freed. If the fetch fails, the null stays cached and each new
// digest starts out invalid.
const EVP_MD* sha256()
{
    // Fetched once: an implicit fetch on every initialisation costs more than hashing a small file.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

} // namespace

struct ContentDigest::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool valid = false;
    ~Context() { EVP_MD_CTX_free(context); }
};

ContentDigest::ContentDigest() : m_context(std::make_unique<Context>())
{
    m_context->valid =
        m_context->context && sha256() && EVP_DigestInit_ex(m_context->context, sha256(), nullptr) == 1;
}

// Defaulted here because unique_ptr needs the complete Context to delete it. A moved-from digest
// holds no context, which isValid() reports as false.
ContentDigest::~ContentDigest() = default;
ContentDigest::ContentDigest(ContentDigest&&) noexcept = default;
ContentDigest& ContentDigest::operator=(ContentDigest&&) noexcept = default;

ContentDigest::ContentDigest(const ContentDigest& other) : m_context(std::make_unique<Context>())
{
    m_context->valid = other.isValid() && m_context->context &&
                       EVP_MD_CTX_copy_ex(m_context->context, other.m_context->context) == 1;
}

ContentDigest& ContentDigest::operator=(const ContentDigest& other)
{
    // The copy is built first and then moved in, which frees the old context.
    if (this != &other)
        *this = ContentDigest(other);
    return *this;
}

bool ContentDigest::isValid() const
{
    return m_context && m_context->valid;
}

void ContentDigest::add(const void* bytes, size_t length)
{
    if (isValid() && EVP_DigestUpdate(m_context->context, bytes, length) != 1)
        m_context->valid = false;
}

std::optional<QString> ContentDigest::hexText() const
{
    if (!isValid())
        return std::nullopt;
    ContentDigest copy(*this); // finishing ends a context; this one may go on
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!copy.isValid() || EVP_DigestFinal_ex(copy.m_context->context, digest, &length) != 1)
        return std::nullopt;
    // SHA-256 yields 32 bytes, hence 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace kelvora
