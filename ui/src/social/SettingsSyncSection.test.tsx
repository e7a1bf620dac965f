// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { SettingsSyncSection } from "./SettingsSyncSection";

afterEach(cleanup);

describe("SettingsSyncSection", () => {
  it("says what follows the account while sync is on, and shows the last failure", () => {
    const error = "Your app settings couldn't be saved to your account: connection refused.";
    render(<SettingsSyncSection syncOn error={error} />);
    expect(screen.getByRole("heading", { name: "App settings" })).toBeTruthy();
    expect(
      screen.getByText(/^Advanced Stealth, auto connect and the low battery warning/),
    ).toBeTruthy();
    expect(screen.getByRole("status").textContent).toBe(error);
  });

  it("names the switch that turns it on, and no failure while it is off", () => {
    render(<SettingsSyncSection syncOn={false} error="old failure" />);
    expect(
      screen.getByText(/Turn on “Save app specific settings to cloud \(eg\. Advanced Stealth\)”/),
    ).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
  });
});
