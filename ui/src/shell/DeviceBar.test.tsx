// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConnectionChip } from "./ConnectionChip";
import { DeviceBar, type DeviceBarProps } from "./DeviceBar";

afterEach(cleanup);

function setup(overrides: Partial<DeviceBarProps> = {}) {
  const props: DeviceBarProps = {
    openSheet: null,
    onToggleSheet: vi.fn(),
    connected: true,
    chip: <ConnectionChip deviceType="switchgo" battery={12} charging={false} />,
    onShare: vi.fn(),
    onTip: vi.fn(),
    onDisconnect: vi.fn(),
    ...overrides,
  };
  render(<DeviceBar {...props} />);
  return props;
}

const button = (name: string) => screen.getByRole("button", { name });

describe("DeviceBar", () => {
  it("shows the brand and names every control with its tooltip", () => {
    setup();
    expect(screen.getByRole("banner").textContent).toContain("TroviksSwitch Controller");
    for (const name of [
      "Settings",
      "Light settings",
      "Stats",
      "Share profiles",
      "Buy me a dab",
      "Disconnect",
    ]) {
      expect(button(name).getAttribute("title")).toBe(name);
    }
  });

  it("draws the open sheet's toggle pressed and hands presses on", () => {
    const props = setup({ openSheet: "lights" });
    expect(button("Light settings").getAttribute("aria-pressed")).toBe("true");
    expect(button("Settings").getAttribute("aria-pressed")).toBe("false");
    fireEvent.click(button("Stats"));
    expect(props.onToggleSheet).toHaveBeenCalledWith("stats");
    fireEvent.click(button("Disconnect"));
    expect(props.onDisconnect).toHaveBeenCalledTimes(1);
  });

  it("shows the chip with model and battery while connected", () => {
    setup();
    const banner = screen.getByRole("banner");
    expect(banner.textContent).toContain("Switch Go");
    expect(screen.getByText("12%").getAttribute("style")).toContain("rgb(239, 68, 68)");
  });

  it("disables sharing and drops the chip and Disconnect while not connected", () => {
    setup({ connected: false });
    expect((button("Share profiles") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Disconnect" })).toBeNull();
    expect(screen.getByRole("banner").textContent).not.toContain("Switch Go");
  });

  it("marks charging with ⚡ and the Switch 2 model by default", () => {
    render(<ConnectionChip deviceType="switch2" battery={80} charging />);
    expect(screen.getByText("Switch 2")).toBeTruthy();
    expect(screen.getByText("⚡80%")).toBeTruthy();
  });
});
