#include "alarm/alarmrule.h"

#include <gtest/gtest.h>

namespace
{

using Alarm::Kind;
using Alarm::Rule;

TEST(Durations, ReadWholeNumbersOfOneUnit)
{
    const std::vector<std::pair<const char*, std::optional<Alarm::Seconds>>> cases = {
        {"90s", 90},           {"15m", 900},         {"10h", 36000},         {"30d", 2592000},
        {"0m", std::nullopt},  {"m", std::nullopt},  {"1.5h", std::nullopt}, {"-5m", std::nullopt},
        {"5 m", std::nullopt}, {"5M", std::nullopt}, {"10", std::nullopt},   {"99999999999d", std::nullopt}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(Alarm::parseDuration(text), seconds) << text;
    EXPECT_EQ(Alarm::durationText(600), "10m");
    EXPECT_EQ(Alarm::durationText(36000), "10h");
    EXPECT_EQ(Alarm::durationText(90), "90s");
}

TEST(Thresholds, AreNumbersWithinWhatATemperatureCanBe)
{
    EXPECT_EQ(Alarm::parseThreshold("8"), 8.0);
    EXPECT_EQ(Alarm::parseThreshold("-0,5"), -0.5);
    EXPECT_EQ(Alarm::parseThreshold("-273.15"), -273.15);
    for (const char* bad : {"", "x", "-273.16", "1000.1", "nan", "inf", "8 °C"})
        EXPECT_FALSE(Alarm::parseThreshold(bad)) << bad;
}

SettingsRecord withLimits(std::array<std::int8_t, 8> limits)
{
    SettingsRecord settings;
    settings.limits = limits;
    return settings;
}

// T1 2..8 is a fridge's; T2's 0..0 was never set; T3's were turned upside down
// with the module's arrows; T4 -25..-15 is a freezer's.
TEST(DefaultRules, FollowTheLimitsInForceThatMeanSomething)
{
    const std::vector<Rule> rules = Alarm::defaultRules(withLimits({2, 8, 0, 0, 9, 3, -25, -15}));
    std::vector<std::string> seen;
    for (const Rule& rule : rules) {
        EXPECT_TRUE(rule.isDefault);
        seen.push_back(std::string(Alarm::kindName(rule.kind)) + " T" + std::to_string(rule.sensor) + " " +
                       std::to_string(int(rule.threshold)) + " " +
                       Alarm::durationText(rule.kind == Kind::Silence ? rule.silence : rule.delay));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"above T1 8 10m", "below T1 2 10m", "above T4 -15 10m",
                                              "below T4 -25 10m", "silence T0 0 1h", "clock T0 60 0s"}));
    EXPECT_EQ(rules[0].hysteresis, 0.5);
    EXPECT_EQ(rules.back().level, Alarm::Level::Warning);
    EXPECT_EQ(Alarm::defaultRules(std::nullopt).size(), 2u) << "no settings known: only silence and clock";
}

TEST(RulesInForce, AnOwnRuleReplacesOnlyTheDefaultOfItsSensorAndKind)
{
    const std::vector<Rule> defaults = Alarm::defaultRules(withLimits({2, 8, 2, 8, 0, 0, 0, 0}));
    const std::vector<Rule> own = *Alarm::preset("freezer", 1);
    const std::vector<Rule> rules = Alarm::rulesInForce(own, defaults);
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_EQ(rules[0], own[0]);
    EXPECT_EQ(rules[1].kind, Kind::Below);
    EXPECT_EQ(rules[1].sensor, 1);
    EXPECT_TRUE(rules[1].isDefault);
    EXPECT_EQ(rules[2].sensor, 2);
    EXPECT_EQ(rules[4].kind, Kind::Silence);
}

TEST(Presets, NameTheirPublishedFigures)
{
    const std::vector<Rule> who = *Alarm::preset("who-fridge", 3);
    ASSERT_EQ(who.size(), 2u);
    EXPECT_EQ(who[0].kind, Kind::Above);
    EXPECT_EQ(who[0].threshold, 8);
    EXPECT_EQ(who[0].delay, 10 * 3600);
    EXPECT_EQ(who[1].kind, Kind::Below);
    EXPECT_EQ(who[1].threshold, -0.5);
    EXPECT_TRUE(who[1].inclusive);
    EXPECT_EQ(who[1].delay, 3600);
    EXPECT_EQ(who[1].sensor, 3);
    for (std::string_view name : Alarm::presetNames())
        EXPECT_TRUE(Alarm::preset(name, 1)) << name;
    EXPECT_FALSE(Alarm::preset("fridge", 1));
}

} // namespace
