/*
 * Wraps one OpenSSL EVP digest context per Sha256 object, owned through a private Context that
 * frees it. Every OpenSSL result is checked and a failure becomes std::runtime_error. One fetched
 * SHA-256 method starts each hash. finish restarts the context, so one object can hash again, and
 * fileDigestHex streams a file through it in 64 KiB reads.
 */
#include "audit/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Audit
{

struct Sha256::Context {
    // The context may come back null; the constructor checks it.
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

namespace
{

void check(int result, const char* what)
{
    // The EVP calls used here return 1 on success.
    if (result != 1)
        throw std::runtime_error(std::string("SHA-256 failed in ") + what);
}

// Fetched once: an implicit fetch at every start of a hash takes OpenSSL's
// locks, which costs more than hashing a short audit entry.
const EVP_MD* sha256()
{
    // The static is set once. A failed fetch stays null, so every later call throws.
    static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    if (!md)
        throw std::runtime_error("SHA-256 is not available from OpenSSL");
    return md;
}

} // namespace

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    // A context that could not be made is reported as a failed allocation.
    if (!m_context->context)
        throw std::bad_alloc();
    check(EVP_DigestInit_ex(m_context->context, sha256(), nullptr), "EVP_DigestInit_ex");
}

Sha256::~Sha256() = default;

Sha256& Sha256::add(std::string_view bytes)
{
    check(EVP_DigestUpdate(m_context->context, bytes.data(), bytes.size()), "EVP_DigestUpdate");
    return *this;
}

Digest Sha256::finish()
{
    Digest digest{};
    unsigned int size = 0;
    check(EVP_DigestFinal_ex(m_context->context, digest.data(), &size), "EVP_DigestFinal_ex");
    // The context restarts so that the finished object can hash again at once.
    check(EVP_DigestInit_ex(m_context->context, sha256(), nullptr), "EVP_DigestInit_ex");
    return digest;
}

void Sha256::reset()
{
    check(EVP_DigestInit_ex(m_context->context, sha256(), nullptr), "EVP_DigestInit_ex");
}

Digest Sha256::of(std::string_view bytes)
{
    return Sha256().add(bytes).finish();
}

std::string hexOf(const Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (unsigned char byte : digest) {
        // The high nibble comes first, e.g. 0xa5 gives "a5".
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xf];
    }
    return hex;
}

std::string fileDigestHex(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno) + ".");
    Sha256 hash;
    std::string buffer(1 << 16, '\0');
    // The last, short read sets eof and ends the loop, but its gcount bytes are still added.
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        hash.add(std::string_view(buffer.data(), std::size_t(in.gcount())));
    }
    // bad() tells a read error apart from the failbit set by the last short read.
    if (in.bad())
        throw std::runtime_error("cannot read " + path + ".");
    return hexOf(hash.finish());
}

} // namespace Audit
