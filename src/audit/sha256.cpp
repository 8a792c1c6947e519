#include "audit/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace Audit
{

struct Sha256::Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

namespace
{

void check(int result, const char* what)
{
    if (result != 1)
        throw std::runtime_error(std::string("SHA-256 failed in ") + what);
}

} // namespace

Sha256::Sha256() : m_context(std::make_unique<Context>())
{
    if (!m_context->context)
        throw std::bad_alloc();
    check(EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr), "EVP_DigestInit_ex");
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
    check(EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr), "EVP_DigestInit_ex");
    return digest;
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
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        hash.add(std::string_view(buffer.data(), std::size_t(in.gcount())));
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + path + ".");
    return hexOf(hash.finish());
}

} // namespace Audit
