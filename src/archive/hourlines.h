#pragma once

#include <optional>
#include <string>
#include <string_view>

class SqlStatement;

// Measurement file lines of one hour, gathered as a download writes them:
// rows come in time order, so most lines continue the hour of the line
// before, which a look at their first bytes ("dd.mm.yy;HH:MM:SS;") tells.
// An hour gathered whole costs one comparison with its stored block's lines.
namespace Archive
{

class HourLines
{
  public:
    // The hour a line starts with; none when its first bytes are no date
    // and time (the line is then merged from its cells).
    static std::optional<long long> hourOf(std::string_view line);

    // The line continues the hour gathered: same date and hour, a minute
    // and second in range.
    bool continues(std::string_view line) const { return m_count > 0 && continuesHour(m_prefix, line); }
    // The same for the hour whose lines begin with `prefix` ("dd.mm.yy;HH:").
    static bool continuesHour(std::string_view prefix, std::string_view line);
    // Starts gathering `hour` (hourOf the line) with this line.
    void begin(long long hour, std::string_view line);
    void append(std::string_view line);
    // Gathers nothing any more.
    void clear();
    // Moves the lines gathered into `lines` (its memory kept here in
    // exchange) and gathers nothing any more; the hour stays.
    void takeText(std::string& lines);

    long long hour() const { return m_hour; }
    long long count() const { return m_count; }
    // The lines gathered, each followed by CR LF.
    std::string_view text() const { return m_text; }
    // The second within its hour of a line this gathered.
    static int secondOf(std::string_view line);

  private:
    long long m_hour = -1;
    std::string m_prefix;
    std::string m_text;
    long long m_count = 0;
};

// The measurement file lines (each followed by CR LF) of the stored block
// of the module's hour, and their count; false when there is no block or
// it cannot be read. `load` selects readings, crc, data of a block id.
bool storedHourLines(SqlStatement& load, long long moduleId, long long hour, std::string& lines,
                     long long& count);

} // namespace Archive
