/*
 * Feeds text to the two rig-sim parsers and checks the structs they return. Accepted control lines
 * sit in a table beside the kind, number, flag and bytes they should produce, while refused lines
 * and configs are listed as plain strings that must give a failed result. The config tests also
 * pin which values come from the text and which from the defaults.
 */
#include "tools/rig-sim/control_line.h"

#include <gtest/gtest.h>

#include "tools/rig-sim/rig_config.h"

namespace trovik::rigsim {
namespace {

using Kind = ControlLine::Kind;

// The first row has a lower-case address and the unmute row ends in a carriage return; both must
// still yield the upper-case address, so case and line endings make no difference. The report row
// mixes A9 and a9 for the same reason.
TEST(ControlLine, ReadsEveryControl) {
  struct Case {
    const char* line;
    Kind kind;
    int number;
    bool flag;
    rig::Bytes bytes;
  };
  const Case cases[] = {
      {"drop c0:ff:ee:00:00:01", Kind::Drop, 0, false, {}},
      {"off C0:FF:EE:00:00:01", Kind::Off, 0, false, {}},
      {"on C0:FF:EE:00:00:01", Kind::On, 0, false, {}},
      {"battery C0:FF:EE:00:00:01 42", Kind::Battery, 42, false, {}},
      {"charging C0:FF:EE:00:00:01 on", Kind::Charging, 0, true, {}},
      {"report C0:FF:EE:00:00:01 A9 03 a9", Kind::Report, 0, false, {0xA9, 0x03, 0xA9}},
      {"mute C0:FF:EE:00:00:01", Kind::Mute, 0, false, {}},
      {"unmute C0:FF:EE:00:00:01\r", Kind::Unmute, 0, false, {}},
      {"fail-writes C0:FF:EE:00:00:01 off", Kind::FailWrites, 0, false, {}},
      {"stream C0:FF:EE:00:00:01 100 50", Kind::Stream, 100, false, {}},
  };
  for (const Case& c : cases) {
    auto r = parseControlLine(c.line);
    // ASSERT rather than EXPECT, because the lines below dereference the result, which holds no
    // value after a failed parse.
    ASSERT_TRUE(r.ok()) << c.line << ": " << r.error();
    EXPECT_EQ(r->kind, c.kind) << c.line;
    EXPECT_EQ(r->address, "C0:FF:EE:00:00:01");
    EXPECT_EQ(r->number, c.number) << c.line;
    EXPECT_EQ(r->flag, c.flag) << c.line;
    EXPECT_EQ(r->bytes, c.bytes) << c.line;
  }
}

// Between them the lines reach the separate refusals: unknown word, absent or short address,
// surplus word, 101 just past the top percent, a word other than on or off, no bytes, half a byte,
// and a count without its rate.
TEST(ControlLine, RefusesWhatItCannotRead) {
  for (const char* bad :
       {"", "jump C0:FF:EE:00:00:01", "drop", "drop C0:FF:EE:00:00", "drop C0:FF:EE:00:00:01 now",
        "battery C0:FF:EE:00:00:01 101", "charging C0:FF:EE:00:00:01 maybe",
        "report C0:FF:EE:00:00:01", "report C0:FF:EE:00:00:01 A9 0", "stream C0:FF:EE:00:00:01 5"})
    EXPECT_FALSE(parseControlLine(bad).ok()) << bad;
}

TEST(RigConfig, ReadsKeysAndKeepsModelDefaults) {
  auto go =
      parseRigConfig("model=switchgo,address=aa:bb:cc:dd:ee:ff,battery=12,write=command,appear=0");
  ASSERT_TRUE(go.ok()) << go.error();
  EXPECT_EQ(go->model, rig::DeviceType::SwitchGo);
  EXPECT_EQ(go->address, "AA:BB:CC:DD:EE:FF");
  // The text gives no name, so this one follows from the model.
  EXPECT_EQ(go->name, "Switch Go");
  EXPECT_EQ(go->battery, 12);
  EXPECT_EQ(go->writeFlags, WriteFlags::WithoutResponseOnly);
  auto plain = parseRigConfig("");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->model, rig::DeviceType::Switch2);
  for (const char* bad : {"model=switch3", "battery=120", "colour=red", "address=1:2", "name"})
    EXPECT_FALSE(parseRigConfig(bad).ok()) << bad;
}

// The curve is temperature@seconds points joined by slashes. A steep rise (400 to 600 in 5 s) and
// a later fall to 590 are kept unaltered; only form and range are checked. Refused are a trailing
// slash, a second @, 256 seconds, a negative time and seven points.
TEST(RigConfig, ReadsProfileFivesCurveAsGiven) {
  auto steep = parseRigConfig("curve=400@0/600@5/590@10");
  ASSERT_TRUE(steep.ok()) << steep.error();
  EXPECT_EQ(steep->customCurve, (rig::Curve{{400, 0}, {600, 5}, {590, 10}}));
  EXPECT_EQ(parseRigConfig("")->customCurve, (rig::Curve{{450, 0}, {500, 20}, {540, 45}}));
  for (const char* bad : {"curve=", "curve=400", "curve=400@0/", "curve=400@0@1", "curve=1000@0",
                          "curve=400@256", "curve=400@-1", "curve=1@0/2@1/3@2/4@3/5@4/6@5/7@6"})
    EXPECT_FALSE(parseRigConfig(bad).ok()) << bad;
}

}  // namespace
}  // namespace trovik::rigsim
