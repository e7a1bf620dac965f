#include "app/display_unit.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

using rig::TempUnit;

struct UnitStep {
  bool connected;
  const char* firmware;  // nullptr: not read yet
  std::int64_t a9;
  TempUnit rigUnit;
  std::optional<TempUnit> chosen;  // the user presses a unit button at this step
  TempUnit shown;
};

rig::RigState stateOf(const UnitStep& s) {
  rig::RigState st;
  st.connected = s.connected;
  if (s.firmware) st.linkFirmware = s.firmware;
  st.a9ReceivedCount = s.a9;
  st.rigUnit = s.rigUnit;
  return st;
}

void play(const std::vector<UnitStep>& steps) {
  DisplayUnit unit;
  EXPECT_EQ(unit.unit(), TempUnit::F);
  int i = 0;
  for (const UnitStep& step : steps) {
    const rig::RigState st = stateOf(step);
    unit.onPatch(rig::fullPatch(st), st);
    if (step.chosen) unit.choose(*step.chosen, st);
    EXPECT_EQ(unit.unit(), step.shown) << "step " << i;
    ++i;
  }
}

const char* QA = "SW2-261202-A";
const char* OLD = "SW2-250101-A";

TEST(DisplayUnit, FollowsTheRigsUnitOnQuickAdjustFirmwareOnceAStatusReportArrived) {
  play({
      {true, nullptr, 0, TempUnit::C, {}, TempUnit::F},      // firmware not read yet
      {true, QA, 0, TempUnit::C, {}, TempUnit::F},           // no status report yet
      {true, QA, 1, TempUnit::C, {}, TempUnit::C},           // now it follows
      {true, QA, 2, TempUnit::C, TempUnit::F, TempUnit::F},  // the user's choice
      {true, QA, 3, TempUnit::C, {}, TempUnit::F},           // unchanged rig unit: choice stays
      {true, QA, 4, TempUnit::F, {}, TempUnit::F},
      {true, QA, 5, TempUnit::C, {}, TempUnit::C},        // the rig changed its unit
      {false, nullptr, 5, TempUnit::F, {}, TempUnit::C},  // link gone: the unit stays
  });
}

TEST(DisplayUnit, OnOlderFirmwareTheChoiceStaysLocal) {
  play({
      {true, OLD, 1, TempUnit::C, {}, TempUnit::F},
      {true, OLD, 2, TempUnit::C, TempUnit::C, TempUnit::C},
      {true, OLD, 3, TempUnit::F, {}, TempUnit::C},
  });
}

TEST(DisplayUnit, OnlyQuickAdjustFirmwareHasARigUnitToSet) {
  const struct {
    const char* firmware;
    bool setsRig;
  } rows[] = {{QA, true}, {"SW2-270101-B", true}, {OLD, false}, {nullptr, false}};
  for (const auto& row : rows) {
    DisplayUnit unit;
    rig::RigState st;
    st.connected = true;
    if (row.firmware) st.linkFirmware = row.firmware;
    EXPECT_EQ(unit.choose(TempUnit::C, st), row.setsRig);
    EXPECT_EQ(unit.unit(), TempUnit::C);
  }
}

}  // namespace
}  // namespace trovik::app
