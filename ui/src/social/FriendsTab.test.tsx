// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { FriendRigsView as ViewState, ProfileState } from "../contract/friends";
import type { SocialIdentity } from "../contract/social";
import { onSpooky } from "../extras/spooky";
import { FriendRigsView } from "./FriendRigsView";
import { FriendsTab } from "./FriendsTab";
import type { ProfileHost } from "./profileHost";

const season = { halloween: false, christmas: false };
vi.mock("../extras/useSeason", () => ({ seasonOfThisRun: () => season }));

afterEach(() => {
  cleanup();
  season.halloween = false;
});

const IDENTITY: SocialIdentity = {
  userId: "u1",
  displayName: "Ann",
  friendCode: "ABCD2345",
  showOnGlobal: false,
  publishProfiles: true,
  showDeviceNames: false,
  showProfileNames: false,
  syncAppSettings: false,
  hasApprovedName: true,
};

const STATE: ProfileState = {
  loading: false,
  busy: false,
  error: null,
  notice: null,
  nameRequest: null,
  friends: [{ id: "f1", name: "Cy" }],
  incoming: [{ id: "i1", name: "Bo" }],
  outgoing: [],
  refreshLabel: "Refresh",
  refreshEnabled: true,
  connected: { deviceType: "switch2", typeLabel: "Switch 2" },
  rigsView: null,
};

function fakeHost() {
  return {
    getState: vi.fn(),
    onState: vi.fn(),
    load: vi.fn(),
    checkName: vi.fn(),
    requestName: vi.fn(),
    addFriend: vi.fn(() => Promise.resolve(true)),
    accept: vi.fn(),
    remove: vi.fn(),
    refresh: vi.fn(),
    openRigs: vi.fn(),
    closeRigs: vi.fn(),
    copy: vi.fn(() => Promise.resolve(true)),
  } satisfies ProfileHost;
}

function renderTab(host = fakeHost(), copyText = () => Promise.resolve()) {
  const reportError = vi.fn();
  render(
    <FriendsTab identity={IDENTITY} state={STATE} host={host} social={{ copyText, reportError }} />,
  );
  return { host, reportError };
}

describe("FriendsTab", () => {
  it("adds by an 8-character code, shown and sent in upper case, then empties the field", async () => {
    const { host } = renderTab();
    const field = screen.getByRole("textbox", { name: "Add by code" });
    const add = screen.getByRole("button", { name: "Add" });
    fireEvent.change(field, { target: { value: "abcd234" } });
    expect(add).toHaveProperty("disabled", true);
    fireEvent.change(field, { target: { value: "abcd2345" } });
    expect(field).toHaveProperty("value", "ABCD2345");
    expect(add).toHaveProperty("disabled", false);
    await act(async () => fireEvent.click(add));
    expect(host.addFriend).toHaveBeenCalledWith("ABCD2345");
    expect(field).toHaveProperty("value", "");
  });

  it("plays the seasonal animation for SPOOKY only at Halloween, sending nothing", async () => {
    const played = vi.fn();
    const stop = onSpooky(played);
    const { host } = renderTab();
    const field = screen.getByRole("textbox", { name: "Add by code" });
    fireEvent.change(field, { target: { value: "spooky" } });
    expect(screen.getByRole("button", { name: "Add" })).toHaveProperty("disabled", true);
    cleanup();
    season.halloween = true;
    renderTab(host);
    const again = screen.getByRole("textbox", { name: "Add by code" });
    fireEvent.change(again, { target: { value: "spooky" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Add" })));
    expect(played).toHaveBeenCalledTimes(1);
    expect(host.addFriend).not.toHaveBeenCalled();
    expect(again).toHaveProperty("value", "");
    stop();
  });

  it("lists requests and friends with their actions, and reports a refused copy", async () => {
    const { host, reportError } = renderTab(fakeHost(), () => Promise.reject(new Error("no")));
    const requests = screen.getByRole("list", { name: "Requests (1)" });
    fireEvent.click(within(requests).getByRole("button", { name: "Accept" }));
    expect(host.accept).toHaveBeenCalledWith("i1");
    fireEvent.click(screen.getByRole("button", { name: "Profiles of Cy" }));
    expect(host.openRigs).toHaveBeenCalledWith("f1", "Cy");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Copy your code" })));
    expect(reportError).toHaveBeenCalledWith("Couldn't copy. Select it and copy by hand.");
  });
});

describe("FriendRigsView", () => {
  const VIEW: ViewState = {
    friendId: "f1",
    friendName: "Cy",
    loading: false,
    error: null,
    copying: null,
    copied: null,
    rigs: [
      {
        deviceId: "d1",
        deviceType: "switchgo",
        typeLabel: "Switch Go",
        title: "Travel",
        detail: "3 cycles · 10m",
        decodeError: null,
        profiles: [
          {
            slot: 2,
            name: null,
            detail: "600°F · 60s · Ascent",
            temperature: 600,
            holdTime: 60,
            mode: 177,
            points: [],
          },
        ],
      },
    ],
  };

  it("opens the only rig and copies a profile into the slot picked", async () => {
    const host = fakeHost();
    render(
      <FriendRigsView
        view={VIEW}
        connectedType="Switch 2"
        myProfileNames={[null, null, null, null, "Night"]}
        host={host}
      />,
    );
    expect(screen.getByRole("button", { name: /Travel/ })).toHaveProperty("ariaExpanded", "true");
    expect(screen.getByText(/This is a Switch Go and you're on a Switch 2/)).toBeTruthy();
    expect(screen.getByText("Capped at 650°F (rig max)")).toBeTruthy();
    const profile = screen.getByRole("group", { name: "Profile 2" });
    fireEvent.click(within(profile).getByRole("button", { name: "Copy" }));
    const slot5 = screen.getByRole("button", { name: "Profile 5: Night" });
    await act(async () => fireEvent.click(slot5));
    expect(host.copy).toHaveBeenCalledWith("d1", 2, 5);
    expect(screen.queryByRole("group", { name: "Copy into" })).toBeNull();
  });
});
