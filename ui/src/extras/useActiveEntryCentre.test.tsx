// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useActiveEntryCentre } from "./useActiveEntryCentre";

function Bar({ active }: { active: string }) {
  const bar = useRef<HTMLElement>(null);
  const centre = useActiveEntryCentre(bar, active);
  return (
    <nav ref={bar} aria-label="Main navigation" data-centre={centre ?? ""}>
      {["controller", "social"].map((name) => (
        <button key={name} data-name={name} aria-current={name === active ? "page" : undefined}>
          {name}
        </button>
      ))}
    </nav>
  );
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("useActiveEntryCentre", () => {
  it("measures the active entry's centre from the bar's left edge when the entry changes", () => {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
      this: HTMLElement,
    ) {
      const left = { controller: 10, social: 210 }[this.dataset.name ?? ""] ?? 10;
      const width = this.dataset.name ? 200 : 460;
      return { left, width } as DOMRect;
    });
    const { rerender } = render(<Bar active="controller" />);
    const nav = screen.getByRole("navigation", { name: "Main navigation" });
    expect(nav.dataset.centre).toBe("100");
    rerender(<Bar active="social" />);
    expect(nav.dataset.centre).toBe("300");
  });
});
