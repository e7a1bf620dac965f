// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ProfileNamesState } from "../contract/profileNames";
import { ProfileNameRow } from "./ProfileNameRow";
import { ProfileRow } from "./ProfileRow";

afterEach(cleanup);

const READY: ProfileNamesState = {
  status: "ready",
  names: ["Morning", null, null, null, "Night"],
  mark: null,
};

function setup(profile: number, state: Partial<ProfileNamesState> = {}) {
  const onSave = vi.fn();
  const s = { ...READY, ...state };
  const props = { status: s.status ?? "ready", names: s.names, mark: s.mark, onSave } as const;
  const view = render(<ProfileNameRow {...props} profile={profile} />);
  const field = () => screen.getByRole<HTMLInputElement>("textbox", { name: "Profile name:" });
  const rerender = (p: number) => view.rerender(<ProfileNameRow {...props} profile={p} />);
  return { onSave, field, rerender };
}

describe("ProfileNameRow", () => {
  it("shows the current profile's name, or its placeholder", () => {
    const { field, rerender } = setup(1);
    expect(field().value).toBe("Morning");
    rerender(2);
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("Profile 2");
  });

  it("saves on Enter, not on Escape nor when nothing changed", () => {
    const { field, onSave } = setup(1);
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: "Sunrise" } });
    fireEvent.keyDown(field(), { key: "Escape" });
    fireEvent.blur(field());
    expect(onSave).not.toHaveBeenCalled();
    expect(field().value).toBe("Morning");
    fireEvent.focus(field());
    fireEvent.blur(field());
    expect(onSave).not.toHaveBeenCalled();
    fireEvent.focus(field());
    fireEvent.change(field(), { target: { value: "Sunrise" } });
    fireEvent.keyDown(field(), { key: "Enter" });
    fireEvent.blur(field());
    expect(onSave).toHaveBeenCalledWith(1, "Sunrise");
  });

  it("saves for the profile being named when the profile switches meanwhile", () => {
    const { field, onSave, rerender } = setup(5);
    field().focus();
    fireEvent.change(field(), { target: { value: "Late" } });
    rerender(2);
    expect(onSave).toHaveBeenCalledWith(5, "Late");
    expect(field().value).toBe("");
  });

  it.each([
    ["loading", "Loading…"],
    ["offline", "Offline"],
  ] as const)("is disabled while %s", (status, placeholder) => {
    const { field } = setup(2, { status });
    expect(field().disabled).toBe(true);
    expect(field().placeholder).toBe(placeholder);
  });

  it("shows the save mark by its name", () => {
    setup(1, { mark: { kind: "failed", slot: 1 } });
    expect(
      screen.getByRole("img", { name: "Not saved. Check your connection and try again." })
        .textContent,
    ).toBe("!");
  });
});

describe("ProfileRow names", () => {
  it("puts each profile's name on its button as the tooltip", () => {
    render(<ProfileRow profile={1} names={READY.names} onSelect={() => undefined} />);
    const titles = screen.getAllByRole("button").map((b) => b.getAttribute("title"));
    expect(titles).toEqual(["Morning", null, null, null, "Night"]);
  });
});
