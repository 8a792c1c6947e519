#pragma once

#include "alarm/alarmrule.h"

#include <string>

// Alarm rules as people read them, in the command line's lists and the audit trail.

// "8 °C".
std::string temperature(double value);
// "T1"; "-" for a rule of the whole module.
std::string sensorName(int sensor);
// "T1 above 8 °C for 30m, hysteresis 0.5, alarm".
std::string ruleText(const Alarm::Rule& rule);
