// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { ControllerLayout } from "./ControllerLayout";

afterEach(cleanup);

function resize(width: number, height: number) {
  act(() => {
    window.innerWidth = width;
    window.innerHeight = height;
    window.dispatchEvent(new Event("resize"));
  });
}

describe("ControllerLayout", () => {
  it("follows the window size into its layout mode and keeps all three regions", () => {
    resize(1280, 800);
    const view = render(
      <ControllerLayout left={<p>controls</p>} leftBottom={<p>curve</p>} right={<p>fire</p>} />,
    );
    const root = view.container.firstElementChild!;
    expect(root.getAttribute("data-layout")).toBe("wide");
    resize(360, 640);
    expect(root.getAttribute("data-layout")).toBe("portrait");
    resize(900, 480);
    expect(root.getAttribute("data-layout")).toBe("row");
    for (const text of ["controls", "curve", "fire"]) expect(screen.getByText(text)).toBeTruthy();
  });
});
