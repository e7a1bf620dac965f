/*
 * Checks the fixed table of light modes and the queries built on it: lookup by number or name,
 * availability for a firmware date, and the rows offered for picking a light. The expected data is
 * written out by hand, so a change to the table has to be repeated here. Firmware dates are plain
 * integers compared by size, and an empty optional stands for a date that isn't known.
 */
#include "rig/light_modes.h"

#include <gtest/gtest.h>

#include <set>

namespace trovik::rig {
namespace {

// Rows are compared by position, so order matters as well as content. It is not numeric: 9 is
// followed by 18, and 10 comes after 33.
TEST(LightModes, TableOrderValuesAndNames) {
  const std::vector<std::pair<int, std::string_view>> expected = {
      {0, "Stealth"},
      {1, "Calm"},
      {2, "Purple"},
      {3, "Blue"},
      {4, "Cyan"},
      {5, "Green"},
      {6, "Yellow"},
      {7, "Orange"},
      {8, "Red"},
      {9, "Pink"},
      {18, "Candy Cane"},
      {19, "Deck The Halls"},
      {34, "Poinsettia"},
      {35, "Icicles"},
      {36, "Sleigh Bells"},
      {37, "Wintergreen"},
      {29, "Candy Corn"},
      {30, "Redrum"},
      {31, "Skull & Bones"},
      {32, "Witches Brew"},
      {33, "Jack-O-Lantern"},
      {10, "Cali Sunset"},
      {11, "Purple Haze"},
      {12, "Northern Lights"},
      {13, "Vegas Nights"},
      {14, "Blue Dream"},
      {15, "Strawberry Cough"},
      {16, "Florida Groves"},
      {17, "Lime Light"},
      {24, "Blue Cheese"},
      {25, "Golden Goat"},
      {26, "Grape Ape"},
      {27, "Miami Vice"},
      {28, "Purple Urkle"},
  };
  // Has to stop the test on a mismatch, because the loop indexes LIGHT_MODES by the length of the
  // expected list and would run past the end of a shorter table.
  ASSERT_EQ(LIGHT_MODES.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(LIGHT_MODES[i].value, expected[i].first) << i;
    EXPECT_EQ(LIGHT_MODES[i].name, expected[i].second) << i;
  }
}

TEST(LightModes, CategoriesColoursAndFirmwareBounds) {
  const std::set<int> christmas{18, 19, 34, 35, 36, 37};
  const std::set<int> halloween{29, 30, 31, 32, 33};
  for (const LightMode& mode : LIGHT_MODES) {
    SCOPED_TRACE(mode.name);
    EXPECT_FALSE(mode.maxFirmware);
    // Calm, value 1, has to be a Theme, since the Stealth and Solid checks would reject it. A
    // solid mode has a single seven-character colour such as #a855f7, a theme a list of two to
    // five.
    switch (mode.category) {
      case LightCategory::Stealth:
        EXPECT_EQ(mode.value, 0);
        break;
      case LightCategory::Solid:
        EXPECT_TRUE(mode.value >= 2 && mode.value <= 9);
        EXPECT_EQ(mode.color.size(), 7u);
        EXPECT_TRUE(mode.colors.empty());
        break;
      case LightCategory::Theme:
        EXPECT_TRUE(mode.color.empty());
        EXPECT_GE(mode.colors.size(), 2u);
        EXPECT_LE(mode.colors.size(), 5u);
        break;
    }
    // The explicit std::optional gives the two inner arms a common type, which int and
    // std::nullopt lack; the plain 261202 then converts to it.
    const std::optional<int> min = christmas.contains(mode.value)   ? 261202
                                   : halloween.contains(mode.value) ? std::optional(260929)
                                                                    : std::nullopt;
    EXPECT_EQ(mode.minFirmware, min);
  }
  EXPECT_EQ(findLightMode(2)->color, "#a855f7");
  // The two ends come from separate lookups, which relies on both returning the same table entry.
  const std::vector<std::string_view> deckTheHalls(findLightMode(19)->colors.begin(),
                                                   findLightMode(19)->colors.end());
  EXPECT_EQ(deckTheHalls,
            (std::vector<std::string_view>{"#f9d005", "#04e600", "#7b9085", "#dd161b", "#0055c5"}));
  EXPECT_EQ(findLightMode(DEFAULT_LIGHT_MODE)->name, "Grape Ape");
}

TEST(LightModes, Availability) {
  // No table entry has an upper bound, so this one is made up to exercise maxFirmware, the last
  // field.
  const LightMode capped{99, "Capped", LightCategory::Theme, {}, {}, std::nullopt, 261202};
  struct Case {
    const LightMode* mode;
    std::optional<int> date;
    bool available;
  };
  // The lower bound is inclusive and the upper one exclusive: 261202 unlocks mode 18 but shuts out
  // the capped mode. An unknown date fails a lower bound and passes an upper one.
  const Case cases[] = {
      {findLightMode(18), std::nullopt, false},
      {findLightMode(18), 261201, false},
      {findLightMode(18), 261202, true},
      {findLightMode(29), 260928, false},
      {findLightMode(29), 260929, true},
      {findLightMode(29), std::nullopt, false},
      {findLightMode(2), std::nullopt, true},
      {findLightMode(0), 1, true},
      {&capped, std::nullopt, true},
      {&capped, 261201, true},
      {&capped, 261202, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isLightModeAvailable(*c.mode, c.date), c.available)
        << c.mode->name << " " << c.date.value_or(-1);
}

TEST(LightModes, LookupByValueAndName) {
  EXPECT_EQ(lightModeName(26), "Grape Ape");
  EXPECT_EQ(lightModeName(0), "Stealth");
  EXPECT_EQ(lightModeName(37), "Wintergreen");
  // 20 to 23 are a gap in the numbering and 38 is one past the highest value. 256 would become 0,
  // Stealth, if the lookup cut its argument to a byte.
  for (int unused : {20, 21, 22, 23, 38, -1, 255, 256}) {
    EXPECT_EQ(lightModeName(unused), std::nullopt) << unused;
    EXPECT_EQ(findLightMode(unused), nullptr) << unused;
  }
  ASSERT_NE(findLightModeByName("Skull & Bones"), nullptr);
  EXPECT_EQ(findLightModeByName("Skull & Bones")->value, 31);
  EXPECT_EQ(findLightModeByName("grape ape"), nullptr);
  EXPECT_EQ(findLightModeByName("Grape Ape "), nullptr);
  EXPECT_EQ(findLightModeByName(""), nullptr);
}

TEST(LightModes, SheetOfferByFirmwareDate) {
  using Row = std::pair<int, bool>;  // value, disabled
  const std::vector<Row> everyday = {
      {10, false}, {11, false}, {12, false}, {13, false}, {14, false}, {15, false}, {16, false},
      {17, false}, {24, false}, {25, false}, {26, false}, {27, false}, {28, false}};
  const auto themes = [&](std::vector<Row> christmas, std::vector<Row> halloween) {
    std::vector<Row> rows{{1, false}};
    rows.insert(rows.end(), christmas.begin(), christmas.end());
    rows.insert(rows.end(), halloween.begin(), halloween.end());
    rows.insert(rows.end(), everyday.begin(), everyday.end());
    return rows;
  };
  const auto christmasRows = [](bool disabled) {
    return std::vector<Row>{{18, disabled}, {19, disabled}, {34, disabled},
                            {35, disabled}, {36, disabled}, {37, disabled}};
  };
  // Takes no disabled flag, unlike the Christmas rows: before 260929 the Halloween rows are left
  // out instead of being shown disabled.
  const std::vector<Row> halloweenRows = {
      {29, false}, {30, false}, {31, false}, {32, false}, {33, false}};
  struct Case {
    std::optional<int> date;
    std::vector<Row> themes;
    bool note;
  };
  // The note goes with disabled rows. At 260928 the Christmas rows are listed but disabled, so it
  // shows; at 261202 they are enabled and it goes away; with no date they are missing and it stays
  // hidden.
  const Case cases[] = {
      {std::nullopt, themes({}, {}), false},
      {260928, themes(christmasRows(true), {}), true},
      {260929, themes(christmasRows(true), halloweenRows), true},
      {261201, themes(christmasRows(true), halloweenRows), true},
      {261202, themes(christmasRows(false), halloweenRows), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.value_or(-1));
    const LightsSheetOffer offer = lightsSheetOffer(c.date);
    std::vector<int> solid;
    for (const LightMode* mode : offer.solid) solid.push_back(mode->value);
    EXPECT_EQ(solid, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<Row> rows;
    for (const LightSheetRow& row : offer.themes) rows.emplace_back(row.mode->value, row.disabled);
    EXPECT_EQ(rows, c.themes);
    EXPECT_EQ(offer.showFirmwareNote, c.note);
  }
}

}  // namespace
}  // namespace trovik::rig
