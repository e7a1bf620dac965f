// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RemoteActivity, RemoteKey, RemoteState } from "../contract/remote";
import type { RemoteHost } from "./remoteHost";
import { RemotePane } from "./RemotePane";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const API = "https://db.example.org/functions/v1/rig-api";

const BASE: RemoteState = {
  ack: true,
  cloud: false,
  local: false,
  cloudCalls: null,
  localCalls: 0,
  limit: 500,
  keys: [],
  activity: [],
  loading: false,
  busy: false,
  error: null,
  fresh: null,
  apiBase: API,
  localAddress: "http://127.0.0.1:8787/state",
  localProblem: null,
  localToken: null,
};

const key = (n: number): RemoteKey => ({
  id: `k${n}`,
  name: `Key ${n}`,
  scope: "settings",
  scopeLabel: "Settings",
  hint: "Ab3x",
  usage: "never used",
});

function fakeHost(): RemoteHost {
  return {
    open: vi.fn(() => Promise.resolve()),
    close: vi.fn(),
    refresh: vi.fn(),
    setAck: vi.fn(),
    setCloud: vi.fn(),
    setLocal: vi.fn(),
    createKey: vi.fn(() => Promise.resolve(true)),
    revokeKey: vi.fn(),
    forgetFreshKey: vi.fn(),
    copyText: vi.fn(() => Promise.resolve()),
  };
}

function setup(change: Partial<RemoteState> | null) {
  const host = fakeHost();
  const state = change && { ...BASE, ...change };
  const view = render(<RemotePane state={state} host={host} />);
  const rerender = (next: Partial<RemoteState>) =>
    view.rerender(<RemotePane state={{ ...BASE, ...change, ...next }} host={host} />);
  return { host, view, rerender };
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const nameField = () => screen.getByRole("textbox", { name: "Key name" }) as HTMLInputElement;
const section = (name: string) => screen.getByRole("region", { name });

describe("RemotePane", () => {
  it("starts the host's counters when shown and stops them when gone", () => {
    const { host, view } = setup(null);
    expect(host.open).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("progressbar", { name: "Loading…" })).toBeTruthy();
    view.unmount();
    expect(host.close).toHaveBeenCalledTimes(1);
  });

  it("keeps every control that changes access locked until the warning is acknowledged", () => {
    const { host } = setup({ ack: false });
    expect(screen.getByRole("heading", { name: "Not for most people" })).toBeTruthy();
    for (const name of ["Local", "Cloud"])
      expect((screen.getByRole("switch", { name }) as HTMLButtonElement).disabled).toBe(true);
    expect(nameField().disabled).toBe(true);
    expect(screen.getByRole("radiogroup", { name: "What the key can do" })).toBeTruthy();
    for (const radio of screen.getAllByRole("radio") as HTMLInputElement[])
      expect(radio.disabled).toBe(true);
    expect(button("Make key").disabled).toBe(true);
    const ack = screen.getByRole("checkbox", {
      name: "I understand, and I'm responsible for what my keys do",
    });
    fireEvent.click(ack);
    expect(host.setAck).toHaveBeenCalledWith(true);
  });

  it("switches the two ways in", () => {
    const { host } = setup({ local: true, localToken: "ltv_abc" });
    fireEvent.click(screen.getByRole("switch", { name: "Local" }));
    expect(host.setLocal).toHaveBeenCalledWith(false);
    fireEvent.click(screen.getByRole("switch", { name: "Cloud" }));
    expect(host.setCloud).toHaveBeenCalledWith(true);
  });

  it("shows the local address and token only while the local switch is on", async () => {
    const { host, rerender } = setup({ local: true, localToken: "ltv_abc", localCalls: 12345 });
    const access = section("Remote access");
    expect(within(access).getByText("12,345 / ∞")).toBeTruthy();
    expect(within(access).getByText("http://127.0.0.1:8787/state")).toBeTruthy();
    await act(async () => fireEvent.click(within(access).getByRole("button", { name: "Copy" })));
    expect(host.copyText).toHaveBeenCalledWith("ltv_abc");
    rerender({ local: false, localToken: null });
    expect(within(access).queryByText("http://127.0.0.1:8787/state")).toBeNull();
    expect(within(access).queryByRole("button", { name: "Copy" })).toBeNull();
  });

  it("says where the local API is when another program holds its port, with the switch on or off", () => {
    const taken = "Another program is using 127.0.0.1:8787; the local API is off until it is free.";
    const { rerender } = setup({ localProblem: taken });
    const access = section("Remote access");
    expect(within(access).getByRole("status").textContent).toBe(taken);
    rerender({ localProblem: taken, local: true, localToken: "ltv_abc" });
    expect(within(access).getByRole("status").textContent).toBe(taken);
    rerender({ localProblem: null });
    expect(within(access).queryByRole("status")).toBeNull();
  });

  it.each([
    [null, "— / 500", "normal"],
    [399, "399 / 500", "normal"],
    [400, "400 / 500", "warning"],
    [500, "500 / 500", "critical"],
  ])("marks %s cloud calls as %s (%s)", (calls, shown, level) => {
    setup({ cloudCalls: calls });
    expect(screen.getByText(shown).getAttribute("data-level")).toBe(level);
  });

  it("makes a key from the trimmed name and the chosen scope, then empties the field", async () => {
    const { host } = setup({});
    expect(button("Make key").disabled).toBe(true);
    fireEvent.change(nameField(), { target: { value: "   " } });
    expect(button("Make key").disabled).toBe(true);
    expect(screen.getByRole("radio", { name: "Settings" })).toHaveProperty("checked", true);
    expect(
      screen.getByText(
        "Can change temps, modes, curves, lights and settings, and stop a session. Can't start one.",
      ),
    ).toBeTruthy();
    fireEvent.click(screen.getByRole("radio", { name: "Settings + Fire" }));
    expect(
      screen.getByText(
        "Everything, including starting a session. Only for something you fully trust.",
      ),
    ).toBeTruthy();
    fireEvent.change(nameField(), { target: { value: " Home " } });
    await act(async () => fireEvent.click(button("Make key")));
    expect(host.createKey).toHaveBeenCalledExactlyOnceWith("Home", "fire");
    expect(nameField().value).toBe("");
  });

  it("cuts the name at 40 characters", () => {
    setup({});
    expect(nameField().placeholder).toBe("Name it, like Home Assistant");
    fireEvent.change(nameField(), { target: { value: "n".repeat(50) } });
    expect(nameField().value).toBe("n".repeat(40));
  });

  it("stops at 10 keys until one is deleted", () => {
    const keys = Array.from({ length: 10 }, (_, i) => key(i + 1));
    const { rerender } = setup({ keys });
    fireEvent.change(nameField(), { target: { value: "Eleventh" } });
    expect(button("Make key").disabled).toBe(true);
    expect(screen.getByText("That's the limit of 10. Delete one to make another.")).toBeTruthy();
    rerender({ keys: keys.slice(1) });
    expect(button("Make key").disabled).toBe(false);
    expect(screen.queryByText(/That's the limit/)).toBeNull();
  });

  it.each([
    [{ loading: true }, "Loading…"],
    [{ loading: false }, "No keys yet."],
  ])("shows the empty key list %j as %j", (change, shown) => {
    setup(change);
    expect(within(section("API keys")).getByText(shown)).toBeTruthy();
  });

  it("lists keys and asks before deleting one", () => {
    const { host } = setup({
      keys: [key(1), { ...key(2), scopeLabel: "Read only", hint: "Zz9q", usage: "used 3m ago" }],
    });
    const row = screen.getByRole("listitem", { name: "Key 2" });
    expect(within(row).getByText("Read only · …Zz9q · used 3m ago")).toBeTruthy();
    fireEvent.click(within(row).getByRole("button", { name: "Delete" }));
    expect(document.activeElement).toBe(within(row).getByRole("button", { name: "Keep" }));
    fireEvent.click(within(row).getByRole("button", { name: "Keep" }));
    expect(within(row).queryByRole("button", { name: "Keep" })).toBeNull();
    expect(host.revokeKey).not.toHaveBeenCalled();
    fireEvent.click(within(row).getByRole("button", { name: "Delete" }));
    fireEvent.click(within(row).getByRole("button", { name: "Delete" }));
    expect(host.revokeKey).toHaveBeenCalledExactlyOnceWith("k2");
  });

  it("shows a fresh key once, with Copy reading Copied for 1500 ms, until Done", async () => {
    vi.useFakeTimers();
    const { host } = setup({ fresh: { name: "Home Assistant", key: "trv_abcdefghij" } });
    const box = screen.getByRole("group", { name: "New key" });
    expect(box.textContent).toMatch(
      /^Your key for Home Assistant\. Copy it now, it won't be shown again\.trv_abcdefghij/,
    );
    expect(within(box).getByText("Home Assistant").tagName).toBe("STRONG");
    await act(async () => fireEvent.click(within(box).getByRole("button", { name: "Copy" })));
    expect(host.copyText).toHaveBeenCalledWith("trv_abcdefghij");
    act(() => vi.advanceTimersByTime(1499));
    expect(within(box).getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(within(box).getByRole("button", { name: "Copy" })).toBeTruthy();
    fireEvent.click(within(box).getByRole("button", { name: "Done" }));
    expect(host.forgetFreshKey).toHaveBeenCalledTimes(1);
  });

  it("shows how to call the API once its address is known", () => {
    const { rerender } = setup({});
    const using = section("Using it");
    expect(within(using).getByText(API)).toBeTruthy();
    expect(within(using).getByText("GET /v1/state")).toBeTruthy();
    expect(within(using).getByText("POST /v1/command")).toBeTruthy();
    expect(within(using).getByLabelText("Example command").textContent).toBe(
      `curl -X POST ${API}/v1/command \\\n` +
        '  -H "Authorization: Bearer trv_..." \\\n' +
        '  -H "Content-Type: application/json" \\\n' +
        '  -d \'{"action":"set_temperature","args":{"temp":420}}\'',
    );
    rerender({ apiBase: null });
    expect(screen.queryByRole("region", { name: "Using it" })).toBeNull();
  });

  it("lists recent commands with their outcome", () => {
    const activity: RemoteActivity[] = [
      {
        id: "c1",
        source: "Deleted key",
        description: "set 420°F",
        age: "just now",
        status: "done",
        statusLabel: "Done",
        error: null,
      },
      {
        id: "c2",
        source: "Home",
        description: "started a session",
        age: "2m ago",
        status: "failed",
        statusLabel: "Refused",
        error: "No rig connected.",
      },
    ];
    const { host } = setup({ activity });
    const items = within(screen.getByRole("list", { name: "Recent commands" })).getAllByRole(
      "listitem",
    );
    expect(items.map((li) => li.textContent)).toEqual([
      "Deleted key set 420°Fjust nowDone",
      "Home started a session2m ago · refused: No rig connected.Refused",
    ]);
    fireEvent.click(button("Refresh"));
    expect(host.refresh).toHaveBeenCalledTimes(1);
  });

  it("says when nothing came in, and shows the error line", () => {
    setup({ error: "relation does not exist (42P01)" });
    expect(within(section("Recent commands")).getByText("Nothing yet.")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("relation does not exist (42P01)");
  });

  it("holds the buttons that change anything while busy", () => {
    setup({ busy: true, keys: [key(1)] });
    expect(button("Delete").disabled).toBe(true);
    expect(button("Refresh").disabled).toBe(true);
    expect((screen.getByRole("switch", { name: "Cloud" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
  });
});
