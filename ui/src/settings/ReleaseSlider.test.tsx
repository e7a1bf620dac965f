// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ReleaseSlider } from "./ReleaseSlider";

afterEach(cleanup);

function Harness({ onRelease }: { onRelease: (v: number) => void }) {
  const [shown, setShown] = useState(15);
  return (
    <>
      <ReleaseSlider
        value={shown}
        min={0}
        max={60}
        label="Auto off in minutes"
        onInput={setShown}
        onRelease={onRelease}
      />
      <output>{shown}</output>
    </>
  );
}

function setup() {
  const onRelease = vi.fn();
  render(<Harness onRelease={onRelease} />);
  return { onRelease, slider: screen.getByRole("slider", { name: "Auto off in minutes" }) };
}

describe("ReleaseSlider", () => {
  it("sends one value on release of a drag from 15 to 30, none while dragging", () => {
    const { onRelease, slider } = setup();
    fireEvent.pointerDown(slider);
    fireEvent.mouseDown(slider);
    for (const v of ["20", "25", "30"]) fireEvent.change(slider, { target: { value: v } });
    expect(screen.getByRole("status").textContent).toBe("30");
    expect(onRelease).not.toHaveBeenCalled();
    fireEvent.pointerUp(window);
    fireEvent.mouseUp(window);
    expect(onRelease).toHaveBeenCalledExactlyOnceWith(30);
  });

  it("sends on touch release", () => {
    const { onRelease, slider } = setup();
    fireEvent.touchStart(slider);
    fireEvent.change(slider, { target: { value: "40" } });
    fireEvent.touchEnd(window);
    expect(onRelease).toHaveBeenCalledExactlyOnceWith(40);
  });

  it("sends on release of a key that moves it, not of others", () => {
    const { onRelease, slider } = setup();
    fireEvent.keyUp(slider, { key: "Tab" });
    expect(onRelease).not.toHaveBeenCalled();
    fireEvent.change(slider, { target: { value: "16" } });
    fireEvent.keyUp(slider, { key: "ArrowRight" });
    expect(onRelease).toHaveBeenCalledExactlyOnceWith(16);
  });

  it("ignores releases that follow no press", () => {
    const { onRelease } = setup();
    fireEvent.pointerUp(window);
    expect(onRelease).not.toHaveBeenCalled();
  });
});
