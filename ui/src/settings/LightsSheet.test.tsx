// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import {
  FIRMWARE_NOTE,
  LightsSheet,
  dotStyle,
  type LightOffer,
  type LightsSheetProps,
} from "./LightsSheet";

afterEach(cleanup);

const solid = (value: number, name: string, color: string): LightOffer => ({
  value,
  name,
  category: "solid",
  colors: [color],
  available: true,
  dimmed: false,
});
const theme = (value: number, name: string, dimmed = false): LightOffer => ({
  value,
  name,
  category: "theme",
  colors: ["#a855f7", "#22c55e"],
  available: !dimmed,
  dimmed,
});

function setup(overrides: Partial<LightsSheetProps> = {}) {
  const props: LightsSheetProps = {
    connected: true,
    lightMode: 3,
    brightness: 60,
    advancedStealth: false,
    offer: [solid(2, "Purple", "#a855f7"), solid(3, "Blue", "#3b82f6"), theme(26, "Grape Ape")],
    onBrightnessCommit: vi.fn(),
    onStealth: vi.fn(),
    onLightMode: vi.fn(),
    ...overrides,
  };
  const view = render(<LightsSheet {...props} />);
  return { props, view };
}

const slider = () => screen.getByRole("slider", { name: "LED brightness" }) as HTMLInputElement;
const box = () =>
  screen.getByRole("textbox", { name: "LED brightness percent" }) as HTMLInputElement;

describe("LightsSheet", () => {
  it("holds only a hint while no rig is connected", () => {
    setup({ connected: false });
    expect(screen.getByText("Connect a rig to change its lights.")).toBeTruthy();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("marks the current light mode pressed and sends a pressed swatch", () => {
    const { props } = setup();
    expect(screen.getByRole("button", { name: "Blue" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Purple" }).getAttribute("aria-pressed")).toBe(
      "false",
    );
    fireEvent.click(screen.getByRole("button", { name: "Grape Ape" }));
    expect(props.onLightMode).toHaveBeenCalledWith(26);
    const groups = screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"));
    expect(groups).toEqual(["Solid colors", "Themes"]);
  });

  it("dims themes that need a firmware update, with the note above them", () => {
    const { props } = setup({ offer: [theme(18, "Candy Cane", true), theme(26, "Grape Ape")] });
    expect(screen.getByText(FIRMWARE_NOTE)).toBeTruthy();
    const candy = screen.getByRole("button", { name: "Candy Cane" }) as HTMLButtonElement;
    expect(candy.disabled).toBe(true);
    expect(candy.title).toBe("Needs a firmware update");
    fireEvent.click(candy);
    expect(props.onLightMode).not.toHaveBeenCalled();
  });

  it("shows no firmware note when nothing is dimmed", () => {
    setup();
    expect(screen.queryByText(FIRMWARE_NOTE)).toBeNull();
  });

  it("sends brightness on slider release and from the box", () => {
    const { props } = setup();
    fireEvent.pointerDown(slider());
    fireEvent.change(slider(), { target: { value: "40" } });
    expect(props.onBrightnessCommit).not.toHaveBeenCalled();
    fireEvent.pointerUp(window);
    expect(props.onBrightnessCommit).toHaveBeenCalledExactlyOnceWith(40);
    fireEvent.focus(box());
    fireEvent.change(box(), { target: { value: "85" } });
    fireEvent.blur(box());
    expect(props.onBrightnessCommit).toHaveBeenLastCalledWith(85);
    expect(slider().value).toBe("85");
  });

  it("with Advanced Stealth on shows 0, disables both and sends nothing", () => {
    const { props, view } = setup({ advancedStealth: true });
    expect(slider().value).toBe("0");
    expect(box().value).toBe("0");
    expect(slider().disabled && box().disabled).toBe(true);
    fireEvent.keyUp(slider(), { key: "ArrowUp" });
    expect(props.onBrightnessCommit).not.toHaveBeenCalled();
    view.rerender(<LightsSheet {...props} advancedStealth={false} />);
    expect(slider().value).toBe("60");
  });

  it("hands the stealth switch on", () => {
    const { props } = setup();
    fireEvent.click(screen.getByRole("switch", { name: "Advanced stealth" }));
    expect(props.onStealth).toHaveBeenCalledWith(true);
  });

  it.each([
    [{ category: "solid" as const, colors: ["#3b82f6"] }, "#3b82f6"],
    [
      { category: "theme" as const, colors: ["#e5e7eb", "#9ca3af"] },
      "linear-gradient(135deg, #e5e7eb, #9ca3af)",
    ],
  ])("draws the dot of %j as %s", (item, background) => {
    expect(dotStyle(item).background).toBe(background);
  });
});
