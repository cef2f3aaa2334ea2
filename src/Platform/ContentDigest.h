#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kelvora {

// A SHA-256 digest of content fed in pieces. A digest can be copied at any point, so that a prefix's state
// can be continued later without reading the prefix again. Not thread-safe; one object per thread.
class ContentDigest final {
public:
    ContentDigest();
    ~ContentDigest();
    ContentDigest(const ContentDigest& other);
    ContentDigest& operator=(const ContentDigest& other);
    ContentDigest(ContentDigest&&) noexcept;
    ContentDigest& operator=(ContentDigest&&) noexcept;

    // False when the digest could not be set up or a piece could not be added; it stays false.
    bool isValid() const;
    void add(const void* bytes, size_t length);
    // The digest of everything added so far as 64 lowercase hexadecimal characters, or nothing when not
    // valid. Leaves this object as it was, so more may be added afterwards.
    std::optional<QString> hexText() const;

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace kelvora
