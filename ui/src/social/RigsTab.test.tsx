// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ClaimState, RigEntry, RigsState } from "../contract/rigs";
import { RigClaimLayer } from "./RigClaimPrompt";
import { RigsTab } from "./RigsTab";
import type { ClaimHost, RigsHost } from "./rigsHost";

afterEach(cleanup);

const DESK: RigEntry = {
  id: "d1",
  deviceType: "switch2",
  typeLabel: "Switch 2",
  nickname: "Desk",
  detail: "12 cycles · 2h 3m · synced 5m ago",
  canFix: true,
  fixing: false,
};
const TRAVEL: RigEntry = {
  ...DESK,
  id: "d2",
  deviceType: "switchgo",
  typeLabel: "Switch Go",
  nickname: null,
  detail: "0 cycles · 0m · never synced",
  canFix: false,
};
const BASE: RigsState = {
  loading: false,
  busy: false,
  error: null,
  notice: null,
  devices: [DESK, TRAVEL],
  syncLabel: "Update my stats and profiles",
  syncEnabled: true,
};

// A host whose state the test pushes with `push`.
function fakeRigsHost(first: RigsState) {
  let handler: ((s: RigsState) => void) | null = null;
  const host: RigsHost = {
    getState: () => Promise.resolve(first),
    onState: (h) => {
      handler = h;
      return () => (handler = null);
    },
    syncNow: vi.fn(() => Promise.resolve(true)),
    rename: vi.fn(),
    remove: vi.fn(),
    fixStats: vi.fn(),
  };
  const push = (s: Partial<RigsState>) => act(() => handler?.({ ...first, ...s }));
  return { host, push };
}

async function setup(state: RigsState, showDeviceNames = false) {
  const fake = fakeRigsHost(state);
  render(<RigsTab host={fake.host} showDeviceNames={showDeviceNames} />);
  await act(() => Promise.resolve());
  return fake;
}

describe("RigsTab", () => {
  it("draws each rig", async () => {
    const { host } = await setup(BASE);
    const desk = screen.getByRole("listitem", { name: "Desk" });
    expect(within(desk).getByText("Switch 2")).toBeTruthy();
    expect(within(desk).getByText("12 cycles · 2h 3m · synced 5m ago")).toBeTruthy();
    const travel = screen.getByRole("listitem", { name: "Switch Go" });
    const fix = within(travel).getByRole("button", { name: "Fix stats" });
    expect(fix).toHaveProperty("disabled", true);
    expect(fix.getAttribute("title")).toBe("Connect this rig to fix its stats");
    fireEvent.click(within(desk).getByRole("button", { name: "Fix stats" }));
    expect(host.fixStats).toHaveBeenCalledWith("d1");
    expect(
      screen.getByText(
        "This only touches what the account has stored. The rig itself keeps its own counters either way.",
      ),
    ).toBeTruthy();
  });

  it("shows loading, the empty list and notices; errors are the pane's", async () => {
    const { push } = await setup({ ...BASE, loading: true });
    expect(screen.getByRole("progressbar", { name: "Loading your rigs…" })).toBeTruthy();
    push({ loading: false, devices: [] });
    expect(
      screen.getByText("Nothing here yet. Connect a rig and it appears after the first sync."),
    ).toBeTruthy();
    push({
      loading: false,
      notice: "Stats fixed from your rig.",
      error: "Connect this rig first.",
    });
    expect(screen.getByRole("status").textContent).toBe("Stats fixed from your rig.");
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("renames in place: prefilled, 40 characters, the hint while friends see names", async () => {
    const { host } = await setup(BASE, true);
    fireEvent.click(screen.getAllByRole("button", { name: "Rename" })[0]);
    const field = screen.getByRole("textbox", { name: "Name for Switch 2" }) as HTMLInputElement;
    expect(field.value).toBe("Desk");
    // Regression: the field cut at 40 UTF-16 units, 20 emoji, where the host keeps 40.
    fireEvent.change(field, { target: { value: "🚀".repeat(45) } });
    expect(field.value).toBe("🚀".repeat(40));
    expect(document.activeElement).toBe(field);
    expect(screen.getByText("Friends can see this")).toBeTruthy();
    fireEvent.change(field, { target: { value: "Dab station" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(host.rename).toHaveBeenCalledWith("d1", "Dab station");
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("removes only after the danger box is confirmed, which stays until the work ends", async () => {
    const { host, push } = await setup(BASE);
    const desk = screen.getByRole("listitem", { name: "Desk" });
    fireEvent.click(within(desk).getByRole("button", { name: "Remove" }));
    const box = screen.getByRole("group", { name: "Remove Desk" });
    expect(box.textContent).toContain(
      "Deletes this rig's stats, its daily history and the profiles your friends can see. It can't be undone.",
    );
    fireEvent.click(within(box).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("group")).toBeNull();
    fireEvent.click(within(desk).getByRole("button", { name: "Remove" }));
    fireEvent.click(screen.getByRole("button", { name: "Yes, remove it" }));
    expect(host.remove).toHaveBeenCalledWith("d1");
    push({ busy: true });
    expect(screen.getByRole("button", { name: "Working…" })).toHaveProperty("disabled", true);
    push({ busy: false, notice: "Removed. Reconnect the rig to start it over." });
    expect(screen.queryByRole("group")).toBeNull();
  });

  it("draws the sync button as the host labels it", async () => {
    const { host, push } = await setup(BASE);
    fireEvent.click(screen.getByRole("button", { name: "Update my stats and profiles" }));
    expect(host.syncNow).toHaveBeenCalledTimes(1);
    push({ syncLabel: "Wait 9s", syncEnabled: false });
    expect(screen.getByRole("button", { name: "Wait 9s" })).toHaveProperty("disabled", true);
  });
});

describe("RigClaimLayer", () => {
  function claimHost(first: ClaimState) {
    let handler: ((s: ClaimState) => void) | null = null;
    const host: ClaimHost = {
      getState: () => Promise.resolve(first),
      onState: (h) => {
        handler = h;
        return () => (handler = null);
      },
      answer: vi.fn(),
    };
    return { host, push: (s: ClaimState) => act(() => handler?.(s)) };
  }

  it("asks with the rig's name; Escape counts as No; nothing while Yes runs", async () => {
    const { host, push } = claimHost({ open: true, name: "My Rig", busy: false });
    render(<RigClaimLayer host={host} />);
    await act(() => Promise.resolve());
    const dialog = screen.getByRole("dialog", { name: "Is this your rig?" });
    expect(dialog.textContent).toContain("My Rig");
    expect(dialog.textContent).toContain("Yes adds its sessions to your stats.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Don't ask for this rig" }));
    expect(host.answer).toHaveBeenLastCalledWith("never");
    fireEvent.keyDown(document, { key: "Escape" });
    expect(host.answer).toHaveBeenLastCalledWith("no");
    fireEvent.click(within(dialog).getByRole("button", { name: "Yes" }));
    expect(host.answer).toHaveBeenLastCalledWith("yes");
    push({ open: true, name: "My Rig", busy: true });
    expect(screen.getByRole("button", { name: "Adding…" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "No" })).toHaveProperty("disabled", true);
    push({ open: false, name: "", busy: false });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
