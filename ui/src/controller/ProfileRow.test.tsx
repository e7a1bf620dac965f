// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HeatModeButtons } from "./HeatModeButtons";
import { ProfileRow } from "./ProfileRow";
import { TemperatureReadout, TemperatureText } from "./TemperatureReadout";

afterEach(cleanup);

describe("ProfileRow", () => {
  it("marks the active profile, names the others in tooltips and switches on click", () => {
    const onSelect = vi.fn();
    render(<ProfileRow profile={5} names={["Low", null, "", "Hot", "Max"]} onSelect={onSelect} />);
    const active = screen.getByRole("button", { name: "5", pressed: true });
    expect(active.getAttribute("title")).toBe("Max");
    expect(active.className).toMatch(/ring/);
    expect(screen.getByRole("button", { name: "1" }).getAttribute("title")).toBe("Low");
    fireEvent.click(screen.getByRole("button", { name: "2" }));
    expect(onSelect).toHaveBeenCalledWith(2);
  });
});

describe("HeatModeButtons", () => {
  it("lists the six modes in order and highlights the current one", () => {
    const onSelect = vi.fn();
    render(<HeatModeButtons mode={209} onSelect={onSelect} />);
    const group = screen.getByRole("group", { name: "Heat mode" });
    expect(Array.from(group.querySelectorAll("button")).map((b) => b.textContent)).toEqual([
      "Steady",
      "Ascent",
      "Descent",
      "Valley",
      "Hill",
      "Custom",
    ]);
    expect(screen.getByRole("button", { name: "Valley", pressed: true })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Custom" }));
    expect(onSelect).toHaveBeenCalledWith(241);
  });
});

describe("TemperatureReadout", () => {
  it("shows the temperature in the display unit", () => {
    const onUnit = vi.fn();
    render(
      <TemperatureReadout unit="C" onUnit={onUnit}>
        <TemperatureText temperature={400} unit="C" />
      </TemperatureReadout>,
    );
    expect(screen.getByLabelText("Current temperature").textContent).toBe("204.5°C");
    expect(screen.getByRole("button", { name: "°C", pressed: true })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "°F" }));
    expect(onUnit).toHaveBeenCalledWith("F");
  });
});
