// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BottomNav, type View } from "./BottomNav";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function setup(view: View, hidden = false) {
  const onNavigate = vi.fn();
  const onToggleHidden = vi.fn();
  render(
    <BottomNav
      view={view}
      hidden={hidden}
      onNavigate={onNavigate}
      onToggleHidden={onToggleHidden}
    />,
  );
  return { onNavigate, onToggleHidden };
}

describe("BottomNav", () => {
  it("marks the shown view as the current page and switches views", () => {
    const { onNavigate } = setup("social");
    const nav = screen.getByRole("navigation", { name: "Main navigation" });
    expect(nav).toBeTruthy();
    expect(screen.getByRole("button", { name: "Social" }).getAttribute("aria-current")).toBe(
      "page",
    );
    expect(screen.getByRole("button", { name: "Controller" }).hasAttribute("aria-current")).toBe(
      false,
    );
    fireEvent.click(screen.getByRole("button", { name: "Controller" }));
    expect(onNavigate).toHaveBeenCalledWith("controller");
  });

  it("scrolls to the top instead when the controller is already shown", () => {
    const scroll = vi.fn();
    window.scrollTo = scroll as unknown as typeof window.scrollTo;
    const { onNavigate } = setup("controller");
    fireEvent.click(screen.getByRole("button", { name: "Controller" }));
    expect(scroll).toHaveBeenCalledWith({ top: 0, behavior: "smooth" });
    expect(onNavigate).not.toHaveBeenCalled();
  });

  it.each([
    [false, "Hide the navigation bar", "Hide the bar", "▾"],
    [true, "Show the navigation bar", "Show the bar", "▴"],
  ])("hidden %s: toggle %j with tooltip %j", (hidden, name, tooltip, glyph) => {
    const { onToggleHidden } = setup("controller", hidden);
    const toggle = screen.getByRole("button", { name });
    expect(toggle.getAttribute("title")).toBe(tooltip);
    expect(toggle.textContent).toBe(glyph);
    fireEvent.click(toggle);
    expect(onToggleHidden).toHaveBeenCalledTimes(1);
  });

  it.each([
    [false, 1],
    [true, 0],
  ])("draws the toggle's decoration on the toggle (bar hidden %s: %i)", (hidden, count) => {
    render(
      <BottomNav
        view="controller"
        hidden={hidden}
        onNavigate={vi.fn()}
        onToggleHidden={vi.fn()}
        toggleDecoration={<span data-sprite="trovik-reindeer" />}
      />,
    );
    const toggle = screen.getByRole("button", { name: /navigation bar/ });
    expect(toggle.querySelectorAll('[data-sprite="trovik-reindeer"]')).toHaveLength(count);
  });

  it("takes the entries out of reach while hidden", () => {
    setup("controller", true);
    expect(screen.queryByRole("button", { name: "Controller" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Social" })).toBeNull();
    const entries = screen
      .getAllByRole("button", { hidden: true })
      .filter((b) => b.tabIndex === -1);
    expect(entries.map((b) => b.textContent)).toEqual(["Controller", "Social"]);
  });
});
