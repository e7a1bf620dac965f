import { describe, expect, it } from "vitest";
import {
  countdownText,
  overlayView,
  parseOptions,
  profileText,
  temperatureText,
  type OverlayOptions,
} from "./overlay";

const FULL_F: OverlayOptions = { unit: "F", layout: "full" };

// A state object as GET /state answers it, with the snapshot members the overlay reads.
function stateObject(state: Record<string, unknown> = {}) {
  return {
    online: true,
    remote_enabled: true,
    updated_at: "2026-12-18T02:00:00.000Z",
    state: {
      connected: true,
      temperature: 482,
      target_temp: 480,
      heating: true,
      countdown: 105,
      profile: 2,
      profiles: { "1": { name: null }, "2": { name: "Evening" } },
      ...state,
    },
  };
}

describe("parseOptions", () => {
  it.each([
    ["", { unit: "F", layout: "full" }],
    ["?unit=C", { unit: "C", layout: "full" }],
    ["?unit=c&layout=COMPACT", { unit: "C", layout: "compact" }],
    ["?unit=F&layout=full", { unit: "F", layout: "full" }],
    ["?unit=K&layout=tiny", { unit: "F", layout: "full" }],
    ["?layout=compact&layout=full", { unit: "F", layout: "compact" }],
    ["?unit=%20C%20", { unit: "C", layout: "full" }],
  ])("%s", (search, options) => {
    expect(parseOptions(search)).toEqual(options);
  });
});

describe("texts", () => {
  it.each([
    [0, "0:00"],
    [9, "0:09"],
    [60, "1:00"],
    [105, "1:45"],
    [600, "10:00"],
    [-3, "0:00"],
    [59.9, "0:59"],
  ])("countdown %s s is %s", (seconds, text) => {
    expect(countdownText(seconds)).toBe(text);
  });

  it.each([
    [480, "F", "480°F"],
    [480, "C", "249°C"],
    [212, "C", "100°C"],
    [419, "C", "215°C"],
    [420, "C", "215.5°C"],
    [72.4, "F", "72°F"],
  ] as const)("%s °F in %s is %s", (tempF, unit, text) => {
    expect(temperatureText(tempF, unit)).toBe(text);
  });

  it.each([
    [2, { "2": { name: "Evening" } }, "Evening"],
    [2, { "2": { name: "  " } }, "Profile 2"],
    [3, { "3": { name: null } }, "Profile 3"],
    [1, undefined, "Profile 1"],
    [4, [], "Profile 4"],
    [0, {}, null],
    [6, {}, null],
  ])("profile %s of %j is %s", (profile, profiles, text) => {
    expect(profileText(profile, profiles)).toBe(text);
  });
});

describe("overlayView", () => {
  it("shows everything in the full layout", () => {
    expect(overlayView(stateObject(), FULL_F)).toEqual({
      online: true,
      heating: true,
      temperature: "482°F",
      target: "Target 480°F",
      countdown: "1:45",
      profile: "Evening",
      message: null,
    });
  });

  it("leaves the profile out of the compact layout and converts to °C", () => {
    expect(overlayView(stateObject(), { unit: "C", layout: "compact" })).toEqual({
      online: true,
      heating: true,
      temperature: "250°C",
      target: "→ 249°C",
      countdown: "1:45",
      profile: null,
      message: null,
    });
  });

  it("shows no countdown while idle, whatever the rig reports", () => {
    const view = overlayView(stateObject({ heating: false, countdown: 30 }), FULL_F);
    expect(view.countdown).toBeNull();
    expect(view.heating).toBe(false);
    expect(view.temperature).toBe("482°F");
  });

  it.each([
    ["nothing", undefined],
    ["a text", "online"],
    ["offline", { ...stateObject(), online: false, state: null }],
    ["no state", { online: true, state: null }],
    ["a rig not connected", stateObject({ connected: false })],
    ["a temperature that is not a number", stateObject({ temperature: "482" })],
    ["a list", [stateObject()]],
  ])("shows the rig offline for %s", (_, value) => {
    expect(overlayView(value, FULL_F)).toMatchObject({
      online: false,
      temperature: null,
      message: "Rig offline",
    });
  });

  it("shows what it can of a state with members missing", () => {
    const view = overlayView(
      stateObject({ target_temp: null, profile: 0, countdown: "soon" }),
      FULL_F,
    );
    expect(view).toMatchObject({
      temperature: "482°F",
      target: null,
      countdown: null,
      profile: null,
    });
  });
});
