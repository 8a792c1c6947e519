#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

// SHA-256 through OpenSSL's EVP interface, for the audit trail's chain and
// the digests of stored readings and signed files.
namespace Audit
{

using Digest = std::array<unsigned char, 32>;

class Sha256
{
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    Sha256& add(std::string_view bytes);
    // The digest of everything added; the hash then starts again, empty.
    Digest finish();
    // Starts again, empty, whatever was added.
    void reset();

    static Digest of(std::string_view bytes);

  private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

// 64 lower-case hexadecimal digits.
std::string hexOf(const Digest& digest);
// A file's digest as hexadecimal; throws std::runtime_error naming the file
// when it cannot be read.
std::string fileDigestHex(const std::string& path);

} // namespace Audit
