#include "chart/localenumber.h"

#include <charconv>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>

namespace
{

struct NumberCase {
    const char* text;
    std::optional<double> withComma; // decimal separator ','
    std::optional<double> withStop;  // decimal separator '.'
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

const std::nullopt_t no = std::nullopt;

const NumberCase kNumbers[] = {
    {"21,5", 21.5, no},     {"21.5", no, 21.5},      {"-3", -3.0, -3.0},   {"+7", 7.0, 7.0},
    {"  4,25  ", 4.25, no}, {"1e3", 1000.0, 1000.0}, {"2,5E-1", 0.25, no}, {"1.5e+2", no, 150.0},
    {"5,", 5.0, no},        {",5", 0.5, no},         {"0", 0.0, 0.0},      {"", no, no},
    {"   ", no, no},        {",", no, no},           {"-", no, no},        {"abc", no, no},
    {"21,5x", no, no},      {"1,2,3", no, no},       {"1.234,5", no, no},  {"1 234", no, no},
    {"- 3", no, no},        {"1e", no, no},          {"e5", no, no},       {"\t1", no, no},
    {"0x10", no, no},       {"inf", no, no},         {"nan", no, no},      {"1e999", no, no},
};

class LocaleNumberTest : public testing::TestWithParam<NumberCase>
{
};

TEST_P(LocaleNumberTest, readsOnlyTheGivenDecimalSeparator)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(LocaleNumber::parse(c.text, ','), c.withComma);
    EXPECT_EQ(LocaleNumber::parse(c.text, '.'), c.withStop);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleNumberTest, testing::ValuesIn(kNumbers));

// Short readings take a quicker way than long ones; both must give the very
// double the standard conversion gives, down to the last bit and the sign of 0.
TEST(LocaleNumber, everyDigitCountRoundsAsTheStandardConversion)
{
    std::mt19937_64 random(14);
    for (int i = 0; i < 200000; ++i) {
        const int digits = 1 + int(random() % 18);
        const int fraction = int(random() % std::uint64_t(digits + 1));
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == digits - fraction)
                text += '.';
            text += char('0' + random() % 10);
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        const std::optional<double> parsed = LocaleNumber::parse(text, '.');
        ASSERT_TRUE(parsed) << text;
        ASSERT_EQ(std::memcmp(&*parsed, &expected, sizeof expected), 0) << text;
    }
}

} // namespace
