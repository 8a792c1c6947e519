#pragma once

#include "audit/sha256.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a merge's entry holds of the readings it stored: for each hour it
// changed, the SHA-256 of the hour's readings as they stood after it. The
// bytes are the module's name and a line feed, then the hour's readings in
// time order exactly as export writes them (every cell followed by ';',
// CR LF). The entry keeps them one a line: "2026-12-13 10:00 <64 hex digits>\n".
namespace Audit
{

// Hours are counted as the archive counts its blocks: whole hours since
// 2000-01-01 00:00 on the module's clock.
using Hours = std::map<long long, std::string>;

std::string hourDigest(const std::string& module, std::string_view lines);
std::string digestLines(const Hours& hours);
// Appends one line: "2026-12-13 10:00 <digest>\n".
void appendDigestLine(std::string& text, long long hour, const std::string& digest);
// None when a line is not "YYYY-MM-DD HH:00 <64 hex digits>".
std::optional<Hours> parseDigestLines(std::string_view text);

// Hashes a module's readings as they come, an hour at a time.
class HourHasher
{
  public:
    explicit HourHasher(std::string module) : m_module(std::move(module)) {}
    // Starts an hour; the one before must have been finished.
    void begin();
    void add(std::string_view lines) { m_hash.add(lines); }
    std::string finish() { return hexOf(m_hash.finish()); }

  private:
    std::string m_module;
    Sha256 m_hash;
};

} // namespace Audit
