// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CountdownLine, FireControl } from "./FireControl";

afterEach(cleanup);

const handlers = () => ({ onFire: vi.fn(), onAddTime: vi.fn(), onStop: vi.fn() });

describe("FireControl", () => {
  it("offers Fire while idle", () => {
    const h = handlers();
    render(<FireControl heating={false} countdown={0} profile={2} canAddTime={false} {...h} />);
    fireEvent.click(screen.getByRole("button", { name: "Fire" }));
    expect(h.onFire).toHaveBeenCalledTimes(1);
  });

  it.each([
    [true, ["+10", "Stop"]],
    [false, ["Stop"]],
  ])("while heating with canAddTime %s shows %j", (canAddTime, names) => {
    const h = handlers();
    render(<FireControl heating countdown={40} profile={1} canAddTime={canAddTime} {...h} />);
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(names);
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(h.onStop).toHaveBeenCalledTimes(1);
  });

  it.each([
    [true, 42, "42s remaining"],
    [true, 0, ""],
    [false, 42, ""],
  ])("countdown line while heating %s at %i reads %j", (heating, countdown, text) => {
    render(<CountdownLine heating={heating} countdown={countdown} />);
    expect(screen.getByRole("status").textContent).toBe(text);
  });
});
